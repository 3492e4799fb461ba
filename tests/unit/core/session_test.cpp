// The launcher's core against a fake world: a fake window that records what it shows, a fake
// clock (tick and time of day move together, until the time of day is set), a fake TCP table and
// fake VNC processes. Each test walks one use case through its states.
#include "app/Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "directory/DownloadProgress.h"
#include "platform/Failure.h"
#include "tests/unit/FailureOf.h"

using namespace session;
using vnc::IpAddress;
using vnc::TcpRow;

namespace {

const IpAddress kLoopback = IpAddress::V4(127, 0, 0, 1);
const IpAddress kTechnician = IpAddress::V4(203, 0, 113, 7);
const IpAddress kHere = IpAddress::V4(192, 168, 1, 20);
constexpr wchar_t kProgram[] = L"C:\\Outils\\kalvane.exe";
constexpr wchar_t kServer[] = L"C:\\Outils\\64\\WinVNC.exe";
constexpr uint32_t kServerPid = 4100;

TcpRow Established(IpAddress remote, uint16_t port, uint16_t localPort = 50001,
                   uint32_t owner = 0) {
    return TcpRow{kHere, localPort, remote, port, vnc::TcpEstablished, owner};
}

class FakeWorld : public SessionView, public SessionSystem, public DirectoryFiles {
  public:
    // ---- The watchdog's halves: VNC processes that stop at "-kill" (Launch).
    void AppendLine(const std::wstring& line) override { pane += line + L"\r\n"; }
    void ShowProcesses(const std::vector<std::wstring>& lines) override { listed = lines; }
    uint32_t Tick() override { return tick; }
    void ProcessMessagesOnce() override {}
    void WaitPumping(uint32_t boundMs) override {
        Advance(boundMs + 1);
        if (duringWait) duringWait();
    }
    // While the server runs: its processes, those the test names or else kServerPid.
    watchdog::ProcessList ScanProcesses() override {
        ++processScans;
        std::vector<watchdog::VncProcess> found;
        if (vncRunning) {
            for (uint32_t pid : serverPids.empty() ? std::vector<uint32_t>{kServerPid} : serverPids)
                found.push_back({L"WinVNC.exe-WinVNC.exe(" + std::to_wstring(pid) + L")", pid, 1u});
        }
        return watchdog::ProcessList(std::move(found), 1);
    }
    void TerminateProcess(uint32_t pid) override {
        events.push_back(L"kill " + std::to_wstring(pid));
        if (!unkillable) vncRunning = false;
    }
    bool AskQuitAnyway() override { return quitAnyway; }
    void ShowLeftoverMessage() override { events.push_back(L"leftover"); }

    // ---- The window.
    void ShowCaption(const std::wstring& text) override { caption = text; }
    void ShowFirstPage() override { events.push_back(L"first page"); }
    void ShowTechnicians(const std::vector<std::wstring>& names) override { technicians = names; }
    void ShowClientCode(const std::wstring& line) override { clientCode = line; }
    void ShowClock(const std::wstring& text) override { clock = text; }
    void ShowSessionState(Phase, const std::wstring& text, const std::wstring&) override {
        state = text;
    }
    void EnableEndButton(bool enabled) override { endEnabled = enabled; }
    void ShowMessage(const std::wstring& text) override { messages.push_back(text); }
    bool Confirm(const std::wstring& question, bool) override {
        events.push_back(L"ask " + question);
        if (duringQuestion) duringQuestion();  // the box lets the window's timer in
        return answerYes;
    }
    // The pane is one text, as the window's: each line appended is ended as the window ends it.
    std::wstring LogText() override { return pane; }
    void ShowLogText(const std::wstring& text) override { pane = text; }
    void ClearLog() override { pane.clear(); }
    void FollowEverySecond(bool on) override { following = on; }

    // ---- The computer.
    std::wstring ProgramPath() override { return kProgram; }
    std::wstring SystemBits() override { return bits; }
    void WriteServerSettings(const std::wstring& folder,
                             const std::vector<vnc::IniValue>& values) override {
        if (settingsFail) throw platform::Failure(L"Impossible d'\u00e9crire dans " + folder);
        settingsFolder = folder;
        settingsWritten = values;
    }
    bool FileExists(const std::wstring& path) override {
        return (path == kServer && serverThere) || otherFiles.count(path);
    }
    uint32_t Launch(const std::wstring& file, const std::wstring& parameters,
                    const std::wstring& folder) override {
        // The program's own server, by its full path, and nothing else.
        EXPECT_EQ(file, kServer);
        EXPECT_EQ(folder, L"C:\\Outils\\64\\");
        events.push_back(parameters);
        if (parameters == L"-run") vncRunning = true;
        if (parameters == L"-kill" && !stubborn) {
            vncRunning = false;
            rows.clear();  // the server's connections close with it
        }
        return launchResult;
    }
    std::optional<std::vector<std::wstring>> LocalIpAddresses() override { return addresses; }
    std::wstring ReadIniString(const std::wstring& path, const std::wstring&, const std::wstring&,
                               const std::wstring& fallback) override {
        EXPECT_EQ(path, L"C:\\Outils\\..\\qorvel.ini");
        return fallback;
    }
    double TimeOfDay() override {
        const int64_t day = 86400000;
        const int64_t ms = dayStartMs + int64_t(uint32_t(tick - firstTick)) + clockChangeMs;
        return double((ms % day + day) % day) / day;
    }
    std::wstring TimeSeparator() override { return L":"; }
    std::vector<TcpRow> ReadConnections() override {
        ++tableReads;
        return rows;
    }
    // Lookups finish at once, from `names`, unless the test holds them to answer itself.
    void StartLookup(uint32_t lookup, const std::wstring& host) override {
        resolved.push_back(host);
        pendingLookups.emplace_back(lookup, host);
        if (!holdLookups) AnswerLookups(host, names[host]);
    }
    std::vector<HostLookup> FinishedLookups() override {
        std::vector<HostLookup> done;
        done.swap(finishedLookups);
        return done;
    }
    // The name server answers the lookups of `host` under way.
    void AnswerLookups(const std::wstring& host, const std::vector<IpAddress>& addresses) {
        std::erase_if(pendingLookups, [&](const std::pair<uint32_t, std::wstring>& p) {
            if (p.second != host) return false;
            finishedLookups.push_back(HostLookup{p.first, addresses});
            return true;
        });
    }

    // ---- The directory.
    std::vector<std::wstring> DirectoryNames(const std::wstring& path) override {
        EXPECT_EQ(path, L"C:\\Outils\\kalvane.ini");
        std::vector<std::wstring> names;
        if (refusal) return names;
        for (const auto& [name, value] : directory) names.push_back(name);
        return names;
    }
    std::wstring DirectoryAddress(const std::wstring&, const std::wstring& name) override {
        if (refusal) return L"";
        const auto found = directory.find(name);
        return found == directory.end() ? L"" : found->second;
    }
    // The fake scrambling: the plain address behind a "~".
    std::wstring DecryptAddress(const std::wstring& scrambled) override {
        if (scrambled[0] != L'~') throw platform::Failure(L"damaged");
        return scrambled.substr(1);
    }
    // As the download's window: it shows its progress in the pane, answers while the download
    // runs, and leaves the pane empty.
    std::optional<std::wstring> FetchDirectory(const std::wstring& path) override {
        EXPECT_EQ(path, L"C:\\Outils\\kalvane.ini");
        events.push_back(L"fetch");
        pane = L"progress\r\n";
        if (duringFetch) duringFetch();
        pane.clear();
        if (fetchFails) throw platform::Failure(L"download failed");
        if (fetchCancelled) return std::nullopt;
        return download;
    }
    void SaveDirectory(const std::wstring&, const std::wstring& text) override {
        events.push_back(L"save");
        saved = text;
    }
    std::optional<std::wstring> DirectoryRefusal(const std::wstring&) override { return refusal; }
    std::optional<std::wstring> SaveRefusal(const std::wstring&, const std::wstring&) override {
        return saveRefusal;
    }

    // The pane's lines, each as it was appended.
    std::vector<std::wstring> Lines() const {
        std::vector<std::wstring> lines;
        for (size_t at = 0; at < pane.size();) {
            const size_t end = pane.find(L"\r\n", at);
            lines.push_back(pane.substr(at, end - at));
            at = end == std::wstring::npos ? pane.size() : end + 2;
        }
        return lines;
    }
    void SetLines(const std::vector<std::wstring>& lines) {
        pane.clear();
        for (const std::wstring& line : lines) AppendLine(line);
    }
    size_t CountLines(const std::function<bool(const std::wstring&)>& which) const {
        const std::vector<std::wstring> lines = Lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), which));
    }

    // One second passes, then the window's timer asks the session to look, when it runs.
    void Second(Session& session) {
        Advance(1000);
        if (following) session.Follow();
    }
    void Advance(uint32_t ms) { tick += ms; }

    // The world.
    uint32_t firstTick = 0xFFFFF000u;  // the tick counter wraps during the tests
    uint32_t tick = firstTick;
    uint32_t dayStartMs = 14 * 3600000;  // 14:00:00
    int64_t clockChangeMs = 0;           // the time of day set forward or back since
    std::vector<TcpRow> rows;
    std::vector<uint32_t> serverPids;
    bool vncRunning = false;
    bool stubborn = false;    // the server ignores "-kill"
    bool unkillable = false;  // and survives being ended
    bool quitAnyway = true;
    std::wstring bits = L"64";
    bool serverThere = true;
    std::set<std::wstring> otherFiles;  // beside the server, or other WinVNC.exe files
    bool settingsFail = false;
    bool answerYes = true;
    bool fetchCancelled = false;  // the user stops the download
    uint32_t launchResult = 42;
    std::optional<std::vector<std::wstring>> addresses = std::vector<std::wstring>{L"10.0.0.5"};
    std::map<std::wstring, std::wstring> directory{{L"Alice Martin", L"~tech.example.com"}};
    std::optional<std::wstring> refusal;      // the directory file's signature fails
    std::optional<std::wstring> saveRefusal;  // the pane's text would not load again
    std::map<std::wstring, std::vector<IpAddress>> names{{L"tech.example.com", {kTechnician}}};
    bool holdLookups = false;
    std::vector<std::pair<uint32_t, std::wstring>> pendingLookups;
    std::vector<HostLookup> finishedLookups;
    std::wstring download;  // the directory downloaded: lines ended by CR LF
    bool fetchFails = false;
    std::function<void()> duringWait, duringQuestion, duringFetch;

    // What it was shown and asked.
    std::wstring caption, clientCode, clock = L"00:00:00", state, settingsFolder, saved;
    std::wstring pane;  // the log pane's whole text
    std::vector<std::wstring> technicians, events, messages, listed, resolved;
    std::vector<vnc::IniValue> settingsWritten;
    bool endEnabled = false;
    bool following = false;
    int tableReads = 0;
    int processScans = 0;
};

SessionSettings Settings() {
    return {L"2.06", L"repeater.localhost", 47080, {.password = L"0123456789ABCDEF01"}};
}

const std::wstring kNoServerMessage =
    L"Impossible de lancer VNC je ne l'ai pas trouv\u00e9 la:C:\\Outils\\64\\\r"
    L"R\u00e9installer le programme ";

// A session started in a world where the start went well.
struct Started {
    Started() {
        session.Start();
        world.pane.clear();
        world.events.clear();
        world.processScans = 0;  // the start's cleanup scanned: the tests count the following's
    }
    FakeWorld world;
    Session session{world, world, world, Settings()};
};

bool Begins(const std::wstring& text, const std::wstring& prefix) {
    return text.rfind(prefix, 0) == 0;
}

TEST(SessionStart, RunsTheStartUpInOrder) {
    FakeWorld world;
    world.vncRunning = true;  // a server left over from an earlier run
    Session session(world, world, world, Settings());
    session.Start();
    EXPECT_EQ(world.caption, L"Kalvane v2.06  OS=64");
    EXPECT_EQ(world.settingsFolder, L"C:\\Outils\\64\\");
    EXPECT_EQ(world.settingsWritten, vnc::ServerSettingValues(Settings().server, L"64"));
    EXPECT_EQ(session.VncDir(), L"C:\\Outils\\64\\");
    const std::vector<std::wstring> events{L"first page", L"kill 4100", L"-run"};
    EXPECT_EQ(world.events, events);
    EXPECT_EQ(world.Lines(), std::vector<std::wstring>{L"Adresse IP:10.0.0.5"});
    EXPECT_EQ(world.technicians, std::vector<std::wstring>{L"Alice Martin"});
    EXPECT_EQ(session.DirectoryIni(), L"C:\\Outils\\kalvane.ini");
    EXPECT_EQ(world.clientCode, L"Code Client:000");
    // Nothing is followed while no session is asked for: no timer, no table read.
    EXPECT_FALSE(world.following);
    EXPECT_EQ(world.tableReads, 0);
    EXPECT_EQ(session.State(), Phase::Idle);
}

TEST(SessionStart, FailuresStopTheStartWhereTheyHappen) {
    // VncDir is the program's own server folder from the first step on, whatever fails after.
    const struct Case {
        const char* name;
        std::function<void(FakeWorld&)> arrange;
        bool throws;
        std::vector<std::wstring> messages;
        std::wstring vncDir = L"C:\\Outils\\64\\";
    } cases[] = {
        {"settings refused", [](FakeWorld& w) { w.settingsFail = true; }, true, {}},
        {"no server, another one in the program and working folders",
         [](FakeWorld& w) {
             w.serverThere = false;
             w.otherFiles = {L"C:\\Outils\\WinVNC.exe", L"WinVNC.exe"};
         },
         false,
         {kNoServerMessage}},
        // Without the bits the folder would be the program's own: no server is looked for there.
        {"bits unknown",
         [](FakeWorld& w) {
             w.bits = L"";
             w.otherFiles = {L"C:\\Outils\\\\WinVNC.exe", L"C:\\Outils\\WinVNC.exe"};
         },
         false,
         {L"Impossible de lancer VNC je ne l'ai pas trouv\u00e9 la:C:\\Outils\\\\\r"
          L"R\u00e9installer le programme "},
         L"C:\\Outils\\\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld world;
        world.vncRunning = true;  // a leftover: it is not removed
        c.arrange(world);
        Session session(world, world, world, Settings());
        if (c.throws) {
            EXPECT_THROW(session.Start(), platform::Failure);
        } else {
            session.Start();
        }
        EXPECT_EQ(world.messages, c.messages);
        EXPECT_EQ(session.VncDir(), c.vncDir);
        EXPECT_EQ(world.events, std::vector<std::wstring>{L"first page"});
        EXPECT_TRUE(world.pane.empty());
        EXPECT_FALSE(session.DirectoryIni());
        EXPECT_EQ(world.clientCode, L"");
    }
    {
        SCOPED_TRACE("host lookup failed");
        FakeWorld world;
        world.addresses.reset();
        Session session(world, world, world, Settings());
        session.Start();
        EXPECT_EQ(world.events.back(), L"-run");
        EXPECT_TRUE(world.pane.empty());
        EXPECT_FALSE(session.DirectoryIni());
        EXPECT_EQ(world.clientCode, L"");
    }
}

// Nothing but the program's own server receives a command: a missing one is said, never looked
// for elsewhere (the fake's Launch checks the file and folder of every command).
TEST(SessionServer, AMissingServerIsSaidAndNoCommandIsSent) {
    FakeWorld world;
    world.serverThere = false;
    world.otherFiles = {L"C:\\Outils\\WinVNC.exe", L"WinVNC.exe"};
    Session session(world, world, world, Settings());
    session.Start();
    session.ConnectStandard(L"Alice Martin", false);
    session.ConnectAdvanced(L"Canal 3", false);
    session.SendServerStop();
    EXPECT_EQ(world.messages, std::vector<std::wstring>(3, kNoServerMessage));
    EXPECT_EQ(world.events, std::vector<std::wstring>{L"first page"});
    EXPECT_FALSE(world.following);

    // Never started (the bits query failed at once): VncDir is empty and nothing is sent.
    FakeWorld unstarted;
    Session never(unstarted, unstarted, unstarted, Settings());
    never.SendServerStop();
    never.ConnectAdvanced(L"Canal 3", false);
    EXPECT_TRUE(unstarted.events.empty());
    EXPECT_EQ(unstarted.messages.size(), 1u);

    // The server removed during a session: the end says so instead of sending "-kill" and "-run".
    Started s;
    s.session.ConnectStandard(L"Alice Martin", false);
    s.world.events.clear();
    s.world.serverThere = false;
    s.session.End();
    s.session.SendServerStop();
    EXPECT_EQ(s.world.messages, std::vector<std::wstring>{kNoServerMessage});
    EXPECT_TRUE(s.world.events.empty());
    s.world.serverThere = true;
    s.session.SendServerStop();
    EXPECT_EQ(s.world.events, std::vector<std::wstring>{L"-kill"});
}

TEST(SessionConnect, ChecksComeBeforeAnyLaunch) {
    struct Case {
        const char* name;
        std::function<void(FakeWorld&)> arrange;
        std::optional<std::wstring> technician;
        std::wstring message;
    };
    const Case cases[] = {
        {"no server", [](FakeWorld& w) { w.serverThere = false; }, L"Alice Martin",
         kNoServerMessage},
        {"no technician chosen", [](FakeWorld&) {}, std::nullopt, NoTechnicianChosenMessage},
        {"no address", [](FakeWorld&) {}, L"Bruno", L"Technicien non configur\u00e9 !"},
        {"an option in the address",
         [](FakeWorld& w) { w.directory[L"Alice Martin"] = L"~host -evil"; }, L"Alice Martin",
         L"Adresse du technicien invalide : host -evil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Started s;
        c.arrange(s.world);
        s.session.ConnectStandard(c.technician, false);
        EXPECT_EQ(s.world.messages, std::vector<std::wstring>{c.message});
        EXPECT_TRUE(s.world.events.empty());
        EXPECT_TRUE(s.world.pane.empty());
        EXPECT_FALSE(s.world.following);
        EXPECT_EQ(s.world.clock, L"00:00:00");
    }
    Started s;
    s.world.directory[L"Alice Martin"] = L"damaged";
    EXPECT_THROW(s.session.ConnectStandard(L"Alice Martin", false), platform::Failure);
    EXPECT_TRUE(s.world.events.empty());

    Started advanced;
    advanced.session.ConnectAdvanced(std::nullopt, false);
    EXPECT_EQ(advanced.world.messages, std::vector<std::wstring>{NoChannelChosenMessage});
    EXPECT_TRUE(advanced.world.events.empty());
}

// A build that encrypts asks the server for its plug-in at the start and makes no session in
// the clear, in either mode, while that file is missing beside the server.
TEST(SessionConnect, EncryptingBuildNeedsItsPluginBesideTheServer) {
    SessionSettings settings = Settings();
    settings.server.plugin32 = L"Plugin32.dsm";
    settings.server.plugin64 = L"Plugin64.dsm";
    for (const bool standard : {true, false}) {
        SCOPED_TRACE(standard ? "standard" : "advanced");
        FakeWorld w;
        Session session(w, w, w, settings);
        session.Start();
        EXPECT_EQ(w.settingsWritten, vnc::ServerSettingValues(settings.server, L"64"));
        w.events.clear();
        const auto connect = [&] {
            if (standard) {
                session.ConnectStandard(L"Alice Martin", false);
            } else {
                session.ConnectAdvanced(L"Canal 3", false);
            }
        };
        connect();
        EXPECT_EQ(w.messages,
                  std::vector<std::wstring>{L"Connexion chiffr\u00e9e impossible : "
                                            L"C:\\Outils\\64\\Plugin64.dsm introuvable"});
        EXPECT_TRUE(w.events.empty());
        EXPECT_FALSE(w.following);

        w.otherFiles.insert(L"C:\\Outils\\64\\Plugin64.dsm");
        connect();
        EXPECT_EQ(w.events.size(), 1u);
        w.rows = {standard ? Established(kTechnician, 5500) : Established(kLoopback, 47080)};
        w.Second(session);
        EXPECT_EQ(w.state, standard
                               ? L"Connect\u00e9 (chiffr\u00e9) \u00e0 Alice Martin"
                               : L"Connect\u00e9 (chiffr\u00e9) au r\u00e9p\u00e9teur, canal 3");
        EXPECT_TRUE(
            Begins(w.Lines().back(), standard ? L"Connect\u00e9 \u00e0 Alice Martin ("
                                              : L"Connect\u00e9 au r\u00e9p\u00e9teur, canal 3 ("));
    }
}

TEST(SessionFollow, ClockRunsOnlyWhileTheConnectionIsEstablished) {
    Started s;
    FakeWorld& w = s.world;
    s.session.ConnectStandard(L"Alice Martin", false);
    EXPECT_EQ(w.events, std::vector<std::wstring>{L"-connect tech.example.com"});
    EXPECT_EQ(w.resolved, std::vector<std::wstring>{L"tech.example.com"});
    EXPECT_EQ(w.Lines().size(), 2u);  // the launch report
    EXPECT_TRUE(w.following);
    EXPECT_TRUE(w.endEnabled);
    EXPECT_EQ(w.state, ConnectingText);

    // Nobody there yet, or another port: the clock stays at zero.
    w.rows = {Established(kTechnician, 5501)};
    for (int i = 0; i < 3; ++i) w.Second(s.session);
    EXPECT_EQ(w.clock, L"00:00:00");
    EXPECT_EQ(s.session.State(), Phase::Connecting);

    // The viewer answers at 14:00:04.
    w.rows.push_back(Established(kTechnician, 5500));
    w.Second(s.session);
    EXPECT_EQ(s.session.State(), Phase::Connected);
    EXPECT_EQ(w.Lines().back(), L"Connect\u00e9 \u00e0 Alice Martin (14:00:04)");
    EXPECT_EQ(w.state, L"Connect\u00e9 \u00e0 Alice Martin");
    EXPECT_EQ(w.clock, L"00:00:00");
    for (int i = 0; i < 65; ++i) w.Second(s.session);
    EXPECT_EQ(w.clock, L"00:01:05");
    const size_t lines = w.Lines().size();

    // The viewer hangs up: one line, the clock keeps the duration, the watching stops.
    w.rows.clear();
    w.Second(s.session);
    ASSERT_EQ(w.Lines().size(), lines + 1);
    EXPECT_EQ(w.Lines().back(), L"Session termin\u00e9e (14:01:10, dur\u00e9e 00:01:06)");
    EXPECT_EQ(w.clock, L"00:01:06");
    EXPECT_EQ(w.state, EndedText);
    EXPECT_EQ(s.session.State(), Phase::Ended);
    EXPECT_FALSE(w.following);
    EXPECT_FALSE(w.endEnabled);
    const int reads = w.tableReads;
    w.Second(s.session);
    EXPECT_EQ(w.tableReads, reads);
}

// The clock counts the tick counter's milliseconds; the log's times stay the time of day.
TEST(SessionFollow, ClockIgnoresChangesOfTheTimeOfDayAndTheTickCountersWrap) {
    struct Case {
        const char* name;
        uint32_t firstTick;
        int64_t clockChangeMs;  // after 30 s of session
        const wchar_t* endedLine;
    };
    const Case cases[] = {
        {"summer time ends: an hour back", 1000, -3600000,
         L"Session termin\u00e9e (13:01:10, dur\u00e9e 00:01:06)"},
        {"set forward an hour", 1000, 3600000,
         L"Session termin\u00e9e (15:01:10, dur\u00e9e 00:01:06)"},
        {"the tick counter wraps mid-session", 0xFFFFFFFFu - 20000, 0,
         L"Session termin\u00e9e (14:01:10, dur\u00e9e 00:01:06)"},
        {"set back across midnight", 0xFFFFFFFFu - 40000, -14 * 3600000 - 120000,
         L"Session termin\u00e9e (23:59:10, dur\u00e9e 00:01:06)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld w;
        w.firstTick = w.tick = c.firstTick;
        Session session{w, w, w, Settings()};
        session.Start();
        session.ConnectStandard(L"Alice Martin", false);
        for (int i = 0; i < 3; ++i) w.Second(session);
        w.rows = {Established(kTechnician, 5500)};
        w.Second(session);
        ASSERT_EQ(w.Lines().back(), L"Connect\u00e9 \u00e0 Alice Martin (14:00:04)");
        for (int i = 0; i < 30; ++i) w.Second(session);
        w.clockChangeMs = c.clockChangeMs;
        for (int i = 0; i < 35; ++i) w.Second(session);
        EXPECT_EQ(w.clock, L"00:01:05");
        w.rows.clear();
        w.Second(session);
        EXPECT_EQ(w.Lines().back(), c.endedLine);
        EXPECT_EQ(w.clock, L"00:01:06");
    }
}

TEST(SessionFollow, UnansweredCommandIsGivenUpUnlessTheServerKeepsTrying) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        Started s;
        s.session.ConnectStandard(L"Alice Martin", keep);
        for (int i = 0; i < 31; ++i) s.world.Second(s.session);
        EXPECT_EQ(s.world.clock, L"00:00:00");
        if (keep) {
            EXPECT_EQ(s.session.State(), Phase::Connecting);
            EXPECT_TRUE(s.world.following);
        } else {
            EXPECT_EQ(s.session.State(), Phase::NoAnswer);
            EXPECT_EQ(s.world.Lines().back(), L"Pas de r\u00e9ponse (14:00:31)");
            EXPECT_FALSE(s.world.following);
            EXPECT_FALSE(s.world.endEnabled);
        }
        for (const std::wstring& line : s.world.Lines()) EXPECT_FALSE(Begins(line, L"Connect"));
    }
}

TEST(SessionFollow, KeptConnectionThatDropsIsANewConnectionWhenItComesBack) {
    Started s;
    FakeWorld& w = s.world;
    s.session.ConnectStandard(L"Alice Martin", true);
    w.rows = {Established(kTechnician, 5500, 50001)};
    for (int i = 0; i < 10; ++i) w.Second(s.session);
    w.rows.clear();
    w.Second(s.session);
    EXPECT_EQ(w.Lines().back(),
              L"Connexion perdue, reconnexion en cours\u2026 (14:00:11, dur\u00e9e 00:00:10)");
    EXPECT_EQ(w.state, ReconnectingText);
    EXPECT_EQ(w.clock, L"00:00:00");
    EXPECT_TRUE(w.endEnabled);
    // Long after the give-up time, the server still reconnects: then a new connection.
    for (int i = 0; i < 40; ++i) w.Second(s.session);
    w.rows = {Established(kTechnician, 5500, 50002)};
    w.Second(s.session);
    EXPECT_EQ(w.Lines().back(), L"Connect\u00e9 \u00e0 Alice Martin (14:00:52)");
    // Dropped and made again between two looks: another local port is another connection.
    w.Second(s.session);
    w.rows = {Established(kTechnician, 5500, 50003)};
    w.Second(s.session);
    const std::vector<std::wstring> lines = w.Lines();
    const std::vector<std::wstring> tail(lines.end() - 2, lines.end());
    EXPECT_TRUE(Begins(tail[0], DroppedText));
    EXPECT_EQ(tail[1], L"Connect\u00e9 \u00e0 Alice Martin (14:00:54)");
    EXPECT_EQ(s.session.State(), Phase::Connected);
}

TEST(SessionFollow, RepeaterChannelAndItsPort) {
    Started s;
    FakeWorld& w = s.world;
    s.session.ConnectAdvanced(L"Canal 3", false);
    EXPECT_EQ(w.events, std::vector<std::wstring>{L"-id:883 -connect repeater.localhost::80"});
    EXPECT_TRUE(w.resolved.empty());        // a localhost name is this computer, without a lookup
    w.rows = {Established(kLoopback, 80)};  // not the port the repeater is followed on here
    w.Second(s.session);
    EXPECT_EQ(s.session.State(), Phase::Connecting);
    w.rows = {Established(kLoopback, 47080)};
    w.Second(s.session);
    EXPECT_EQ(w.Lines().back(), L"Connect\u00e9 au r\u00e9p\u00e9teur, canal 3 (14:00:02)");
    EXPECT_EQ(w.state, L"Connect\u00e9 au r\u00e9p\u00e9teur, canal 3");
}

TEST(SessionLookup, TheClickWaitsForNoNameServer) {
    Started s;
    FakeWorld& w = s.world;
    w.holdLookups = true;
    s.session.ConnectStandard(L"Alice Martin", false);
    // The command is out and the band says so while the name server has not answered.
    EXPECT_EQ(w.events, std::vector<std::wstring>{L"-connect tech.example.com"});
    EXPECT_EQ(w.pendingLookups.size(), 1u);
    EXPECT_EQ(w.state, ConnectingText);
    w.rows = {Established(kTechnician, 5500)};
    for (int i = 0; i < 5; ++i) w.Second(s.session);
    EXPECT_EQ(s.session.State(), Phase::Connecting);
    w.AnswerLookups(L"tech.example.com", {kTechnician});
    w.Second(s.session);
    EXPECT_EQ(s.session.State(), Phase::Connected);
    EXPECT_EQ(w.Lines().back(), L"Connect\u00e9 \u00e0 Alice Martin (14:00:06)");
    // An answer that comes after its attempt was replaced changes nothing.
    w.AnswerLookups(L"tech.example.com", {});
    w.Second(s.session);
    EXPECT_EQ(s.session.State(), Phase::Connected);
}

TEST(SessionLookup, AFailedLookupIsSaidAndTriedAgain) {
    const std::wstring kNotFound = L"Adresse introuvable : tech.example.com";
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        Started s;
        FakeWorld& w = s.world;
        w.names.clear();
        s.session.ConnectStandard(L"Alice Martin", keep);
        w.Second(s.session);
        EXPECT_EQ(w.Lines().back(), kNotFound + L" (14:00:01)");
        EXPECT_EQ(w.state, kNotFound);
        EXPECT_EQ(s.session.State(), Phase::Connecting);
        EXPECT_TRUE(w.endEnabled);
        // Looked up again every ten seconds, said once.
        for (int i = 0; i < 10; ++i) w.Second(s.session);
        EXPECT_EQ(w.resolved.size(), 2u);
        EXPECT_EQ(
            w.CountLines([&](const std::wstring& l) { return l == kNotFound + L" (14:00:01)"; }),
            1u);
        EXPECT_EQ(w.Lines().back(), kNotFound + L" (14:00:01)");
        // The name server answers again: the band follows the connection.
        w.names[L"tech.example.com"] = {kTechnician};
        w.rows = {Established(kTechnician, 5500)};
        for (int i = 0; i < 15 && s.session.State() != Phase::Connected; ++i) w.Second(s.session);
        EXPECT_EQ(s.session.State(), Phase::Connected);
        EXPECT_EQ(w.state, L"Connect\u00e9 \u00e0 Alice Martin");
    }
}

TEST(SessionLookup, AKeptConnectionLooksItsNameUpAgainAfterADrop) {
    const IpAddress kMoved = IpAddress::V4(198, 51, 100, 9);
    Started s;
    FakeWorld& w = s.world;
    s.session.ConnectStandard(L"Alice Martin", true);
    w.rows = {Established(kTechnician, 5500, 50001)};
    w.Second(s.session);
    ASSERT_EQ(s.session.State(), Phase::Connected);
    // The technician's address changes while the server reconnects.
    w.names[L"tech.example.com"] = {kMoved};
    w.rows.clear();
    w.Second(s.session);
    EXPECT_EQ(w.state, ReconnectingText);
    EXPECT_EQ(w.resolved.size(), 2u);
    w.rows = {Established(kMoved, 5500, 50002)};
    w.Second(s.session);
    EXPECT_EQ(s.session.State(), Phase::Connected);
    EXPECT_EQ(w.Lines().back(), L"Connect\u00e9 \u00e0 Alice Martin (14:00:03)");
}

TEST(SessionFollow, ASecondClickKeepsAKeptConnectionFollowed) {
    Started s;
    FakeWorld& w = s.world;
    s.session.ConnectStandard(L"Alice Martin", true);
    w.Second(s.session);
    // The same technician again, "Garder la connexion" unticked: the server still reconnects.
    s.session.ConnectStandard(L"Alice Martin", false);
    for (int i = 0; i < 40; ++i) w.Second(s.session);
    EXPECT_EQ(s.session.State(), Phase::Connecting);
    EXPECT_TRUE(w.following);
    EXPECT_TRUE(w.endEnabled);
    w.rows = {Established(kTechnician, 5500)};
    w.Second(s.session);
    EXPECT_EQ(s.session.State(), Phase::Connected);
    // Dropped, it is still the server's to make again.
    w.rows.clear();
    w.Second(s.session);
    EXPECT_EQ(w.state, ReconnectingText);
    EXPECT_TRUE(w.endEnabled);
}

TEST(SessionFollow, OwnersThatWindowsNamesMustBeTheServersProcesses) {
    Started s;
    FakeWorld& w = s.world;
    s.session.ConnectStandard(L"Alice Martin", false);
    // Another program's connection to the same viewer: the server list is read again, and the
    // connection is still not the session.
    w.rows = {Established(kTechnician, 5500, 50001, 7777)};
    w.Second(s.session);
    EXPECT_EQ(s.session.State(), Phase::Connecting);
    EXPECT_EQ(w.processScans, 1);
    // The server's own, once its process is known.
    w.serverPids = {kServerPid};
    w.rows.push_back(Established(kTechnician, 5500, 50002, kServerPid));
    w.Second(s.session);
    EXPECT_EQ(s.session.State(), Phase::Connected);
}

// Where Windows names the owners, every connection of the server that is not the chosen
// technician's is told in the band and the log pane; unless incoming connections are allowed,
// it ends the session at once.
TEST(SessionFollow, TheServersOtherConnectionsAreToldAndEndTheSession) {
    const IpAddress kStranger = IpAddress::V4(198, 51, 100, 4);
    const TcpRow incoming = Established(kStranger, 51234, 5900, kServerPid);
    const std::wstring told = L"Connexion inattendue : 198.51.100.4:51234";
    struct Case {
        const char* name;
        bool allowIncoming;
        bool connected;             // the technician's connection is up first
        std::vector<TcpRow> extra;  // rows beside the technician's
        std::vector<uint32_t> serverPids;
        bool tellsAndEnds, tellsOnly;
    };
    const Case cases[] = {
        {"incoming during the session", false, true, {incoming}, {kServerPid}, true, false},
        {"incoming while connecting", false, false, {incoming}, {kServerPid}, true, false},
        {"out to another address",
         false,
         true,
         {Established(kStranger, 5500, 50002, kServerPid)},
         {kServerPid},
         true,
         false},
        {"incoming connections allowed", true, true, {incoming}, {kServerPid}, false, true},
        {"another program's connection",
         false,
         true,
         {Established(kStranger, 443, 50003, 7777)},
         {kServerPid},
         false,
         false},
        {"owner not named (Wine)",
         false,
         true,
         {Established(kStranger, 51234, 5900, 0)},
         {},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld w;
        SessionSettings settings = Settings();
        settings.server.allowIncoming = c.allowIncoming;
        Session session(w, w, w, settings);
        session.Start();
        w.processScans = 0;
        w.serverPids = c.serverPids;
        session.ConnectStandard(L"Alice Martin", false);
        const uint32_t owner = c.serverPids.empty() ? 0 : kServerPid;
        if (c.connected) w.rows = {Established(kTechnician, 5500, 50001, owner)};
        w.Second(session);
        w.events.clear();
        w.pane.clear();
        const std::wstring words = w.state;

        for (const TcpRow& row : c.extra) w.rows.push_back(row);
        w.Second(session);
        w.Second(session);  // told once
        const std::wstring line = told + L" (14:00:02)";
        if (c.tellsAndEnds || c.tellsOnly) {
            ASSERT_FALSE(w.pane.empty());
            EXPECT_TRUE(Begins(w.Lines().front(), L"Connexion inattendue : 198.51.100.4:"));
            EXPECT_EQ(w.CountLines(
                          [](const std::wstring& l) { return Begins(l, OtherConnectionPrefix); }),
                      1u);
            EXPECT_TRUE(Begins(w.state, OtherConnectionPrefix));
        } else {
            EXPECT_TRUE(w.pane.empty());
            EXPECT_EQ(w.state, words);
        }
        if (c.tellsAndEnds) {
            // Ended as "Terminer la session" ends it; the band keeps saying why.
            EXPECT_EQ(w.events, (std::vector<std::wstring>{L"-kill", L"-run"}));
            EXPECT_TRUE(Begins(w.Lines().back(), EndedText));
            EXPECT_EQ(session.State(), Phase::Ended);
            EXPECT_FALSE(w.following);
        } else {
            EXPECT_TRUE(w.events.empty());
            EXPECT_TRUE(w.following);
        }
        if (c.tellsOnly) {
            EXPECT_EQ(w.Lines(), std::vector<std::wstring>{line});
            EXPECT_EQ(w.state, told);
            // Gone: the band speaks of the session again.
            w.rows.pop_back();
            w.Second(session);
            EXPECT_EQ(w.state, words);
            EXPECT_EQ(session.State(), Phase::Connected);
        }
        if (c.serverPids.empty()) {
            EXPECT_EQ(w.processScans, 0);
        }
    }
}

// A process id of the list of the server's processes may belong to another program by now: a
// connection is told only once a fresh list says it is the server's.
TEST(SessionFollow, AnOtherConnectionIsToldOnlyWhenAFreshListConfirmsItsOwner) {
    Started s;
    FakeWorld& w = s.world;
    w.serverPids = {kServerPid, 4200};
    s.session.ConnectStandard(L"Alice Martin", false);
    w.rows = {Established(kTechnician, 5500, 50001, kServerPid)};
    w.Second(s.session);
    ASSERT_EQ(s.session.State(), Phase::Connected);
    EXPECT_EQ(w.processScans, 1);
    w.events.clear();

    w.serverPids = {kServerPid};  // 4200 ended; its id went to a browser
    w.rows.push_back(Established(IpAddress::V4(198, 51, 100, 4), 443, 50002, 4200));
    w.Second(s.session);
    EXPECT_EQ(w.processScans, 2);
    EXPECT_EQ(s.session.State(), Phase::Connected);
    EXPECT_TRUE(w.events.empty());
    w.Second(s.session);
    EXPECT_EQ(w.processScans, 2);  // known since: no scan at every look
}

TEST(SessionEnd, StopsTheServerStartsItAgainAndRecordsTheEndOnce) {
    Started s;
    FakeWorld& w = s.world;
    s.session.ConnectStandard(L"Alice Martin", true);
    w.rows = {Established(kTechnician, 5500)};
    for (int i = 0; i < 5; ++i) w.Second(s.session);
    w.events.clear();
    // The waits let the timer in: it must not record the end a second time.
    int nestedLooks = 0;
    w.duringWait = [&] {
        ++nestedLooks;
        s.session.Follow();
    };
    s.session.End();
    EXPECT_GT(nestedLooks, 0);
    EXPECT_EQ(w.events, (std::vector<std::wstring>{L"-kill", L"-run"}));
    EXPECT_EQ(w.Lines().back(), L"Session termin\u00e9e (14:00:05, dur\u00e9e 00:00:04)");
    EXPECT_EQ(w.CountLines([](const std::wstring& l) { return Begins(l, EndedText); }), 1u);
    EXPECT_EQ(w.CountLines([](const std::wstring& l) { return Begins(l, DroppedText); }), 0u);
    EXPECT_EQ(w.clock, L"00:00:04");
    EXPECT_EQ(s.session.State(), Phase::Ended);
    EXPECT_FALSE(w.following);
    EXPECT_FALSE(w.endEnabled);

    // The server runs again: a new connect is followed as a new session.
    w.events.clear();
    w.duringWait = nullptr;
    s.session.ConnectStandard(L"Alice Martin", false);
    EXPECT_EQ(w.events, std::vector<std::wstring>{L"-connect tech.example.com"});
    EXPECT_EQ(w.clock, L"00:00:00");
    w.rows = {Established(kTechnician, 5500, 50009)};
    w.Second(s.session);
    EXPECT_EQ(s.session.State(), Phase::Connected);
}

TEST(SessionEnd, WhileConnectingEndsWithoutADuration) {
    Started s;
    s.session.ConnectAdvanced(L"Canal 10", false);
    s.session.End();
    EXPECT_TRUE(Begins(s.world.Lines().back(), L"Session termin\u00e9e (14:00:"));
    EXPECT_EQ(s.world.Lines().back().find(L"dur\u00e9e"), std::wstring::npos);
    EXPECT_EQ(s.world.clock, L"00:00:00");
    EXPECT_FALSE(s.world.endEnabled);
}

// The waits of the end, the close and the start's cleanup let the window's handlers in. Once a
// close has begun, the server hears only the close's "-kill", and nothing after a close that
// said yes; a connect never reaches a server being stopped.
TEST(SessionWaits, HandlersLetInByAWaitNeverReachAServerBeingStopped) {
    using Action = std::function<void(Session&, std::vector<bool>&)>;
    const Action start = [](Session& s, std::vector<bool>&) { s.Start(); };
    const Action end = [](Session& s, std::vector<bool>&) { s.End(); };
    const Action close = [](Session& s, std::vector<bool>& answers) {
        answers.push_back(s.Close());
    };
    const Action connect = [](Session& s, std::vector<bool>&) {
        s.ConnectStandard(L"Alice Martin", false);
    };
    struct Case {
        const char* name;
        std::function<void(FakeWorld&)> arrange;
        bool inSession;  // started and connected before the outer action; else not yet started
        Action outer, nested;
        std::vector<std::wstring> commands;  // what the server heard from the outer action on
        std::vector<bool> closeAnswers;
        std::vector<std::wstring> messages;
        bool endRecorded;  // the log pane and the band say "Session terminée"
        size_t passes;     // the polling passes of every stop sequence together
    };
    const auto stubborn = [](FakeWorld& w) { w.stubborn = true; };
    const auto survivor = [](FakeWorld& w) {
        w.stubborn = w.unkillable = true;
        w.quitAnyway = false;
    };
    const Case cases[] = {
        // The end gives up its polling at once: ten passes are the close's alone.
        {"close during the end",
         stubborn,
         true,
         end,
         close,
         {L"-kill", L"-kill"},
         {true},
         {},
         false,
         1 + 10},
        {"close during the end, answered no",
         survivor,
         true,
         end,
         close,
         {L"-kill", L"-kill"},
         {false},
         {},
         true,
         1 + 10},
        {"connect during the end",
         [](FakeWorld&) {},
         true,
         end,
         connect,
         {L"-kill", L"-run"},
         {},
         {EndUnderWayMessage},
         true,
         1},
        {"connect during the close",
         [](FakeWorld&) {},
         true,
         close,
         connect,
         {L"-kill"},
         {true},
         {},
         false,
         1},
        {"end during the close",
         [](FakeWorld&) {},
         true,
         close,
         end,
         {L"-kill"},
         {true},
         {},
         false,
         1},
        {"close during the start's cleanup",
         [](FakeWorld& w) { w.vncRunning = true; },
         false,
         start,
         close,
         {L"-kill"},
         {true},
         {},
         false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld w;
        Session session(w, w, w, Settings());
        if (c.inSession) {
            session.Start();
            session.ConnectStandard(L"Alice Martin", false);
            w.rows = {Established(kTechnician, 5500)};
            w.Second(session);
            ASSERT_EQ(session.State(), Phase::Connected);
        }
        c.arrange(w);
        w.events.clear();
        w.pane.clear();
        std::vector<bool> answers;
        bool nestedDone = false;
        w.duringWait = [&] {
            if (std::exchange(nestedDone, true)) return;
            c.nested(session, answers);
        };
        c.outer(session, answers);
        ASSERT_TRUE(nestedDone);

        std::vector<std::wstring> commands;
        std::copy_if(w.events.begin(), w.events.end(), std::back_inserter(commands),
                     [](const std::wstring& e) { return Begins(e, L"-"); });
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(answers, c.closeAnswers);
        EXPECT_EQ(w.messages, c.messages);
        const size_t ended =
            w.CountLines([](const std::wstring& l) { return Begins(l, EndedText); });
        EXPECT_EQ(ended, c.endRecorded ? 1u : 0u);
        if (c.endRecorded) {
            EXPECT_TRUE(Begins(w.Lines().back(), EndedText));
            EXPECT_EQ(session.State(), Phase::Ended);
        }
        EXPECT_EQ(w.CountLines([](const std::wstring& l) { return l == watchdog::CheckPassLine; }),
                  c.passes);

        // After a close that said yes nothing reaches the server or the window any more.
        if (c.closeAnswers == std::vector<bool>{true}) {
            w.events.clear();
            w.messages.clear();
            w.duringWait = nullptr;
            session.ConnectStandard(L"Alice Martin", false);
            session.ConnectAdvanced(L"Canal 3", true);
            session.End();
            const int reads = w.tableReads;
            session.Follow();
            EXPECT_TRUE(w.events.empty());
            EXPECT_TRUE(w.messages.empty());
            EXPECT_EQ(w.tableReads, reads);
        }
    }
}

// A click on the process list names a line by its place; the line's process is the one its scan
// found there, ended by that scan's id, and only while the latest scan still lists it.
TEST(SessionProcesses, AClickStopsTheProcessThatTheScanFoundOnItsLine) {
    const std::wstring kLine = L"WinVNC.exe-WinVNC.exe(4100)";
    struct Case {
        const char* name;
        bool running;
        bool yes;
        bool endsMeanwhile;  // the process ends, and a page change rescans, during the question
        std::vector<std::wstring> events;
        std::vector<std::wstring> messages;
    };
    const std::wstring askServer = L"ask " + watchdog::StopQuestion(kLine);
    const Case cases[] = {
        {"the server, yes", true, true, false, {askServer, L"kill 4100"}, {}},
        {"the server, no", true, false, false, {askServer}, {}},
        {"the server ended meanwhile", true, true, true, {askServer}, {}},
        {"the line that names no process",
         false,
         true,
         false,
         {L"ask " + watchdog::StopQuestion(watchdog::NoVncProcessLine)},
         {watchdog::CannotStopMessage(watchdog::NoVncProcessLine)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Started s;
        FakeWorld& w = s.world;
        w.vncRunning = c.running;
        s.session.ScanVncProcesses();
        w.answerYes = c.yes;
        if (c.endsMeanwhile) {
            w.duringQuestion = [&] {
                w.vncRunning = false;
                s.session.ScanVncProcesses();
            };
        }
        s.session.StopProcess(0);
        EXPECT_EQ(w.events, c.events);
        EXPECT_EQ(w.messages, c.messages);
        // Listed again whatever the answer.
        const bool left = c.running && !(c.yes || c.endsMeanwhile);
        EXPECT_EQ(w.listed, std::vector<std::wstring>{left ? kLine : watchdog::NoVncProcessLine});
    }
    // No line chosen: the list's index error, before anything is asked.
    Started s;
    EXPECT_EQ(FailureOf([&] { s.session.StopProcess(-1); }), L"Index de liste hors limites (-1)");
    EXPECT_TRUE(s.world.events.empty());
}

TEST(SessionConnect, AFailedLaunchIsNotFollowed) {
    Started s;
    s.world.launchResult = 2;
    s.session.ConnectStandard(L"Alice Martin", false);
    EXPECT_EQ(s.world.Lines().back(), L"\tThe specified file was not found.");
    EXPECT_FALSE(s.world.following);
    EXPECT_EQ(s.session.State(), Phase::Idle);
}

// Under signed directories: a file that fails lists nobody, with one line that says why, at the
// start and at every reload; a text that would not load again is not saved.
TEST(SessionDirectory, RefusedFileListsNobodyAndRefusedTextIsNotSaved) {
    FakeWorld world;
    world.refusal = L"why";
    Session session(world, world, world, Settings());
    session.Start();
    EXPECT_EQ(world.Lines(), (std::vector<std::wstring>{L"Adresse IP:10.0.0.5", L"why"}));
    EXPECT_TRUE(world.technicians.empty());
    world.events.clear();
    world.pane.clear();
    session.ConnectStandard(L"Alice Martin", false);
    EXPECT_EQ(world.messages, std::vector<std::wstring>{L"Technicien non configur\u00e9 !"});
    EXPECT_TRUE(world.events.empty());

    world.download = L"[techniciens]\r\nBruno=~b.example.com\r\n";
    world.saveRefusal = L"not signed";
    try {
        session.FetchConfirmSaveDirectory();
        ADD_FAILURE() << "saved";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.Message(), L"not signed");
    }
    EXPECT_EQ(world.saved, L"");
    EXPECT_EQ(world.LogText(), world.download);  // no closing line

    world.saveRefusal.reset();
    session.ConfirmAndSaveDirectory();
    EXPECT_EQ(world.saved, world.download);
    EXPECT_EQ(world.Lines().back(), L"why");  // the reload checks again
}

TEST(SessionDirectory, SaveKeepsADirectoryFromATextWithoutTechnicians) {
    Started s;
    s.world.SetLines({L""});
    EXPECT_THROW(s.session.ConfirmAndSaveDirectory(), platform::Failure);
    EXPECT_EQ(s.world.saved, L"");

    s.world.download = L"[techniciens]\r\nBruno=~b.example.com\r\n";
    s.session.FetchConfirmSaveDirectory();
    EXPECT_EQ(s.world.saved, s.world.download);
    EXPECT_EQ(s.world.Lines(), std::vector<std::wstring>{L"Mise \u00e0 jour du INI termin\u00e9!"});

    s.world.answerYes = false;
    s.world.saved.clear();
    s.session.FetchConfirmSaveDirectory();
    EXPECT_EQ(s.world.saved, L"");
    EXPECT_EQ(s.world.Lines(), std::vector<std::wstring>{L"Mise \u00e0 jour du INI termin\u00e9!"});
    // A stopped download asks nothing, saves nothing and adds no closing line: the pane says so.
    s.world.answerYes = true;
    s.world.fetchCancelled = true;
    s.world.events.clear();
    s.session.FetchConfirmSaveDirectory();
    EXPECT_EQ(s.world.saved, L"");
    EXPECT_EQ(s.world.events, std::vector<std::wstring>{L"fetch"});
    EXPECT_EQ(s.world.Lines(), std::vector<std::wstring>{directory::kDownloadCancelledLine});
}

TEST(SessionDirectory, SessionLinesWaitWhileThePaneIsADirectory) {
    const std::wstring kDirectory = L"[techniciens]\r\nBruno=~b.example.com\r\n";
    const std::wstring kDone = L"Mise \u00e0 jour du INI termin\u00e9!";
    const std::wstring kHungUp = L"Session termin\u00e9e (14:00:03, dur\u00e9e 00:00:02)";
    enum class When { Download, Question };
    enum class What { HangUp, EndKey, Connect };
    struct Case {
        const char* name;
        bool update;  // the update button, else "S" over the pane's text
        When when;
        What what;
        bool yes;
        std::vector<std::wstring> after;  // the pane once it is over
    };
    const std::vector<std::wstring> directoryLines{L"[techniciens]", L"Bruno=~b.example.com"};
    const Case cases[] = {
        {"update, hung up at the question, yes",
         true,
         When::Question,
         What::HangUp,
         true,
         {kDone, kHungUp}},
        {"update, hung up at the question, no",
         true,
         When::Question,
         What::HangUp,
         false,
         {kDone, kHungUp}},
        {"update, hung up during the download",
         true,
         When::Download,
         What::HangUp,
         true,
         {kDone, kHungUp}},
        {"update, ended by the customer at the question",
         true,
         When::Question,
         What::EndKey,
         true,
         {kDone, L"Arr\u00eat proccess Viewer", L"..Check proccess Viewer",
          L"Session termin\u00e9e (14:00:02, dur\u00e9e 00:00:01)"}},
        {"update, a connect during the download",
         true,
         When::Download,
         What::Connect,
         true,
         {kDone, L"C:\\Outils\\64\\WinVNC.exe -connect tech.example.com"}},
        {"S, hung up at the question",
         false,
         When::Question,
         What::HangUp,
         true,
         {L"[techniciens]", L"Bruno=~b.example.com", kHungUp}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Started s;
        FakeWorld& w = s.world;
        s.session.ConnectStandard(L"Alice Martin", false);
        w.rows = {Established(kTechnician, 5500)};
        w.Second(s.session);  // connected at 14:00:01
        ASSERT_EQ(s.session.State(), Phase::Connected);
        w.Advance(1000);
        const std::function<void()> meanwhile = [&] {
            if (c.what == What::HangUp) {
                w.rows.clear();
                w.Second(s.session);
            } else if (c.what == What::EndKey) {
                s.session.End();
            } else {
                s.session.ConnectStandard(L"Alice Martin", false);
            }
        };
        (c.when == When::Download ? w.duringFetch : w.duringQuestion) = meanwhile;
        w.answerYes = c.yes;
        w.download = kDirectory;
        w.SetLines(directoryLines);
        const std::wstring paneAtSave = w.LogText();
        if (c.update)
            s.session.FetchConfirmSaveDirectory();
        else
            s.session.ConfirmAndSaveDirectory();
        EXPECT_EQ(w.saved, c.yes ? (c.update ? kDirectory : paneAtSave) : L"");
        std::vector<std::wstring> lines = w.Lines();
        if (c.what == What::Connect) {
            // The launch report's second line is the shell's answer: only its place matters.
            ASSERT_EQ(lines.size(), c.after.size() + 1);
            lines.pop_back();
        }
        EXPECT_EQ(lines, c.after);
    }
    // A download that fails still lets the lines out.
    Started s;
    s.session.ConnectStandard(L"Alice Martin", false);
    s.world.pane.clear();
    s.world.fetchFails = true;
    s.world.duringFetch = [&] { s.session.End(); };
    EXPECT_THROW(s.session.FetchConfirmSaveDirectory(), platform::Failure);
    ASSERT_FALSE(s.world.pane.empty());
    EXPECT_TRUE(Begins(s.world.Lines().back(), EndedText));
}

}  // namespace
