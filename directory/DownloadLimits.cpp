// The download's failure texts.
#include "directory/DownloadLimits.h"

namespace directory {

// Code 404 with reason "Not Found" ends in "404 Not Found"; with an empty reason it ends at the
// number.
std::wstring StatusFailureMessage(unsigned code, const std::wstring& reason) {
    std::wstring message = L"Le serveur a r\u00e9pondu " + std::to_wstring(code);
    if (!reason.empty()) message += L" " + reason;
    return message;
}

std::wstring TooManyRedirectsMessage() {
    // Built from kMaxRedirects, so the number shown follows the limit that the download sets on
    // its request.
    return L"Nombre maximal de redirections (" + std::to_wstring(kMaxRedirects) +
           L") d\u00e9pass\u00e9";
}

std::wstring TooLargeMessage() { return L"La r\u00e9ponse du serveur est trop volumineuse"; }

std::wstring InvalidCharsetMessage() { return L"Nom d'encodage non valide :"; }

// Either argument may be empty: each brings its own separator, so leaving one out leaves no stray
// blank or colon.
std::wstring ProxyFailureMessage(const std::wstring& proxy, const std::wstring& reason) {
    std::wstring message = L"Le serveur mandataire (proxy) ";
    if (!proxy.empty()) message += proxy + L" ";
    message +=
        L"configur\u00e9 dans les options Internet est injoignable ou a refus\u00e9 la "
        L"connexion";
    if (!reason.empty()) message += L" : " + reason;
    return message;
}

}  // namespace directory
