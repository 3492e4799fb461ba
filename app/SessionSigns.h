// What tells the customer, away from the window, that a session is being made or runs, and how
// they end it themselves: the end key (Ctrl+Alt+Escape on the PC's own keyboard), recognised
// from the keyboard's events one at a time, and the texts of the notification-area icon.
#pragma once

#include <cstddef>
#include <string>

#include "app/Session.h"

namespace session {

inline constexpr wchar_t EndKeyHint[] = L"Ctrl+Alt+\u00c9chap pour terminer";
// The band's shorter form, beside the clock.
inline constexpr wchar_t EndKeyBandHint[] = L"Fin : Ctrl+Alt+\u00c9chap";
inline constexpr wchar_t IconEndItem[] = L"&Terminer la session";
inline constexpr wchar_t IconShowItem[] = L"&Afficher Kalvane";
// The longest tooltip the notification area takes, without its terminating null.
inline constexpr size_t IconTipLimit = 127;

// Ctrl+Alt+Escape typed on the keyboard itself. Events that a program injected (a VNC server
// types the technician's keys that way) are not looked at at all, and neither is any other key:
// the chord keeps nothing but whether each of its keys is held.
class EndKeyChord {
  public:
    enum class Key { LeftControl, RightControl, LeftAlt, RightAlt, Escape, Other };
    // One key event; true when it completes the chord: Escape going down while a Ctrl and an
    // Alt are held. Escape's repeats while held count once.
    bool OnKey(Key key, bool down, bool injected);
    // The keys' states start again (the hook was taken off, events were missed).
    void Reset() { *this = {}; }

  private:
    bool leftControl_ = false, rightControl_ = false, leftAlt_ = false, rightAlt_ = false;
    bool escape_ = false;
};

// The icon's tooltip: "Kalvane", the band's words (with whom a connection is being made while
// it is), and the end key while it ends the session; cut to what the notification area takes.
std::wstring IconTip(Phase phase, const std::wstring& words, const std::wstring& who,
                     bool endKeyActive);

// The notification for a change of the band's words, empty when it deserves none: a technician
// connected, a session ended.
std::wstring IconNotice(Phase before, Phase now, const std::wstring& words);

}  // namespace session
