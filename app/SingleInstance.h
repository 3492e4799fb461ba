// One Kalvane per user session: a second start hands over to the running one and ends before it
// touches anything (its start-up would otherwise terminate the running server and cut the
// technician's session).
#pragma once

#include <windows.h>

namespace single_instance {

// Takes the session's named mutex. False when another Kalvane holds it: that one's window has
// then been brought to the front (restored if minimised), and the caller must end at once. The
// name does not depend on the program's path, so a copy in another folder counts too.
bool TakeOrHandOver();

// Marks the main window as the one a second start brings to the front.
void MarkMainWindow(HWND window);
// Before the window is destroyed.
void UnmarkMainWindow(HWND window);

}  // namespace single_instance
