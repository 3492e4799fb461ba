// Error texts of the download. Wine's winhttp.dll has no message table, so the usual failures
// get a short text of ours there.
#include "directory/DownloadError.h"

#include "directory/DownloadLimits.h"
#include "directory/WinHttpCalls.h"
#include "platform/Failure.h"

namespace directory {

namespace {

// Our own short texts for the failures a download meets most, used where Windows has none.
const wchar_t* KnownWinHttpError(unsigned long error) {
    switch (error) {
        case ERROR_WINHTTP_TIMEOUT:
            return L"d\u00e9lai d'attente d\u00e9pass\u00e9";
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            return L"nom de serveur introuvable";
        case ERROR_WINHTTP_CANNOT_CONNECT:
            return L"connexion au serveur impossible";
        case ERROR_WINHTTP_CONNECTION_ERROR:
            return L"connexion au serveur interrompue";
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
            return L"r\u00e9ponse du serveur non valide";
        case ERROR_WINHTTP_SECURE_FAILURE:
        case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        case ERROR_WINHTTP_SECURE_INVALID_CERT:
            return L"erreur de s\u00e9curit\u00e9 (certificat ou TLS) sur la connexion";
        default:
            return nullptr;
    }
}

}  // namespace

std::wstring DownloadErrorText(unsigned long error) {
    std::wstring text = platform::SystemMessage(error, GetModuleHandleW(L"winhttp.dll"));
    if (text.empty()) {
        text = L"Erreur WinHTTP " + std::to_wstring(error);
        if (const wchar_t* what = KnownWinHttpError(error)) text += std::wstring(L" : ") + what;
    }
    return text;
}

void ThrowLastDownloadError() {
    const DWORD error = GetLastError();
    if (error == ERROR_WINHTTP_REDIRECT_FAILED) throw platform::Failure(TooManyRedirectsMessage());
    throw platform::Failure(DownloadErrorText(error));
}

}  // namespace directory
