// Test helper: sets the current user's proxy in Internet Options the way Windows stores it, for
// the LAN: through WinINet, and as the binary value DefaultConnectionSettings, which is what
// WinHTTP reads for the user (Wine's WinINet writes only ProxyServer and ProxyEnable).
// Usage: proxyset HOST:PORT [BYPASS]   a named proxy, optionally with its bypass list
//        proxyset --script URL         an automatic configuration script
//        proxyset --direct             no proxy
#include <windows.h>
// wininet.h needs the types of windows.h first.
#include <wininet.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/Handles.h"

namespace {

void Append32(std::string& blob, uint32_t value) {
    for (int i = 0; i < 4; ++i) blob += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A length-prefixed single-byte string, as the connection settings hold it.
void AppendText(std::string& blob, const wchar_t* text) {
    std::string narrow;
    for (const wchar_t* c = text; c && *c; ++c) narrow += static_cast<char>(*c);
    Append32(blob, static_cast<uint32_t>(narrow.size()));
    blob += narrow;
}

// The value DefaultConnectionSettings: version, change counter, PROXY_TYPE_* flags, the proxy,
// the bypass list and the configuration script, then fields that stay empty here.
bool WriteConnectionSettings(DWORD flags, const wchar_t* proxy, const wchar_t* bypass,
                             const wchar_t* script) {
    std::string blob;
    Append32(blob, 0x46);
    Append32(blob, GetTickCount());
    Append32(blob, flags);
    AppendText(blob, proxy);
    AppendText(blob, bypass);
    AppendText(blob, script);
    blob.append(32, '\0');
    HKEY opened = nullptr;
    if (RegCreateKeyExW(
            HKEY_CURRENT_USER,
            L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections", 0,
            nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) != ERROR_SUCCESS)
        return false;
    const platform::OwnedRegistryKey key(opened);
    const LONG status =
        RegSetValueExW(key.Get(), L"DefaultConnectionSettings", 0, REG_BINARY,
                       reinterpret_cast<const BYTE*>(blob.data()), static_cast<DWORD>(blob.size()));
    return status == ERROR_SUCCESS;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2 || argc > 3) {
        std::fwprintf(stderr, L"usage: proxyset HOST:PORT [BYPASS] | --script URL | --direct\n");
        return 2;
    }
    std::wstring first = argv[1];
    std::vector<INTERNET_PER_CONN_OPTIONW> options(1);
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    if (first == L"--direct") {
        options[0].Value.dwValue = PROXY_TYPE_DIRECT;
    } else if (first == L"--script" && argc == 3) {
        options[0].Value.dwValue = PROXY_TYPE_DIRECT | PROXY_TYPE_AUTO_PROXY_URL;
        options.push_back({INTERNET_PER_CONN_AUTOCONFIG_URL, {}});
        options.back().Value.pszValue = argv[2];
    } else {
        options[0].Value.dwValue = PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY;
        options.push_back({INTERNET_PER_CONN_PROXY_SERVER, {}});
        options.back().Value.pszValue = argv[1];
        if (argc == 3) {
            options.push_back({INTERNET_PER_CONN_PROXY_BYPASS, {}});
            options.back().Value.pszValue = argv[2];
        }
    }
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof list;
    list.pszConnection = nullptr;  // the LAN settings
    list.dwOptionCount = static_cast<DWORD>(options.size());
    list.pOptions = options.data();
    if (!InternetSetOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof list)) {
        std::fwprintf(stderr, L"proxyset: InternetSetOptionW failed (%lu)\n", GetLastError());
        return 1;
    }
    const wchar_t* proxy = nullptr;
    const wchar_t* bypass = nullptr;
    const wchar_t* script = nullptr;
    for (const auto& option : options) {
        if (option.dwOption == INTERNET_PER_CONN_PROXY_SERVER) proxy = option.Value.pszValue;
        if (option.dwOption == INTERNET_PER_CONN_PROXY_BYPASS) bypass = option.Value.pszValue;
        if (option.dwOption == INTERNET_PER_CONN_AUTOCONFIG_URL) script = option.Value.pszValue;
    }
    if (!WriteConnectionSettings(options[0].Value.dwValue, proxy, bypass, script)) {
        std::fwprintf(stderr, L"proxyset: cannot write DefaultConnectionSettings\n");
        return 1;
    }
    InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
    return 0;
}
