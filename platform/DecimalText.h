// The decimal digits of an unsigned number.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// As std::to_wstring writes it, without the C library's formatting, which the start would
// otherwise run for the process ids of its scan and its saves alone.
inline std::wstring DecimalText(uint64_t value) {
    wchar_t digits[20];
    wchar_t* first = digits + 20;
    do {
        *--first = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    return std::wstring(first, digits + 20);
}

}  // namespace platform
