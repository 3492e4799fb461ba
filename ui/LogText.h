// Text rules of the log pane, free of Windows so they can be tested directly.
#pragma once

#include <string>

namespace ui {

// What appending `line` adds at the end of `current`: when the text is empty or ends with a
// line break, the line and "\r\n"; otherwise "\r\n" and the line.
std::wstring TextToAppend(const std::wstring& current, const std::wstring& line);

}  // namespace ui
