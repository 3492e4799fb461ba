// What screen readers read of our controls (Microsoft Active Accessibility, which UI Automation
// also reads through its bridge). Every control keeps the system's standard accessible object;
// only what that object cannot know is replaced: a name where the window text is no name (an
// edit's text, a list's nothing, a picture button's glyph), a role and a default action where
// the window class is our own, and the state and action of our own buttons.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace ui {

// The parts of a control's accessible object that replace the system's: an empty text or a
// zero role keeps the system's.
struct AccessibleText {
    std::wstring name{};
    long role = 0;  // ROLE_SYSTEM_...
    std::wstring defaultAction{};
};

// What answers for a window to its readers (its control): asked each time, so that a reader
// holding the object sees the control as it is now.
class AccessibleSource {
  public:
    // What replaces the system's texts.
    virtual const AccessibleText& Accessible() const = 0;
    // The accessible state, given the standard object's.
    virtual long AccessibleState(long standardState) const = 0;
    // Runs the default action for a reader and gives the answer (an HRESULT); none leaves the
    // action to the standard object.
    virtual std::optional<long> DoAccessibleAction() = 0;

  protected:
    ~AccessibleSource() = default;
};

// The source that answers for a window now, or nullptr once there is none.
using AccessibleSourceOf = AccessibleSource* (*)(HWND);

// The answer to WM_GETOBJECT for the window's own client object: the standard object wrapped so
// that the window's source (sourceOf(hwnd)) is asked for its AccessibleText, state and default
// action. Zero for other objects, or when the system cannot make one: the system then answers.
LRESULT AnswerGetObject(HWND hwnd, WPARAM flags, LPARAM objectId, AccessibleSourceOf sourceOf);

// The default action of a push button, as French Windows names it.
inline constexpr wchar_t kPressAction[] = L"Appuyer";

}  // namespace ui
