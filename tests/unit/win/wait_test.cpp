// The message-pumping wait against the real message queue: messages are handled during the
// wait, the wait outlasts its bound on any tick source, and WM_QUIT survives it. How little
// processor time the wait costs is measured by bench/watchdog, not here.
#include "platform/Wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/Handles.h"

using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

// A message-only window that notes when it receives WM_APP.
class Receiver : public ::testing::Test {
  protected:
    static inline int received = 0;
    static inline HANDLE handledEvent = nullptr;  // set, when there is one, on each WM_APP

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_APP) {
            ++received;
            if (handledEvent) SetEvent(handledEvent);
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }

    void SetUp() override {
        received = 0;
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KalvaneWaitTest";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  wc.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override { DestroyWindow(window_); }

    HWND window_ = nullptr;
};

TEST(TickElapsed, IsTakenModuloTwoToThe32) {
    EXPECT_EQ(TickElapsed(1000, 1600), 600u);
    EXPECT_EQ(TickElapsed(0xFFFFFF00u, 0x100u), 0x200u);
    EXPECT_EQ(TickElapsed(0xFFFFFFFFu, 0u), 1u);
}

TEST_F(Receiver, HandlesPendingMessagesAndLastsMoreThanItsBound) {
    PostMessageW(window_, WM_APP, 0, 0);
    const uint32_t startTick = GetTickCount();
    const Clock::time_point start = Clock::now();

    WaitPumpingMessages(500);

    EXPECT_EQ(received, 1);
    EXPECT_GT(TickElapsed(startTick, GetTickCount()), 500u);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(490));
}

// A wait that looked at the queue only at its start and its end would handle the first message
// at its end, and the second one, posted once the first was handled, after it had returned.
TEST_F(Receiver, MessagesArrivingDuringTheWaitAreHandledInsideIt) {
    const platform::OwnedHandle handled(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    handledEvent = handled.Get();
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        PostMessageW(window_, WM_APP, 0, 0);
        WaitForSingleObject(handled.Get(), 5000);
        PostMessageW(window_, WM_APP, 0, 0);
    });
    WaitPumpingMessages(1000);
    const int duringTheWait = received;
    poster.join();
    handledEvent = nullptr;
    EXPECT_EQ(duringTheWait, 2);
}

// A tick source that moves 40 ms per reading and wraps on the third one.
uint32_t fakeNow;
int fakeReads;
uint32_t FakeTick() {
    ++fakeReads;
    const uint32_t now = fakeNow;
    fakeNow += 40;
    return now;
}

TEST_F(Receiver, EndsOnTheFirstReadingPastTheBoundAcrossTheWrap) {
    fakeNow = 0xFFFFFF80u;
    fakeReads = 0;
    PostMessageW(window_, WM_APP, 0, 0);
    WaitPumpingMessages(100, &FakeTick);
    EXPECT_EQ(received, 1);
    // Readings at 0, 40, 80 and 120 ms after the start: 120 is the first past 100.
    EXPECT_EQ(fakeReads, 4);
}

// The window's keyboard is offered every message that a wait takes, before its window gets it:
// keys keep working while the shutdown waits.
TEST_F(Receiver, WaitsOfferEveryMessageToTheFilterFirst) {
    static int offered;
    offered = 0;
    SetMessageFilter([](const MSG& msg) {
        if (msg.message != WM_APP) return false;
        ++offered;
        return msg.wParam == 1;  // handled: the window never sees it
    });
    PostMessageW(window_, WM_APP, 1, 0);
    PostMessageW(window_, WM_APP, 2, 0);
    WaitPumpingMessages(50);
    PostMessageW(window_, WM_APP, 1, 0);
    ProcessMessagesOnce();
    SetMessageFilter(nullptr);

    EXPECT_EQ(offered, 3);
    EXPECT_EQ(received, 1);
}

TEST(WaitQuit, QuitMetDuringAWaitIsKeptForTheMessageLoopAndTheWaitLastsItsBound) {
    PostQuitMessage(7);
    const uint32_t startTick = GetTickCount();
    WaitPumpingMessages(150);
    EXPECT_GT(TickElapsed(startTick, GetTickCount()), 150u);

    PostQuitMessage(8);
    EXPECT_FALSE(ProcessMessagesOnce());
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 8u);
    EXPECT_TRUE(ProcessMessagesOnce());
}

}  // namespace

// The wait for an object ends as soon as one of its four ends comes, each told apart, and takes
// the window's messages meanwhile; a handler that asks to stop is obeyed once it returns.
TEST_F(Receiver, WaitForAnObjectEndsOnItsFirstEnd) {
    const platform::OwnedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const struct Case {
        const char* label;
        bool signalSoon;  // a thread sets the object after 100 ms
        bool stopAfterMessage;
        bool quit;
        ObjectWaitEnd end;
    } cases[] = {
        {"signalled", true, false, false, ObjectWaitEnd::Signalled},
        {"stopped by a handler", false, true, false, ObjectWaitEnd::Stopped},
        {"bound passed", false, false, false, ObjectWaitEnd::TimedOut},
        {"quit", false, false, true, ObjectWaitEnd::Quit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResetEvent(event.Get());
        received = 0;
        PostMessageW(window_, WM_APP, 0, 0);
        if (c.quit) PostQuitMessage(3);
        std::thread setter([&] {
            if (!c.signalSoon) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            SetEvent(event.Get());
        });
        const Clock::time_point start = Clock::now();
        const ObjectWaitEnd end =
            WaitForObjectPumpingMessages(event.Get(), c.end == ObjectWaitEnd::TimedOut ? 300 : 5000,
                                         20, [&] { return !(c.stopAfterMessage && received > 0); });
        const auto took = Clock::now() - start;
        setter.join();
        EXPECT_EQ(end, c.end);
        EXPECT_LT(took, std::chrono::milliseconds(1000));
        MSG msg;
        if (c.quit) {
            ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
            EXPECT_EQ(msg.wParam, 3u);
        } else {
            EXPECT_EQ(received, 1);
            EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        }
    }
}
