# Example build settings for development and tests ONLY: loopback hosts, a test password and
# test keys. A deploying company copies this file, puts its own values in, and configures with
#   cmake --preset win32-release -DKALVANE_SETTINGS=/path/to/its-settings.cmake
set(KALVANE_SETTINGS_ARE_EXAMPLES TRUE)

# The VNC server's access password as the server stores it in UltraVNC.ini: 18 upper-case hex digits.
set(VncServerPassword "0123456789ABCDEF01")
# Host of the VNC repeater (port 80 is always used).
set(RepeaterHost "repeater.localhost")
# Keys with which the technician directory's addresses are scrambled (0 to 65535 each).
set(DirectoryStartKey 4242)
set(DirectoryKeyMultiplier 52845)
set(DirectoryKeyAddend 22719)
# Where the technician directory is downloaded from.
set(DirectoryUrl "https://localhost:47443/_media/download/kalvane.ini")
# Public keys whose signature a downloaded directory must carry: empty (no signature asked),
# or one or two keys as "kalvdir keygen" prints them, separated by a blank.
set(DirectoryPublicKeys "")
# Optional: ON lets the VNC server accept connections of its own, as its shipped UltraVNC.ini
# says (SocketConnect, HTTPConnect on PortNumber); OFF (the default) writes both keys as 0, so
# that nothing reaches the customer's PC but the session it makes out to the technician.
set(AllowIncomingConnections OFF)
# Optional: the encryption plug-in's file name beside the 32- and the 64-bit server build (set
# both or neither). Set, every session is encrypted with it, and none is made while it is missing.
set(DsmPlugin32 "")
set(DsmPlugin64 "")
# Hosts of the web shortcuts (opened as http://HOST...).
set(IpCheckHost "ipcheck.localhost")
set(TeamViewerHost "teamviewer.localhost")
set(ProgramDownloadHost "download.localhost")

# Optional: sign kalvane.exe and kalvdir.exe in the package (Authenticode). The PKCS#12 file, and
# where its password comes from: the NAME of an environment variable, or a file outside the
# source tree; never the password itself.
# set(CodeSigningPkcs12 "/secure/place/code-signing.p12")
# set(CodeSigningPasswordVariable "KALVANE_SIGNING_PASSWORD")
# set(CodeSigningPasswordFile "/secure/place/code-signing.pass")
# set(CodeSigningTimestampUrl "http://timestamp.example.com")
