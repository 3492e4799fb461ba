// Waits that keep the window alive: every wait of the window's thread goes through one of the
// two loops below, WaitPumpingMessages for a time (2000 ms after a termination, the 500 ms
// pauses and the 5000 ms bound of the shutdown) and WaitForObjectPumpingMessages for the
// download's worker. Worker threads themselves block as they please. The header needs no
// <windows.h>, so Windows-free code may use TickElapsed.
#pragma once

#include <cstdint>
#include <functional>

struct tagMSG;  // MSG of <windows.h>

namespace platform {

// Milliseconds from start to now on the 32-bit tick counter. The subtraction is taken modulo
// 2^32, so it stays right across the counter's wrap after about 49.7 days of uptime.
inline uint32_t TickElapsed(uint32_t start, uint32_t now) {
    return static_cast<uint32_t>(now - start);
}

// The system's millisecond tick counter (GetTickCount).
uint32_t SystemTick();

// The window layer's keyboard handling, offered every message that a loop of the program
// takes (the main loop and the waits below) before it is translated and dispatched; it returns
// true when it has handled the message. None by default.
using MessageFilter = bool (*)(const tagMSG& msg);
void SetMessageFilter(MessageFilter filter);
// Offers msg to the filter; true when the filter handled it.
bool FilterMessage(const tagMSG& msg);

// Dispatches every message pending for this thread (the platform's "process the pending
// messages once"). Returns false when it met WM_QUIT: the quit is posted again for the
// message loop and no further message is taken.
bool ProcessMessagesOnce();

// Processes pending messages at least once, then keeps doing so until more than boundMs have
// passed on `tick` since the call began. Between messages the thread sleeps in
// MsgWaitForMultipleObjectsEx, so a wait costs next to no processor time yet handles each
// message as soon as it arrives; nested handlers thus run inside the wait.
// If WM_QUIT turns up, the wait stops dispatching but still lasts its full bound, then posts
// the quit again, so callers can count on the duration at any time.
void WaitPumpingMessages(uint32_t boundMs, uint32_t (*tick)() = &SystemTick);

// How WaitForObjectPumpingMessages ended.
enum class ObjectWaitEnd {
    Signalled,  // the object was signalled
    Stopped,    // keepWaiting said no
    TimedOut,   // boundMs passed first
    Quit,       // WM_QUIT turned up: the window is gone (the quit is posted again)
};

// Waits for `object` (a HANDLE) as WaitPumpingMessages waits for time: the thread sleeps in
// MsgWaitForMultipleObjectsEx and handles each message as it arrives, so the window answers and
// nested handlers run inside the wait. `keepWaiting` is asked after every round of messages and
// at least every pollMs; its "no" ends the wait before anything else is looked at, so a nested
// handler that asks to stop is obeyed as soon as it returns.
ObjectWaitEnd WaitForObjectPumpingMessages(void* object, uint32_t boundMs, uint32_t pollMs,
                                           const std::function<bool()>& keepWaiting,
                                           uint32_t (*tick)() = &SystemTick);

}  // namespace platform
