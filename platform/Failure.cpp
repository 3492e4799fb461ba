// Texts of the platform's standard failures, in French as the program speaks.
#include "platform/Failure.h"

namespace platform {

std::wstring ListIndexError(int index) {
    return L"Index de liste hors limites (" + std::to_wstring(index) + L")";
}

std::wstring NotAnIntegerError(const std::wstring& text) {
    return L"'" + text + L"' n'est pas une valeur enti\u00e8re correcte";
}

}  // namespace platform
