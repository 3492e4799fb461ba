// Connection clock arithmetic.
#include "app/Clock.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace clock_text {

namespace {

// Kept in 64 bits, so the remainders below are taken in 64 bits for every caller.
constexpr std::int64_t kDay = 86400000;

// "hh:mm:ss" of 0 <= milliseconds < one day.
std::wstring TimeText(std::int64_t milliseconds, const std::wstring& separator) {
    // Hours need no remainder, since the callers pass less than one day. 3,725,000 ms gives 1, 2
    // and 5, so "01:02:05" with a colon.
    const auto hours = milliseconds / 3600000;
    const auto minutes = (milliseconds / 60000) % 60;
    const auto seconds = (milliseconds / 1000) % 60;
    wchar_t part[8];
    std::wstring text;
    std::swprintf(part, 8, L"%02d", static_cast<int>(hours));
    text += part;
    text += separator;
    std::swprintf(part, 8, L"%02d", static_cast<int>(minutes));
    text += part;
    text += separator;
    std::swprintf(part, 8, L"%02d", static_cast<int>(seconds));
    text += part;
    return text;
}

}  // namespace

double TimeOfDay(int hours, int minutes, int seconds, int milliseconds) {
    return (hours * 3600000.0 + minutes * 60000.0 + seconds * 1000.0 + milliseconds) / kDay;
}

std::wstring ElapsedText(double start, double now, const std::wstring& separator) {
    // Day fractions are seldom exact in binary; a bare cast would cut 4999.9999 to 4999 and show a
    // second too few.
    auto elapsed = static_cast<std::int64_t>(std::nearbyint((now - start) * kDay));
    elapsed %= kDay;
    // The remainder keeps the sign: from 23:59:50 to 00:00:10 is -86,380,000 ms, which becomes
    // 20,000, "00:00:20".
    if (elapsed < 0) elapsed += kDay;
    return TimeText(elapsed, separator);
}

std::wstring DurationText(uint32_t milliseconds, const std::wstring& separator) {
    return TimeText(milliseconds % kDay, separator);
}

}  // namespace clock_text
