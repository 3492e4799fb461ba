// The floor of the paint benchmark: a window of the main window's size with the same standard
// controls of Windows at the same places, in the same fonts (bench/common/StandardControls.h),
// but none of Kalvane's own controls: no panels, labels, logo or image buttons. What a repaint of
// Kalvane costs above this floor is its own controls' paint. Its window is
// bench/startup/minimal_window.cpp's, which calls the two functions here.
#include <windows.h>

#include <commctrl.h>

#include "bench/common/StandardControls.h"
#include "bench/startup/FloorWork.h"

namespace floor_work {

void Prepare() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
}

void BeforeShow(HWND window) {
    // The main window's client size, and its children clipped from its own paint.
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)) | WS_CLIPCHILDREN;
    SetWindowLongPtrW(window, GWL_STYLE, style);
    RECT frame{0, 0, 423, 292};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    bench::MakeStandardControls(window);
}

}  // namespace floor_work
