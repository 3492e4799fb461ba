// The command lines given to the VNC server (WinVNC.exe) by the two connect buttons, and the
// log line that reports a launch.
#pragma once

#include <string>

namespace vnc {

// "-connect " + address, with "-autoreconnect " in front when the connection is to be kept.
std::wstring StandardModeParameters(const std::wstring& address, bool keepConnection);

// The channel text with every "Canal " (exact case) removed: "Canal 10" gives "10".
std::wstring ChannelNumber(const std::wstring& channelText);

// ["-autoreconnect " with a leading blank] + "-id:88" + number + " -connect " + repeater + "::80".
std::wstring AdvancedModeParameters(const std::wstring& channelText, bool keepConnection,
                                    const std::wstring& repeaterHost);

// The log line of a launch: file, one blank, parameters (whatever they begin with).
std::wstring LaunchReportLine(const std::wstring& file, const std::wstring& parameters);

}  // namespace vnc
