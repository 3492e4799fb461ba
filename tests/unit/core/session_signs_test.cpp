// The end key's rule (the keyboard's own Ctrl+Alt+Escape, nothing injected) and the texts of the
// session's notification-area icon.
#include <gtest/gtest.h>

#include "app/SessionSigns.h"

using session::EndKeyChord;
using session::Phase;
using Key = EndKeyChord::Key;

namespace {

// One call to OnKey. With two values the event comes from the keyboard, since injected defaults to
// false; a third value of true marks it injected.
struct Event {
    Key key;
    bool down;
    bool injected = false;
};

// How many times the events complete the chord.
int Completions(const std::vector<Event>& events) {
    // A new chord for each list, so keys left down at the end of one case cannot count as held in
    // the next.
    EndKeyChord chord;
    int count = 0;
    // Each true result adds 1. In the case with repeats, only the third and sixth of the six
    // events complete the chord, which gives 2; the repeated Escape and its release add 0.
    for (const Event& e : events) count += chord.OnKey(e.key, e.down, e.injected);
    return count;
}

}  // namespace

// Order matters only for Escape, which must go down last. In the case where it is held first, the
// final Escape arrives with no release in between, so it is a repeat and completes nothing.
TEST(EndKey, OnlyTheKeyboardsOwnChordCounts) {
    struct Case {
        const char* what;
        std::vector<Event> events;
        int completions;
    } cases[] = {
        {"left Ctrl, left Alt, Escape",
         {{Key::LeftControl, true}, {Key::LeftAlt, true}, {Key::Escape, true}},
         1},
        {"right keys, Alt first",
         {{Key::RightAlt, true}, {Key::RightControl, true}, {Key::Escape, true}},
         1},
        {"Escape's repeats count once, a second press counts again",
         {{Key::LeftControl, true},
          {Key::LeftAlt, true},
          {Key::Escape, true},
          {Key::Escape, true},
          {Key::Escape, false},
          {Key::Escape, true}},
         2},
        {"all three injected",
         {{Key::LeftControl, true, true}, {Key::LeftAlt, true, true}, {Key::Escape, true, true}},
         0},
        {"injected Ctrl and Alt, Escape on the keyboard",
         {{Key::LeftControl, true, true}, {Key::LeftAlt, true, true}, {Key::Escape, true}},
         0},
        {"Ctrl and Alt on the keyboard, Escape injected",
         {{Key::LeftControl, true}, {Key::LeftAlt, true}, {Key::Escape, true, true}},
         0},
        {"an injected release leaves the held key held",
         {{Key::LeftControl, true},
          {Key::LeftAlt, true},
          {Key::LeftAlt, false, true},
          {Key::Escape, true}},
         1},
        {"Ctrl released before Escape",
         {{Key::LeftControl, true},
          {Key::LeftAlt, true},
          {Key::LeftControl, false},
          {Key::Escape, true}},
         0},
        {"Ctrl+Escape without Alt", {{Key::LeftControl, true}, {Key::Escape, true}}, 0},
        {"Alt+Escape without Ctrl", {{Key::LeftAlt, true}, {Key::Escape, true}}, 0},
        {"Escape held first, then Ctrl and Alt",
         {{Key::Escape, true}, {Key::LeftControl, true}, {Key::LeftAlt, true}, {Key::Escape, true}},
         0},
        {"other keys change nothing",
         {{Key::LeftControl, true},
          {Key::Other, true},
          {Key::LeftAlt, true},
          {Key::Other, false},
          {Key::Escape, true}},
         1},
    };
    for (const Case& c : cases) EXPECT_EQ(Completions(c.events), c.completions) << c.what;
}

TEST(SessionIcon, TipTellsTheStateWithWhomAndTheKey) {
    using session::IconTip;
    // This state text does not name the person, so the tip adds the second text after it.
    EXPECT_EQ(IconTip(Phase::Connecting, L"Connexion en cours\u2026", L"\u00e0 Alice Martin", true),
              L"Kalvane\nConnexion en cours\u2026 \u00e0 Alice Martin\nCtrl+Alt+\u00c9chap pour "
              L"terminer");
    // Here the state text already ends with the name, which must not appear twice.
    EXPECT_EQ(IconTip(Phase::Connected, L"Connect\u00e9 \u00e0 Alice Martin",
                      L"\u00e0 Alice Martin", true),
              L"Kalvane\nConnect\u00e9 \u00e0 Alice Martin\nCtrl+Alt+\u00c9chap pour terminer");
    // With the last argument false the key's line is left out, and the name is not added to the
    // ended state either.
    EXPECT_EQ(IconTip(Phase::Ended, L"Session termin\u00e9e", L"\u00e0 Alice Martin", false),
              L"Kalvane\nSession termin\u00e9e");
    // A very long name gives way; the key still shows, within the notification area's limit.
    const std::wstring longName = L"\u00e0 " + std::wstring(200, L'x');
    const std::wstring tip =
        IconTip(Phase::Connected, L"Connect\u00e9 " + longName, longName, true);
    // Equality, not an upper bound: the shortened text must use all the room the limit leaves.
    EXPECT_EQ(tip.size(), session::IconTipLimit);
    // The last 30 characters are the ellipsis, the line break and the 28 of the key's line, so the
    // cut falls in the middle line and never in the key's.
    EXPECT_EQ(tip.substr(tip.size() - 30), L"\u2026\nCtrl+Alt+\u00c9chap pour terminer");
}

// The arguments are the phase before, the phase now and the state text. The result is that text
// when the change deserves a notice, and an empty string otherwise.
TEST(SessionIcon, NoticesAConnectionAndTheEndOnce) {
    using session::IconNotice;
    const std::wstring connected = L"Connect\u00e9 \u00e0 Alice Martin";
    EXPECT_EQ(IconNotice(Phase::Connecting, Phase::Connected, connected), connected);
    EXPECT_EQ(IconNotice(Phase::Connected, Phase::Ended, L"Session termin\u00e9e"),
              L"Session termin\u00e9e");
    // The end is told even when no connection was ever made.
    EXPECT_EQ(IconNotice(Phase::Connecting, Phase::Ended, L"Session termin\u00e9e"),
              L"Session termin\u00e9e");
    EXPECT_EQ(IconNotice(Phase::Idle, Phase::Connecting, L"Connexion en cours\u2026"), L"");
    // A dropped connection being made again gives no notice, although the phase did change.
    EXPECT_EQ(IconNotice(Phase::Connected, Phase::Connecting, L"Reconnexion en cours\u2026"), L"");
    EXPECT_EQ(IconNotice(Phase::Connecting, Phase::NoAnswer, L"Pas de r\u00e9ponse"), L"");
    // An unchanged phase gives nothing, so asking again after the end does not repeat its notice.
    EXPECT_EQ(IconNotice(Phase::Ended, Phase::Ended, L"Session termin\u00e9e"), L"");
}
