// The error boundary: every failure that a handler lets escape ends here, in the default error
// box, and the window goes on.
#include "ui/Guard.h"

#include <windows.h>

#include <new>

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
    // The C++ library's texts are narrow: ours and the libraries' are written in UTF-8.
    const std::string what = failure.what();
    if (what.empty()) return {};
    const int size = static_cast<int>(what.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, what.data(), size, nullptr, 0);
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, what.data(), size, text.data(), length);
    return text;
}

}  // namespace ui
