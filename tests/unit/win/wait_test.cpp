// The message-pumping wait against the real message queue: messages are handled during the
// wait, the wait outlasts its bound on any tick source, and sleeping costs no processor time.
#include "platform/Wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A message-only window that notes when it receives WM_APP.
class Receiver : public ::testing::Test {
  protected:
    static inline int received = 0;
    static inline Clock::time_point receivedAt;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_APP) {
            ++received;
            receivedAt = Clock::now();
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

uint64_t ThreadCpuMs() {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto ms = [](FILETIME t) {
        return ((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000;
    };
    return ms(kernel) + ms(user);
}

TEST(TickElapsed, IsTakenModuloTwoToThe32) {
    EXPECT_EQ(TickElapsed(1000, 1600), 600u);
    EXPECT_EQ(TickElapsed(0xFFFFFF00u, 0x100u), 0x200u);
    EXPECT_EQ(TickElapsed(0xFFFFFFFFu, 0u), 1u);
}

TEST_F(Receiver, HandlesPendingMessagesAndLastsMoreThanItsBoundWhileSleeping) {
    PostMessageW(window_, WM_APP, 0, 0);
    const uint32_t startTick = GetTickCount();
    const Clock::time_point start = Clock::now();
    const uint64_t cpuBefore = ThreadCpuMs();

    WaitPumpingMessages(500);

    EXPECT_EQ(received, 1);
    EXPECT_GT(TickElapsed(startTick, GetTickCount()), 500u);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(490));
    // Polling without sleeping keeps the thread busy: under Wine, where much of each message
    // check runs in wineserver, still about a fifth of the wait on this thread.
    EXPECT_LT(ThreadCpuMs() - cpuBefore, 30u);
}

TEST_F(Receiver, MessageArrivingDuringTheWaitIsHandledAtOnce) {
    Clock::time_point postedAt;
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        postedAt = Clock::now();
        PostMessageW(window_, WM_APP, 0, 0);
    });
    WaitPumpingMessages(600);
    poster.join();
    ASSERT_EQ(received, 1);
    EXPECT_LT(receivedAt - postedAt, std::chrono::milliseconds(150));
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
