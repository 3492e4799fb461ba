// Show commands and launch-result texts. The texts are shown in the log pane as they stand,
// tabs and the trailing blank of code 0 included.
#include "vnc/LaunchResult.h"

namespace vnc {

int ShowCommandOf(TLaunchShowState state) {
    switch (state) {
        case TLaunchShowState::lsNormal:
            return kShowNormal;
        case TLaunchShowState::lsMinimized:
            return kShowMinimized;
        case TLaunchShowState::lsMaximized:
            return kShowMaximized;
        case TLaunchShowState::lsHidden:
            return kShowHide;
    }
    return kShowNormal;
}

std::wstring DescribeLaunchResult(uint32_t code) {
    // ShellExecute's codes, as shellapi.h and winerror.h give them, and their texts.
    switch (code) {
        case 0:
            return L"The operating system is out of memory or resources. ";
        case 2:
            return L"\tThe specified file was not found.";
        case 3:
            return L"\tThe specified path was not found.";
        case 5:
            return L"The operating system denied access to the specified file.";
        case 8:
            return L"There was not enough memory to complete the operation.";
        case 11:
            return L"\tThe .EXE file is invalid (non-Win32 .EXE or error in .EXE image).";
        case 26:
            return L"\tA sharing violation occurred.";
        case 27:
            return L"\tThe filename association is incomplete or invalid.";
        case 28:
            return L"The DDE transaction could not be completed because the request timed out.";
        case 29:
            return L"\tThe DDE transaction failed.";
        case 30:
            return L"\tThe DDE transaction could not be completed because other DDE transactions "
                   L"were being processed.";
        case 31:
            return L"There is no application associated with the given filename extension.";
        case 32:
            return L"The specified dynamic-link library was not found.";
        default:
            return L"";
    }
}

}  // namespace vnc
