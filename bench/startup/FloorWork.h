// What a floor program adds to the minimal window program: the start-up benchmark's
// (floor_window.cpp) or the paint benchmark's (bench/paint/paint_floor.cpp).
#pragma once

#include <windows.h>

namespace floor_work {

// At the start of wWinMain: the common controls, as kalvane.exe starts them.
void Prepare();
// Once the window exists and before it shows: the system calls of Kalvane's start, or the
// standard controls of its window.
void BeforeShow(HWND window);

}  // namespace floor_work
