// The one error boundary of the window: a handler run where a window message is dispatched,
// and the default error box for a failure that escapes it.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace ui {

// Runs a handler; a failure that escapes it is shown by the default error box.
void Guard(const std::function<void()>& handler);

// The text that the default error box shows for a failure: a Failure's message, the French
// text for memory exhaustion, else the exception's own text read as UTF-8.
std::wstring FailureMessageOf(const std::exception& failure);

}  // namespace ui
