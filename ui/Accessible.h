// What screen readers read of our controls (Microsoft Active Accessibility, which UI Automation
// also reads through its bridge). Every control keeps the system's standard accessible object;
// only what that object cannot know is replaced: a name where the window text is no name (an
// edit's text, a list's nothing, a picture button's glyph), a role and a default action where
// the window class is our own, and the state and action of our own buttons.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

// The parts of a control's accessible object that replace the system's: an empty text or a
// zero role keeps the system's.
struct AccessibleText {
    std::wstring name{};
    long role = 0;  // ROLE_SYSTEM_...
    std::wstring defaultAction{};
};

// The answer to WM_GETOBJECT for the control's own client object: the standard object wrapped
// so that the control (ControlOf(hwnd)) is asked for its AccessibleText, state and default
// action, each time, so that a reader holding the object sees the control as it is now.
// Zero for other objects, or when the system cannot make one: the system then answers.
LRESULT AnswerGetObject(HWND hwnd, WPARAM flags, LPARAM objectId);

// The default action of a push button, as French Windows names it.
inline constexpr wchar_t kPressAction[] = L"Appuyer";

}  // namespace ui
