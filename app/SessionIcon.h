// The session's icon in the notification area: shown while a session is being made or runs, its
// tooltip telling the state, with whom, and the end key; its menu ends the session or shows the
// window; a notification says when a technician connects and when the session ends. Driven by
// what the session core shows the band (the window, its view), so the core knows nothing of it.
#pragma once

#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <functional>
#include <string>

#include "app/Session.h"

class SessionIcon {
  public:
    // The message the notification area sends the icon's window about the icon.
    static constexpr UINT CallbackMessage = WM_APP + 2;
    // The menu's commands.
    static constexpr UINT EndCommand = 1;
    static constexpr UINT ShowCommand = 2;
    // The window that receives the icon's messages; automation finds it by this class.
    static constexpr wchar_t WindowClass[] = L"KalvaneSessionIcon";

    struct Handlers {
        std::function<void()> end;   // "Terminer la session"
        std::function<void()> show;  // "Afficher Kalvane"
    };
    SessionIcon(HICON icon, Handlers handlers);
    ~SessionIcon();
    SessionIcon(const SessionIcon&) = delete;
    SessionIcon& operator=(const SessionIcon&) = delete;

    // The band's words changed; `who` is with whom the followed connection is made.
    void ShowState(session::Phase phase, const std::wstring& words, const std::wstring& who);
    // Whether a session is being made or runs. Once none is, the icon stays a few seconds for the
    // last notification, then goes.
    void SetActive(bool active);
    // The icon goes at once (the window closes).
    void Remove();

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnIconEvent(UINT event, POINT at);
    void ShowMenu(POINT at);
    // Adds the icon, or updates its tooltip, with a notification when `notice` is not empty.
    void Update(const std::wstring& notice);
    NOTIFYICONDATAW IconData(UINT flags) const;

    HICON icon_;
    Handlers handlers_;
    HWND window_ = nullptr;
    UINT taskbarCreated_ = 0;  // the shell's message after it (re)starts: the icon comes back
    bool shown_ = false;
    bool versionFour_ = false;  // the shell speaks NOTIFYICON_VERSION_4 to the icon
    bool active_ = false;
    session::Phase phase_ = session::Phase::Idle;
    std::wstring words_, who_;
};
