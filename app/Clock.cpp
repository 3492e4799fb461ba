// Connection clock arithmetic.
#include "app/Clock.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace clock_text {

namespace {
constexpr std::int64_t kDay = 86400000;
}

double TimeOfDay(int hours, int minutes, int seconds, int milliseconds) {
    return (hours * 3600000.0 + minutes * 60000.0 + seconds * 1000.0 + milliseconds) / kDay;
}

std::wstring ElapsedText(double start, double now, const std::wstring& separator) {
    auto elapsed = static_cast<std::int64_t>(std::nearbyint((now - start) * kDay));
    elapsed %= kDay;
    if (elapsed < 0) elapsed += kDay;
    const auto hours = elapsed / 3600000;
    const auto minutes = (elapsed / 60000) % 60;
    const auto seconds = (elapsed / 1000) % 60;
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

}  // namespace clock_text
