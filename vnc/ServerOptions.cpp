// The server's settings that follow from the build.
#include "vnc/ServerOptions.h"

namespace vnc {

namespace {

constexpr wchar_t kAdmin[] = L"admin";

}  // namespace

std::wstring EncryptionPlugin(const ServerOptions& options, const std::wstring& bits) {
    return bits == L"64" ? options.plugin64 : options.plugin32;
}

std::vector<IniValue> ServerSettingValues(const ServerOptions& options, const std::wstring& bits) {
    std::vector<IniValue> values{
        {L"UltraVNC", L"passwd", options.password}, {kAdmin, L"Pollfullscreen", L"1"},
        {kAdmin, L"RemoveWallpaper", L"1"},         {kAdmin, L"FileTransferEnabled", L"1"},
        {kAdmin, L"BlankMonitorEnabled", L"1"},     {kAdmin, L"RemoveAero", L"1"},
    };
    // The sessions go out to the technician: a listening port would let anyone who reaches
    // the PC in, with a password that every copy of the program shares.
    if (!options.allowIncoming) {
        values.push_back({kAdmin, L"SocketConnect", L"0"});
        values.push_back({kAdmin, L"HTTPConnect", L"0"});
    }
    if (const std::wstring plugin = EncryptionPlugin(options, bits); !plugin.empty()) {
        values.push_back({kAdmin, L"UseDSMPlugin", L"1"});
        values.push_back({kAdmin, L"DSMPlugin", plugin});
    }
    return values;
}

std::optional<std::wstring> RequiredPluginFile(const ServerOptions& options,
                                               const std::wstring& bits,
                                               const std::wstring& serverFolder) {
    const std::wstring plugin = EncryptionPlugin(options, bits);
    if (plugin.empty()) return std::nullopt;
    return serverFolder + plugin;
}

std::wstring MissingPluginMessage(const std::wstring& pluginFile) {
    return L"Connexion chiffr\u00e9e impossible : " + pluginFile + L" introuvable";
}

}  // namespace vnc
