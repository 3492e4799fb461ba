// The yardstick of the start-up benchmark: the least a Win32 program does to show a window of
// the main window's size, built and linked as kalvane.exe is. Built with FLOOR_WINDOW defined,
// it is a floor program instead, whose window class FLOOR_WINDOW names: the start-up
// benchmark's (floor_window.cpp) or the paint benchmark's (bench/paint/paint_floor.cpp).
#include <windows.h>

#ifdef FLOOR_WINDOW
#include "bench/startup/FloorWork.h"
#endif

namespace {

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

#ifdef FLOOR_WINDOW
constexpr wchar_t kClassName[] = FLOOR_WINDOW;
#else
constexpr wchar_t kClassName[] = L"MinimalWindow";
#endif

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
#ifdef FLOOR_WINDOW
    floor_work::Prepare();
#endif
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassExW(&windowClass)) return 1;

    // The main window's size: a client area of 423 x 292, inside the frame and caption.
    RECT frame{0, 0, 423, 292};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND window =
        CreateWindowExW(0, windowClass.lpszClassName, L"Minimal window", WS_OVERLAPPEDWINDOW,
                        CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
#ifdef FLOOR_WINDOW
    floor_work::BeforeShow(window);
#endif
    ShowWindow(window, showCommand);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
