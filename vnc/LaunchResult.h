// What a launch asks of the shell (show state) and what its result code means.
#pragma once

#include <cstdint>
#include <string>

namespace vnc {

// How the started program's window is first shown; every caller passes lsNormal.
enum class TLaunchShowState { lsNormal, lsMinimized, lsMaximized, lsHidden };

// The Windows show command: SW_SHOWNORMAL 1, SW_MINIMIZE 6, SW_SHOWMAXIMIZED 3, SW_HIDE 0.
int ShowCommandOf(TLaunchShowState state);

// The fixed description of a shell launch result; empty for success (above 32) and for codes
// without a text.
std::wstring DescribeLaunchResult(uint32_t code);

}  // namespace vnc
