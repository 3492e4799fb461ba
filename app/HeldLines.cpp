// Lines that wait while the log pane's text is a directory on its way to the file.
#include "app/HeldLines.h"

namespace session {

void HeldLines::AppendLine(const std::wstring& line) {
    if (holds_ > 0)
        held_.push_back(line);
    else
        port_.AppendLine(line);
}

void HeldLines::Release() {
    if (--holds_ > 0) return;
    // Taken out first: a line written below may run a handler that holds and writes again.
    std::vector<std::wstring> lines;
    lines.swap(held_);
    for (const std::wstring& line : lines) port_.AppendLine(line);
}

}  // namespace session
