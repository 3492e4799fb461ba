// What a launch asks of the shell (show state) and what its result code means.
#pragma once

#include <cstdint>
#include <string>

namespace vnc {

// How the started program's window is first shown; every caller passes lsNormal.
enum class TLaunchShowState { lsNormal, lsMinimized, lsMaximized, lsHidden };

// ShowWindow's commands, with the values of windows.h (this file is built without Windows).
enum ShowCommand : int {
    kShowHide = 0,       // SW_HIDE
    kShowNormal = 1,     // SW_SHOWNORMAL
    kShowMaximized = 3,  // SW_SHOWMAXIMIZED
    kShowMinimized = 6,  // SW_MINIMIZE
};

// The Windows show command of a show state.
int ShowCommandOf(TLaunchShowState state);

// The fixed description of a shell launch result; empty for a started program and for codes
// without a text.
std::wstring DescribeLaunchResult(uint32_t code);

}  // namespace vnc
