// For the tests that expect a failure: the message of the platform::Failure that an action
// throws, or "(no failure)" when it throws none, so that a comparison with the expected message
// fails and shows what happened.
#pragma once

#include <string>

#include "platform/Failure.h"

template <class Action>
std::wstring FailureOf(Action&& action) {
    try {
        action();
    } catch (const platform::Failure& failure) {
        return failure.Message();
    }
    return L"(no failure)";
}
