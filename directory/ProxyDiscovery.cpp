// Proxy discovery for the download. Wine accepts WinHTTP's automatic proxy but goes direct
// whatever the user has set, so there the user's Internet Options are read and applied here.
#include "directory/ProxyDiscovery.h"

#include "directory/DownloadError.h"
#include "directory/WinHttpCalls.h"
#include "platform/Handles.h"

namespace directory {

namespace {

// Strings that WinHTTP allocates for its caller.
struct GlobalString {
    platform::OwnedGlobalMemory memory;
    wchar_t* Text() const { return static_cast<wchar_t*>(memory.Get()); }
    std::wstring Value() const { return memory ? Text() : L""; }
};

struct IeProxyConfig {
    bool autoDetect = false;
    GlobalString script, proxy, bypass;
};

// The proxy settings of the user's Internet Options; all empty when they cannot be read.
void ReadIeProxyConfig(IeProxyConfig& config) {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG raw{};
    if (!WINHTTP(WinHttpGetIEProxyConfigForCurrentUser)(&raw)) return;
    config.autoDetect = raw.fAutoDetect;
    config.script.memory.Reset(raw.lpszAutoConfigUrl);
    config.proxy.memory.Reset(raw.lpszProxy);
    config.bypass.memory.Reset(raw.lpszProxyBypass);
}

HINTERNET OpenDirect(SessionOwner& owner) {
    return owner.Keep(WINHTTP(WinHttpOpen)(L"Kalvane", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                           WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
}

}  // namespace

ProxiedSession OpenProxiedSession(const std::wstring& host, bool secure, SessionOwner& owner) {
    const bool underWine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version");
    if (!underWine) {
        HINTERNET session = WINHTTP(WinHttpOpen)(L"Kalvane", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                                 WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
        if (session) {
            IeProxyConfig config;
            ReadIeProxyConfig(config);
            // For the failure text; Windows may pick another.
            return {owner.Keep(session), config.proxy.Value()};
        }
        if (GetLastError() != ERROR_INVALID_PARAMETER) ThrowLastDownloadError();
    }
    HINTERNET session = nullptr;

    IeProxyConfig config;
    ReadIeProxyConfig(config);
    std::wstring proxy = config.proxy.Value();
    std::wstring bypass = config.bypass.Value();
    if (config.autoDetect || config.script.Text()) {
        // A script or detection picks the proxy for this very address; none found means the
        // named proxy, if any, as Windows does.
        session = OpenDirect(owner);
        WINHTTP_AUTOPROXY_OPTIONS options{};
        if (config.script.Text()) {
            options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
            options.lpszAutoConfigUrl = config.script.Text();
        }
        if (config.autoDetect) {
            options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
            options.dwAutoDetectFlags =
                WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
        }
        options.fAutoLogonIfChallenged = TRUE;
        WINHTTP_PROXY_INFO found{};
        const std::wstring address = (secure ? L"https://" : L"http://") + host + L"/";
        const BOOL ok = WINHTTP(WinHttpGetProxyForUrl)(session, address.c_str(), &options, &found);
        owner.StopIfAbandoned();
        GlobalString foundProxy{platform::OwnedGlobalMemory(found.lpszProxy)},
            foundBypass{platform::OwnedGlobalMemory(found.lpszProxyBypass)};
        if (ok) {
            if (found.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || !foundProxy.Text())
                return {session, L""};  // the script says: direct
            proxy = foundProxy.Value();
            bypass = foundBypass.Value();
        }
    }
    if (proxy.empty()) return {session ? session : OpenDirect(owner), L""};
    // A session per download: the one opened for the script's lookup simply stays unused.
    return {owner.Keep(
                WINHTTP(WinHttpOpen)(L"Kalvane", WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy.c_str(),
                                     bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : bypass.c_str(), 0)),
            proxy};
}

}  // namespace directory
