// What Windows tells a window that moves to a monitor of another resolution. Wine moves no
// window between monitors, so the tests send the message themselves.
#pragma once

#include <windows.h>

#include "ui/Form.h"

// Sends the form WM_DPICHANGED for half as many dots per inch again, with the window grown by
// the same ratio where it stands; gives the new resolution.
inline int MoveToMonitorAtOneAndAHalf(ui::Form& form) {
    const int dpi = form.Dpi() * 3 / 2;
    RECT window;
    GetWindowRect(form.Handle(), &window);
    RECT suggested{window.left, window.top, window.left + (window.right - window.left) * 3 / 2,
                   window.top + (window.bottom - window.top) * 3 / 2};
    SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    return dpi;
}
