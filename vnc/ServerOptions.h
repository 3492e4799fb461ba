// What a build asks of the server in UltraVNC.ini: its password, whether it may accept
// connections of its own, and the encryption plug-in of each server build. Plain logic, so that
// the keys written and the check before a connect are tested without Windows.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vnc {

// The build settings VncServerPassword, AllowIncomingConnections, DsmPlugin32 and DsmPlugin64.
struct ServerOptions {
    std::wstring password{};     // as the server stores it: 18 upper-case hex digits
    bool allowIncoming = false;  // on: SocketConnect and HTTPConnect stay as shipped
    // The encryption plug-in's file name for the 32- and the 64-bit server build; both empty
    // (sessions in the clear, as the server is shipped) or both set.
    std::wstring plugin32{};
    std::wstring plugin64{};
};

// The options of this program, from its build settings (a generated source of each program).
const ServerOptions& BuildServerOptions();

// One value of UltraVNC.ini.
struct IniValue {
    std::wstring section;
    std::wstring key;
    std::wstring value;
    friend bool operator==(const IniValue&, const IniValue&) = default;
};

// The plug-in file that the server build `bits` ("64", "32", or "" when Windows did not tell,
// which picks the 32-bit one) encrypts with; empty when the build asks for no encryption.
std::wstring EncryptionPlugin(const ServerOptions& options, const std::wstring& bits);

// Every value written into UltraVNC.ini at the start, in order: the password and the five
// display and transfer keys; then, unless incoming connections are allowed, none accepted (no
// VNC port, no browser viewer's port); then, when encrypting, the plug-in. The keys left out
// keep what the company shipped.
std::vector<IniValue> ServerSettingValues(const ServerOptions& options, const std::wstring& bits);

// The plug-in file that must lie beside the server (serverFolder, with its trailing backslash)
// before any connect; nullopt when sessions go in the clear.
std::optional<std::wstring> RequiredPluginFile(const ServerOptions& options,
                                               const std::wstring& bits,
                                               const std::wstring& serverFolder);

// Why a connect is refused when that file is missing.
std::wstring MissingPluginMessage(const std::wstring& pluginFile);

}  // namespace vnc
