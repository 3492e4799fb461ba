// The shutdown sequence and the start's leftover cleanup against a fake system: fake VNC
// processes that stop (or not) after the stop request, a fake tick counter and fake answers.
#include "watchdog/Shutdown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "watchdog/ProcessEntry.h"

using namespace watchdog;

namespace {

// Runs the shutdown sequence, its re-entry guard and the leftover cleanup against one fake port,
// without real processes or delays. A test scripts its processes through this struct, runs one
// function, then compares the text in lines and the calls in events with what it expects. Time is
// a plain counter that pauses and scans push forward. The stop request stores its tick, and a
// process counts as running until its own delay since that tick has passed or a kill has hit it,
// so the numbers below fix how many passes a run takes.
struct FakeProcess {
    std::wstring entry;
    std::optional<uint32_t> stopsAfterMs;  // after the stop request; none: ignores it
    bool killable = true;
    bool killed = false;
};

// Together with the 501 ms that a 500 ms pause takes here, this makes one polling pass 521 ms, the
// number the expected pass counts rest on.
constexpr uint32_t ScanCostMs = 20;

// A system on a virtual clock: waits and scans move the clock, nothing really sleeps.
class FakeSystem : public WatchdogPort {
  public:
    // The first tick can be chosen so that a run crosses the wrap of the 32-bit counter.
    explicit FakeSystem(uint32_t firstTick = 1000) : now(firstTick) {}

    void AppendLine(const std::wstring& line) override { lines.push_back(line); }
    void RequestServerStop() override {
        stopAt = now;
        events.push_back(L"stop");
    }
    uint32_t Tick() override { return now; }
    void ProcessMessagesOnce() override { events.push_back(L"pump"); }
    void WaitPumping(uint32_t boundMs) override {
        events.push_back(L"wait " + std::to_wstring(boundMs));
        now += boundMs + 1;
        if (duringWait) duringWait();
    }
    bool ScanVncProcesses() override {
        events.push_back(L"scan");
        now += ScanCostMs;
        list.clear();
        for (const FakeProcess& p : processes) {
            if (Alive(p)) list.push_back(p.entry);
        }
        const bool found = !list.empty();
        if (!found) list.push_back(NoVncProcessLine);
        return found;
    }
    // The user's own processes as listed: every fake process is the user's.
    std::vector<VncProcess> ListedProcesses() override {
        std::vector<VncProcess> listed;
        for (const std::wstring& entry : list)
            if (entry != NoVncProcessLine) listed.push_back({entry, 0, 1u});
        return listed;
    }
    void KillListedProcess(const VncProcess& process) override {
        events.push_back(L"kill " + process.entry);
        for (FakeProcess& p : processes) {
            if (p.entry == process.entry && p.killable) p.killed = true;
        }
        // The kill's wait lets nested handlers run: here a page change that rescans.
        WaitPumping(2000);
        if (rescanDuringKill) ScanVncProcesses();
    }
    bool AskQuitAnyway() override {
        events.push_back(L"ask");
        return answerYes;
    }
    void ShowLeftoverMessage() override { events.push_back(L"leftover"); }

    size_t Count(const std::vector<std::wstring>& in, const std::wstring& what) const {
        return static_cast<size_t>(std::count(in.begin(), in.end(), what));
    }
    // Valid only after a stop request, which sets stopAt. The unsigned subtraction stays right
    // across the wrap: a stop at 0xFFFFFF00 and a clock at 200 give 456.
    uint32_t SinceStop() const { return static_cast<uint32_t>(now - *stopAt); }

    uint32_t now;
    std::optional<uint32_t> stopAt;
    std::vector<FakeProcess> processes;
    std::vector<std::wstring> list;
    std::vector<std::wstring> lines;
    std::vector<std::wstring> events;
    bool answerYes = true;
    bool rescanDuringKill = false;
    std::function<void()> duringWait;

  private:
    // A kill outranks the rest. Without a stop request or a delay the process runs on; otherwise
    // it is gone once the elapsed time reaches the delay, so a delay of 0 ends it at the request
    // itself.
    bool Alive(const FakeProcess& p) const {
        if (p.killed) return false;
        if (!stopAt || !p.stopsAfterMs) return true;
        return static_cast<uint32_t>(now - *stopAt) < *p.stopsAfterMs;
    }
};

const std::wstring Server = L"WinVNC.exe-WinVNC.exe(100)";
const std::wstring Viewer = L"vncviewer.exe-vncviewer.exe(200)";

// One heading, then one line per pass, so comparing a log with this checks the number of passes
// too.
std::vector<std::wstring> PollingLines(size_t passes) {
    std::vector<std::wstring> lines{L"Arr\u00eat proccess Viewer"};
    lines.insert(lines.end(), passes, L"..Check proccess Viewer");
    return lines;
}

TEST(ShutdownSequence, ServerThatStopsAtOnceClosesAfterOnePassOfHalfASecond) {
    FakeSystem system;
    system.processes = {{Server, 0}};
    EXPECT_TRUE(RunShutdownSequence(system));
    EXPECT_EQ(system.lines, PollingLines(1));
    // The first scan always comes after a full pause, with messages handled before it.
    const std::vector<std::wstring> expected{L"stop", L"pump", L"wait 500", L"scan"};
    EXPECT_EQ(system.events, expected);
    EXPECT_GT(system.SinceStop(), 500u);
    EXPECT_LT(system.SinceStop(), 600u);
}

// The scans end 521, 1042 and 1563 ms after the request, and the third is the first one past 1200.
TEST(ShutdownSequence, ServerThatNeedsOnePointTwoSecondsTakesThreePasses) {
    FakeSystem system;
    system.processes = {{Server, 1200}};
    EXPECT_TRUE(RunShutdownSequence(system));
    EXPECT_EQ(system.lines, PollingLines(3));
    EXPECT_EQ(system.Count(system.events, L"ask"), 0u);
}

// Every start tick, including those where the 5000 ms bound crosses the counter's wrap, gives
// the same passes: ten of 521 ms fit before the bound is passed.
TEST(ShutdownSequence, StubbornServerIsPolledAboutFiveSecondsThenEachCopiedEntryKilled) {
    // The elapsed time is 4689 ms after nine passes and 5210 ms after ten. From 0xFFFFFFFF - 3000
    // the counter wraps during the sixth pass, from 0xFFFFFFFF during the first pause, so a
    // deadline compared as an absolute tick would end the polling at the wrong pass.
    for (uint32_t firstTick : {0u, 1000u, 0xFFFFFFFFu - 3000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(firstTick);
        FakeSystem system(firstTick);
        system.processes = {{Server, std::nullopt}, {Viewer, std::nullopt}};
        system.rescanDuringKill = true;  // the list changes under the kills
        EXPECT_TRUE(RunShutdownSequence(system));

        std::vector<std::wstring> expected = PollingLines(10);
        expected.push_back(L"Il resiste !, Killing proccess Viewer");
        expected.push_back(L"Killing :" + Server);
        expected.push_back(L"Killing :" + Viewer);
        EXPECT_EQ(system.lines, expected);
        // Killing Server triggers a rescan that shrinks the list to Viewer alone. A loop reading
        // the live list by index would look for a second entry there and miss Viewer.
        EXPECT_EQ(system.Count(system.events, L"kill " + Viewer), 1u);
        EXPECT_EQ(system.Count(system.events, L"ask"), 0u);
        for (const FakeProcess& p : system.processes) EXPECT_TRUE(p.killed);
    }
}

TEST(ShutdownSequence, UnkillableProcessLeadsToTheQuestionWhoseAnswerDecides) {
    for (bool yes : {true, false}) {
        FakeSystem system;
        system.processes = {{Server, std::nullopt, false}};
        system.answerYes = yes;
        EXPECT_EQ(RunShutdownSequence(system), yes);
        EXPECT_EQ(system.Count(system.events, L"ask"), 1u);
        // The question comes last: after either answer nothing more is scanned or killed.
        EXPECT_EQ(system.events.back(), L"ask");
        EXPECT_EQ(system.lines.back(), L"Killing :" + Server);
    }
}

TEST(ShutdownSequence, AfterAnsweringNoASecondCloseRepeatsEverything) {
    FakeSystem system;
    system.processes = {{Server, std::nullopt, false}};
    system.answerYes = false;
    ASSERT_FALSE(RunShutdownSequence(system));
    const std::vector<std::wstring> firstRun = system.lines;
    const size_t firstEvents = system.events.size();

    system.answerYes = true;
    EXPECT_TRUE(RunShutdownSequence(system));
    // The fake's logs grow over both runs, so the second run's lines are what follows the first
    // run's count.
    const std::vector<std::wstring> secondRun(system.lines.begin() + firstRun.size(),
                                              system.lines.end());
    EXPECT_EQ(secondRun, firstRun);
    EXPECT_EQ(system.Count(system.events, L"stop"), 2u);
    EXPECT_EQ(system.events.size(), 2 * firstEvents);
}

TEST(ShutdownSequence, NoServerToStopStillPollsThenKillsWhatRuns) {
    // "-kill" reached no server: the polling watches the VNC processes that run anyway.
    FakeSystem system;
    system.processes = {{L"xvnc.exe-xvnc.exe(5)", std::nullopt}};
    EXPECT_TRUE(RunShutdownSequence(system));
    EXPECT_EQ(system.lines.back(), L"Killing :xvnc.exe-xvnc.exe(5)");
}

// Asked after every wait: once a nested handler has taken over, nothing more is scanned,
// killed or asked.
TEST(StopVncProcesses, GivesUpAtOnceWhenAskedAfterAWait) {
    struct Case {
        const char* name;
        size_t waitsBeforeGivingUp;
        std::vector<std::wstring> lastEvents;
    };
    const Case cases[] = {
        {"during the first pause", 1, {L"stop", L"pump", L"wait 500"}},
        {"during the third pause", 3, {L"scan", L"pump", L"wait 500"}},
        // Ten pauses, then the first kill's own wait.
        {"during the kills", 11, {L"kill " + Server, L"wait 2000", L"scan"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        system.processes = {{Server, std::nullopt}, {Viewer, std::nullopt}};
        system.rescanDuringKill = true;
        size_t waits = 0;
        system.duringWait = [&] { ++waits; };
        // The condition turns true inside a wait, so the function has to return false straight
        // after that wait. The exact count below shows that no further one was started.
        EXPECT_FALSE(StopVncProcesses(system, [&] { return waits >= c.waitsBeforeGivingUp; }));
        EXPECT_EQ(waits, c.waitsBeforeGivingUp);
        ASSERT_GE(system.events.size(), c.lastEvents.size());
        // The tail of the events shows where the run broke off. In the kills case the closing scan
        // is the fake's own nested rescan, not a step of the sequence.
        EXPECT_EQ(std::vector<std::wstring>(system.events.end() - c.lastEvents.size(),
                                            system.events.end()),
                  c.lastEvents);
        EXPECT_EQ(system.Count(system.events, L"kill " + Viewer), 0u);
    }
}

TEST(ShutdownGuard, CloseRequestDuringTheSequenceIsRefusedAndRunsNothing) {
    FakeSystem system;
    system.processes = {{Server, 1200}};
    ShutdownGuard guard;
    std::vector<bool> nestedAnswers;
    // Each pause asks for a second run from inside the first. If the guard let it through, the
    // calls would nest without end, because a run pauses before its first scan.
    system.duringWait = [&] { nestedAnswers.push_back(guard.Run(system)); };

    EXPECT_TRUE(guard.Run(system));
    EXPECT_EQ(nestedAnswers, std::vector<bool>(3, false));  // one request per pause
    EXPECT_EQ(system.lines, PollingLines(3));
    EXPECT_FALSE(guard.Running());

    system.duringWait = nullptr;
    system.lines.clear();
    EXPECT_TRUE(guard.Run(system));  // a later request runs the whole sequence again
    EXPECT_EQ(system.lines, PollingLines(3));
}

TEST(ShutdownGuard, FailureInsideTheSequenceDoesNotBlockLaterRequests) {
    FakeSystem system;
    system.processes = {{Server, 0}};
    ShutdownGuard guard;
    // The exception leaves through the first pause, so the guard has to drop its running state
    // during unwinding. A reset placed only after the sequence would be skipped, and later
    // requests would stay refused.
    system.duringWait = [] { throw std::runtime_error("handler failed"); };
    EXPECT_THROW(guard.Run(system), std::runtime_error);
    EXPECT_FALSE(guard.Running());
    system.duringWait = nullptr;
    EXPECT_TRUE(guard.Run(system));
}

struct LeftoverCase {
    const char* name;
    std::vector<FakeProcess> processes;
    // One scan to look and, if something was found, a second after the kills to see what is left.
    size_t scans;
    // Attempts, so a process that survives its kill counts too.
    size_t kills;
    bool message;
};

TEST(LeftoverCleanup, KillsEveryListedProcessAndWarnsOnceIfOneSurvives) {
    const LeftoverCase cases[] = {
        {"none running", {}, 1, 0, false},
        {"all die", {{Server, std::nullopt}, {Viewer, std::nullopt}}, 2, 2, false},
        {"one survives", {{Server, std::nullopt, false}, {Viewer, std::nullopt}}, 2, 2, true},
        {"all survive", {{Server, std::nullopt, false}, {Viewer, std::nullopt, false}}, 2, 2, true},
    };
    for (const LeftoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        system.processes = c.processes;
        system.rescanDuringKill = true;
        RemoveLeftoverVncProcesses(system);
        size_t kills = 0;
        // Searching backwards from position 0 can match only at the front, which makes this a
        // prefix test; the bool adds 1 or 0.
        for (const std::wstring& e : system.events) kills += e.rfind(L"kill ", 0) == 0;
        EXPECT_EQ(kills, c.kills);
        // Only the algorithm's own scans count: the fake's nested rescans add one per kill.
        EXPECT_EQ(system.Count(system.events, L"scan"), c.scans + c.kills);
        EXPECT_EQ(system.Count(system.events, L"leftover"), c.message ? 1u : 0u);
        // Unlike the shutdown sequence, the cleanup writes no log lines and kills without a stop
        // request first.
        EXPECT_TRUE(system.lines.empty());
        EXPECT_FALSE(system.stopAt.has_value());
    }
}

}  // namespace
