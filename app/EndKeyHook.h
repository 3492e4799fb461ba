// The end key on the PC's own keyboard (Ctrl+Alt+Escape, SessionSigns.h), heard from anywhere
// through a low-level keyboard hook, which tells the keyboard's own events from those a program
// injected. The hook is in place only while a session is being made or runs.
#pragma once

#include <windows.h>

#include <functional>

#include "app/SessionSigns.h"
#include "platform/Handles.h"

class EndKeyHook {
  public:
    // `onEndKey` runs from the window's message loop, after the hook has passed the key on.
    explicit EndKeyHook(std::function<void()> onEndKey);
    ~EndKeyHook();
    EndKeyHook(const EndKeyHook&) = delete;
    EndKeyHook& operator=(const EndKeyHook&) = delete;

    void SetActive(bool active);
    bool Active() const { return static_cast<bool>(hook_); }

  private:
    static LRESULT CALLBACK KeyboardProc(int code, WPARAM message, LPARAM event);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::function<void()> onEndKey_;
    session::EndKeyChord chord_;
    HWND window_ = nullptr;  // message-only: the hook posts to it, so the hook returns at once
    platform::OwnedHook hook_;
};
