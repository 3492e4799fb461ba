// Case folding of the letters A-Z alone, for names whose rules are written in ASCII (host
// names, program names): other letters keep their case, whatever the user's locale.
#pragma once

#include <string>

namespace platform {

inline std::wstring AsciiLowered(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

}  // namespace platform
