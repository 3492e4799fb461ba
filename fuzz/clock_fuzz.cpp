// The connection clock's text for any two times of day the system clock can give and any time
// separator: hours, minutes and seconds of (now - start) modulo 24 hours, counted exactly in
// milliseconds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

#include "app/Clock.h"
#include "fuzz/FuzzText.h"

namespace {

struct Time {
    int hours, minutes, seconds, milliseconds;
    long long Milliseconds() const {
        return ((hours * 60LL + minutes) * 60 + seconds) * 1000 + milliseconds;
    }
};

Time ConsumeTime(FuzzedDataProvider& input) {
    return {input.ConsumeIntegralInRange(0, 23), input.ConsumeIntegralInRange(0, 59),
            input.ConsumeIntegralInRange(0, 59), input.ConsumeIntegralInRange(0, 999)};
}

std::wstring TwoDigits(long long value) {
    wchar_t text[8];
    std::swprintf(text, 8, L"%02lld", value);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const Time start = ConsumeTime(input);
    const Time now = ConsumeTime(input);
    // The user's separator: Windows allows up to four characters; longer ones are tried too.
    const std::vector<uint8_t> rest = input.ConsumeRemainingBytes<uint8_t>();
    const std::wstring separator = fuzz::AnyText(rest.data(), std::min<size_t>(rest.size(), 17));

    const double startDay =
        clock_text::TimeOfDay(start.hours, start.minutes, start.seconds, start.milliseconds);
    const double nowDay =
        clock_text::TimeOfDay(now.hours, now.minutes, now.seconds, now.milliseconds);
    if (!(startDay >= 0 && startDay < 1 && nowDay >= 0 && nowDay < 1)) std::abort();

    constexpr long long kDay = 86400000;
    const long long elapsed = ((now.Milliseconds() - start.Milliseconds()) % kDay + kDay) % kDay;
    const std::wstring expected = TwoDigits(elapsed / 3600000) + separator +
                                  TwoDigits(elapsed / 60000 % 60) + separator +
                                  TwoDigits(elapsed / 1000 % 60);
    if (clock_text::ElapsedText(startDay, nowDay, separator) != expected) std::abort();
    return 0;
}
