// The end key's rule and the notification-area icon's texts.
#include "app/SessionSigns.h"

namespace session {

bool EndKeyChord::OnKey(Key key, bool down, bool injected) {
    if (injected) return false;
    switch (key) {
        case Key::LeftControl:
            leftControl_ = down;
            return false;
        case Key::RightControl:
            rightControl_ = down;
            return false;
        case Key::LeftAlt:
            leftAlt_ = down;
            return false;
        case Key::RightAlt:
            rightAlt_ = down;
            return false;
        case Key::Escape: {
            // Worked out before escape_ is overwritten: an auto-repeat finds escape_ already true
            // and gives false. Escape must also go down last, since pressing Ctrl or Alt while it
            // is held returns false.
            const bool pressed = down && !escape_;
            escape_ = down;
            return pressed && (leftControl_ || rightControl_) && (leftAlt_ || rightAlt_);
        }
        case Key::Other:
            return false;
    }
    return false;
}

std::wstring IconTip(Phase phase, const std::wstring& words, const std::wstring& who,
                     bool endKeyActive) {
    std::wstring state = words;
    if (phase == Phase::Connecting && !who.empty()) state += L" " + who;
    const std::wstring tail = endKeyActive ? std::wstring(L"\n") + EndKeyHint : L"";
    std::wstring tip = L"Kalvane\n" + state;
    // A long name gives way first: the key that ends the session always shows.
    if (tip.size() + tail.size() > IconTipLimit)
        tip = tip.substr(0, IconTipLimit - tail.size() - 1) + L"\u2026";
    // With the end key active the tail is 29 characters, so a cut tip keeps 97 and the ellipsis:
    // 98 + 29 = 127.
    return tip + tail;
}

// Only a change into Connected or Ended returns the words; new words within the same phase give an
// empty notice, so SessionIcon::Update raises no second notification.
std::wstring IconNotice(Phase before, Phase now, const std::wstring& words) {
    if (now == Phase::Connected && before != Phase::Connected) return words;
    if (now == Phase::Ended && before != Phase::Ended) return words;
    return L"";
}

}  // namespace session
