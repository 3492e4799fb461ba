// The error boundary: every failure that a handler lets escape ends here, in the default error
// box, and the window goes on.
#include "ui/Guard.h"

#include <windows.h>

#include <new>

#include "directory/CodePageText.h"
#include "platform/Failure.h"
#include "ui/Application.h"

namespace ui {

void Guard(const std::function<void()>& handler) {
    if (!handler) return;
    try {
        handler();
    } catch (const std::exception& failure) {
        ShowDefaultError(FailureMessageOf(failure));
    }
}

std::wstring FailureMessageOf(const std::exception& failure) {
    if (auto* ours = dynamic_cast<const platform::Failure*>(&failure)) return ours->Message();
    if (dynamic_cast<const std::bad_alloc*>(&failure)) return L"M\u00e9moire insuffisante";
    // The C++ library's texts are narrow: ours and the libraries' are written in UTF-8, and a
    // byte that is not shows as the replacement character.
    return directory::DecodeCodePage(failure.what(), CP_UTF8).value_or(std::wstring());
}

}  // namespace ui
