// The one nested message loop of the program, for every timed wait.
#include "platform/Wait.h"

#include <windows.h>

#include <algorithm>

namespace platform {

uint32_t SystemTick() { return GetTickCount(); }

namespace {
MessageFilter messageFilter = nullptr;
}  // namespace

void SetMessageFilter(MessageFilter filter) { messageFilter = filter; }

bool FilterMessage(const MSG& msg) { return messageFilter && messageFilter(msg); }

namespace {

// Dispatches what is pending; on WM_QUIT stores its exit code and returns false.
bool DispatchPending(int& quitCode) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quitCode = static_cast<int>(msg.wParam);
            return false;
        }
        if (FilterMessage(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

}  // namespace

bool ProcessMessagesOnce() {
    int quitCode = 0;
    if (DispatchPending(quitCode)) return true;
    PostQuitMessage(quitCode);
    return false;
}

void WaitPumpingMessages(uint32_t boundMs, uint32_t (*tick)()) {
    const uint32_t start = tick();
    bool quitSeen = false;
    int quitCode = 0;
    for (;;) {
        if (!quitSeen) quitSeen = !DispatchPending(quitCode);
        const uint32_t elapsed = TickElapsed(start, tick());
        if (elapsed > boundMs) break;
        // Sleep until the bound is passed (the +1 makes "more than") or a message arrives.
        const DWORD remaining = static_cast<DWORD>(boundMs - elapsed) + 1;
        if (quitSeen) {
            // Messages are no longer taken, so a message wait would return at once.
            Sleep(remaining);
        } else {
            // MWMO_INPUTAVAILABLE also wakes for messages already in the queue but not yet
            // removed, which a plain wait would sleep through.
            MsgWaitForMultipleObjectsEx(0, nullptr, remaining, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        }
    }
    if (quitSeen) PostQuitMessage(quitCode);
}

ObjectWaitEnd WaitForObjectPumpingMessages(void* object, uint32_t boundMs, uint32_t pollMs,
                                           const std::function<bool()>& keepWaiting,
                                           uint32_t (*tick)()) {
    const uint32_t start = tick();
    for (;;) {
        int quitCode = 0;
        if (!DispatchPending(quitCode)) {
            PostQuitMessage(quitCode);
            return ObjectWaitEnd::Quit;
        }
        if (keepWaiting && !keepWaiting()) return ObjectWaitEnd::Stopped;
        if (WaitForSingleObject(object, 0) == WAIT_OBJECT_0) return ObjectWaitEnd::Signalled;
        const uint32_t elapsed = TickElapsed(start, tick());
        if (elapsed >= boundMs) return ObjectWaitEnd::TimedOut;
        const DWORD sleep = std::min(boundMs - elapsed, std::max<uint32_t>(pollMs, 1));
        HANDLE handle = object;
        // MWMO_INPUTAVAILABLE: as in WaitPumpingMessages, messages already queued wake it too.
        MsgWaitForMultipleObjectsEx(1, &handle, sleep, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

}  // namespace platform
