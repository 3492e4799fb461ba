// Append rule of the log pane.
#include "ui/LogText.h"

namespace ui {

std::wstring TextToAppend(const std::wstring& current, const std::wstring& line) {
    if (current.empty() || current.back() == L'\n') return line + L"\r\n";
    return L"\r\n" + line;
}

}  // namespace ui
