// The connection clock's arithmetic: time of day as a fraction of a day, and the elapsed
// time text. Free of Windows so it can be tested directly.
#pragma once

#include <cstdint>
#include <string>

namespace clock_text {

// (h × 3,600,000 + m × 60,000 + s × 1000 + ms) / 86,400,000
double TimeOfDay(int hours, int minutes, int seconds, int milliseconds);

// "hh:mm:ss" of (now − start), rounded to whole milliseconds and brought into one day, so a
// connection started before midnight still counts up; `separator` is the user's time separator.
std::wstring ElapsedText(double start, double now, const std::wstring& separator);

// "hh:mm:ss" of a duration in milliseconds (a difference of tick readings), brought into one
// day as ElapsedText does.
std::wstring DurationText(uint32_t milliseconds, const std::wstring& separator);

}  // namespace clock_text
