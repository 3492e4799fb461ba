// What the build asks of the server in UltraVNC.ini: the keys written for each build setting,
// and the plug-in file a connect needs.
#include "vnc/ServerOptions.h"

#include <gtest/gtest.h>

using namespace vnc;

namespace {

// Expected in every case, whatever the options. The vectors are compared element by element, so
// the order of these entries is checked too, not just their presence.
const std::vector<IniValue> kFixed{
    {L"UltraVNC", L"passwd", L"0123456789ABCDEF01"},
    {L"admin", L"Pollfullscreen", L"1"},
    {L"admin", L"RemoveWallpaper", L"1"},
    {L"admin", L"FileTransferEnabled", L"1"},
    {L"admin", L"BlankMonitorEnabled", L"1"},
    {L"admin", L"RemoveAero", L"1"},
};
// Expected only while allowIncoming keeps its default. A build that allows incoming connections
// expects neither key at all, rather than both set to 1.
const std::vector<IniValue> kNoIncoming{{L"admin", L"SocketConnect", L"0"},
                                        {L"admin", L"HTTPConnect", L"0"}};

// Takes the first list by value, so kFixed stays unchanged between cases. Nested calls fix the
// expected order: fixed keys, then the incoming ones, then the plug-in's.
std::vector<IniValue> Join(std::vector<IniValue> a, const std::vector<IniValue>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The two keys come as a pair. A case without plug-in files expects neither, not UseDSMPlugin set
// to 0.
std::vector<IniValue> Plugin(const wchar_t* file) {
    return {{L"admin", L"UseDSMPlugin", L"1"}, {L"admin", L"DSMPlugin", file}};
}

TEST(ServerSettingValues, EachBuildSettingAddsItsKeysAndLeavesTheRestAsShipped) {
    const std::wstring password = L"0123456789ABCDEF01";
    const struct {
        const char* name;
        ServerOptions options;
        std::wstring bits;
        std::vector<IniValue> values;
    } cases[] = {
        {"the default: no incoming connection",
         {.password = password},
         L"64",
         Join(kFixed, kNoIncoming)},
        {"incoming allowed: both keys as shipped",
         {.password = password, .allowIncoming = true},
         L"32",
         kFixed},
        {"encrypted, 64-bit server",
         {.password = password, .plugin32 = L"Plugin.dsm", .plugin64 = L"Plugin64.dsm"},
         L"64",
         Join(Join(kFixed, kNoIncoming), Plugin(L"Plugin64.dsm"))},
        {"encrypted, 32-bit server",
         {.password = password, .plugin32 = L"Plugin.dsm", .plugin64 = L"Plugin64.dsm"},
         L"32",
         Join(Join(kFixed, kNoIncoming), Plugin(L"Plugin.dsm"))},
        // Windows did not tell: the 32-bit server's plug-in, never none.
        {"encrypted, bits unknown",
         {.password = password,
          .allowIncoming = true,
          .plugin32 = L"Plugin.dsm",
          .plugin64 = L"Plugin64.dsm"},
         L"",
         Join(kFixed, Plugin(L"Plugin.dsm"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The trace above names the failing case, and EXPECT lets the remaining ones run.
        EXPECT_EQ(ServerSettingValues(c.options, c.bits), c.values);
    }
}

TEST(RequiredPluginFile, TheBuildsPluginBesideTheServerOrNone) {
    const ServerOptions clear{.password = L"0123456789ABCDEF01"};
    const ServerOptions encrypted{.plugin32 = L"Plugin.dsm", .plugin64 = L"Plugin64.dsm"};
    // Without plug-in names there is no file to require, which nullopt tells apart from a path.
    EXPECT_EQ(RequiredPluginFile(clear, L"64", L"C:\\Outils\\64\\"), std::nullopt);
    EXPECT_EQ(RequiredPluginFile(encrypted, L"64", L"C:\\Outils\\64\\"),
              L"C:\\Outils\\64\\Plugin64.dsm");
    EXPECT_EQ(RequiredPluginFile(encrypted, L"32", L"C:\\Outils\\32\\"),
              L"C:\\Outils\\32\\Plugin.dsm");
    EXPECT_EQ(MissingPluginMessage(L"C:\\Outils\\64\\Plugin64.dsm"),
              L"Connexion chiffr\u00e9e impossible : C:\\Outils\\64\\Plugin64.dsm introuvable");
}

}  // namespace
