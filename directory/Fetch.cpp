// The directory download: a WinHTTP session per call, every handle owned by RAII, and the body
// inflated and decoded here because WinHTTP under Wine (and before Windows 8.1) does neither.
#include "directory/Fetch.h"

#include <windows.h>
#include <winhttp.h>
#include <zlib.h>

#include <memory>

#include "directory/Charset.h"
#include "directory/DirectoryFile.h"
#include "directory/DirectoryReader.h"
#include "platform/Failure.h"
#include "platform/SystemLibrary.h"

namespace directory {

// winhttp.dll is loaded at the first download, not at every start.
#define WINHTTP(fn) KALVANE_SYSTEM_CALL(L"winhttp.dll", fn)

namespace {

constexpr DWORD kTimeoutMs = 60000;
// A directory is well under a megabyte; this bound keeps a runaway answer (or a gzip bomb)
// from exhausting memory, and fails it like any other bad answer.
constexpr size_t kMaxBodyBytes = 64u * 1024 * 1024;
// WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3, missing from older mingw headers.
constexpr DWORD kTls13 = 0x00002000;

struct InternetCloser {
    void operator()(HINTERNET handle) const { WINHTTP(WinHttpCloseHandle)(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetCloser>;

std::wstring DamagedGzipMessage() {
    return L"Impossible de d\u00e9compresser la r\u00e9ponse du serveur";
}

std::wstring TooLargeMessage() { return L"La r\u00e9ponse du serveur est trop volumineuse"; }

[[noreturn]] void FailWithLastError() {
    const DWORD error = GetLastError();
    if (error == ERROR_WINHTTP_REDIRECT_FAILED) throw platform::Failure(TooManyRedirectsMessage());
    throw platform::Failure(WinHttpErrorText(error));
}

void Check(BOOL ok) {
    if (!ok) FailWithLastError();
}

// A response header as text; empty when the answer has none.
std::wstring QueryHeader(HINTERNET request, DWORD infoLevel) {
    DWORD bytes = 0;
    WINHTTP(WinHttpQueryHeaders)(request, infoLevel, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &bytes, WINHTTP_NO_HEADER_INDEX);
    const DWORD error = GetLastError();
    if (error == ERROR_WINHTTP_HEADER_NOT_FOUND) return L"";
    if (error != ERROR_INSUFFICIENT_BUFFER) throw platform::Failure(WinHttpErrorText(error));
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    Check(WINHTTP(WinHttpQueryHeaders)(request, infoLevel, WINHTTP_HEADER_NAME_BY_INDEX, value.data(),
                              &bytes, WINHTTP_NO_HEADER_INDEX));
    value.resize(bytes / sizeof(wchar_t));
    return value;
}

std::string ReadWholeBody(HINTERNET request) {
    std::string body;
    char chunk[65536];
    for (;;) {
        DWORD read = 0;
        Check(WINHTTP(WinHttpReadData)(request, chunk, sizeof chunk, &read));
        if (read == 0) return body;
        if (body.size() + read > kMaxBodyBytes) throw platform::Failure(TooLargeMessage());
        body.append(chunk, read);
    }
}

bool IsGzip(std::wstring encoding) {
    for (wchar_t& c : encoding) c = static_cast<wchar_t>(towlower(c));
    const size_t first = encoding.find_first_not_of(L" \t");
    const size_t last = encoding.find_last_not_of(L" \t");
    if (first == std::wstring::npos) return false;
    encoding = encoding.substr(first, last - first + 1);
    return encoding == L"gzip" || encoding == L"x-gzip";
}

std::wstring DecodeUtf16(const std::string& bytes, bool bigEndian) {
    // "utf-16" without an order follows its byte-order mark, which stays in the text.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF)
        bigEndian = true;
    std::wstring text;
    text.reserve(bytes.size() / 2 + 1);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        text += static_cast<wchar_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    if (bytes.size() % 2 != 0) text += L'\uFFFD';  // a cut-off last unit
    return text;
}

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

std::wstring WinHttpErrorText(unsigned long error) {
    std::wstring text = platform::SystemMessage(error, GetModuleHandleW(L"winhttp.dll"));
    if (text.empty()) {
        // Wine's winhttp.dll has no message table: say at least what kind of failure it was.
        text = L"Erreur WinHTTP " + std::to_wstring(error);
        if (const wchar_t* what = KnownWinHttpError(error)) text += std::wstring(L" : ") + what;
    }
    return text;
}

std::string InflateGzip(const std::string& compressed) {
    if (compressed.empty()) return {};
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw platform::Failure(DamagedGzipMessage());
    std::unique_ptr<z_stream, int (*)(z_stream*)> owner(&stream, &inflateEnd);

    std::string output;
    unsigned char chunk[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    for (;;) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            throw platform::Failure(DamagedGzipMessage());
        output.append(reinterpret_cast<char*>(chunk), sizeof chunk - stream.avail_out);
        if (output.size() > kMaxBodyBytes) throw platform::Failure(TooLargeMessage());
        if (result == Z_STREAM_END) {
            if (stream.avail_in == 0) return output;
            inflateReset(&stream);  // another gzip member follows
        } else if (result == Z_BUF_ERROR && stream.avail_in == 0) {
            throw platform::Failure(DamagedGzipMessage());  // cut off
        }
    }
}

std::wstring DecodeBody(const std::string& bytes, const std::wstring& charset) {
    // A body that is not UTF-8 cannot be read as UTF-8 without losing characters, whatever the
    // header says: it is an older directory file, read in the ANSI code page like the file.
    if (MeansUtf8(charset)) {
        if (auto text = DecodeUtf8(bytes)) return *text;
        // The byte-order mark stays the text's first character, as for a UTF-8 body.
        if (bytes.starts_with("\xEF\xBB\xBF")) return L"\uFEFF" + DecodeAnsi(bytes.substr(3));
        return DecodeAnsi(bytes);
    }
    const UINT codePage = CodePageForCharset(charset);
    if (codePage == 1200 || codePage == 1201) return DecodeUtf16(bytes, codePage == 1201);
    if (codePage == 0 || !IsValidCodePage(codePage)) throw platform::Failure(InvalidCharsetMessage());
    if (bytes.empty()) return L"";
    // Invalid sequences become U+FFFD rather than failing: the user sees the text before saving.
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    if (length == 0) throw platform::Failure(WinHttpErrorText(GetLastError()));
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), size, text.data(), length);
    return text;
}

std::wstring DownloadText(const std::wstring& url) {
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    Check(WINHTTP(WinHttpCrackUrl)(url.c_str(), 0, 0, &parts));
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

    // A fresh session each time: no cookies or connections carry over from an earlier download.
    InternetHandle session(WINHTTP(WinHttpOpen)(L"Kalvane", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                       WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) FailWithLastError();
    Check(WINHTTP(WinHttpSetTimeouts)(session.get(), 0, kTimeoutMs, kTimeoutMs, kTimeoutMs));
    // TLS 1.2, and 1.3 where Windows has it; a Windows without 1.3 refuses the pair.
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | kTls13;
    if (!WINHTTP(WinHttpSetOption)(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                          sizeof protocols)) {
        protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
        Check(WINHTTP(WinHttpSetOption)(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                               sizeof protocols));
    }

    InternetHandle connection(WINHTTP(WinHttpConnect)(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) FailWithLastError();
    InternetHandle request(WINHTTP(WinHttpOpenRequest)(connection.get(), L"GET", path.c_str(), nullptr,
                                              WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                              secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request) FailWithLastError();
    // On the request: Wine accepts the redirect limit there only (Windows on either handle).
    DWORD redirects = kMaxRedirects;
    Check(WINHTTP(WinHttpSetOption)(request.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects,
                           sizeof redirects));
    DWORD responseTimeout = kTimeoutMs;
    WINHTTP(WinHttpSetOption)(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout,
                     sizeof responseTimeout);  // already the receive time-out where unsupported
    Check(WINHTTP(WinHttpSendRequest)(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                             WINHTTP_NO_REQUEST_DATA, 0, 0, 0));
    Check(WINHTTP(WinHttpReceiveResponse)(request.get(), nullptr));

    DWORD status = 0;
    DWORD statusSize = sizeof status;
    Check(WINHTTP(WinHttpQueryHeaders)(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                              WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize,
                              WINHTTP_NO_HEADER_INDEX));
    // An error page is no directory: it fails here and never reaches the pane or the file.
    if (status < 200 || status > 299)
        throw platform::Failure(
            StatusFailureMessage(status, QueryHeader(request.get(), WINHTTP_QUERY_STATUS_TEXT)));

    std::string body = ReadWholeBody(request.get());
    if (IsGzip(QueryHeader(request.get(), WINHTTP_QUERY_CONTENT_ENCODING)))
        body = InflateGzip(body);
    return DecodeBody(body,
                      CharsetParameter(QueryHeader(request.get(), WINHTTP_QUERY_CONTENT_TYPE)));
}

}  // namespace directory
