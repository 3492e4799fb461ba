// A failure that reaches the user: carries the message that the default error box shows.
// Handlers throw it; the one place that catches it is the window's message dispatch.
#pragma once

#include <exception>
#include <string>

namespace platform {

class Failure : public std::exception {
  public:
    explicit Failure(std::wstring message) : message_(std::move(message)) {}
    const std::wstring& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return "Failure"; }

  private:
    std::wstring message_;
};

// The platform's own French messages, shared by every caller that raises them.
std::wstring ListIndexError(int index);  // "Index de liste hors limites (%d)"
std::wstring NotAnIntegerError(
    const std::wstring& text);  // "'%s' n'est pas une valeur entière correcte"

}  // namespace platform
