// What the floor program of the start-up benchmark adds to the minimal window program.
#pragma once

#include <windows.h>

namespace floor_work {

// At the start of wWinMain: the common controls, as kalvane.exe starts them.
void Prepare();
// Once the window exists and before it shows: the system calls of Kalvane's start.
void BeforeShow(HWND window);

}  // namespace floor_work
