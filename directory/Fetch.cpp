// The directory download: a WinHTTP session per call, made on a worker thread so that the whole
// download has a deadline, and the body inflated and decoded here because WinHTTP under Wine
// (and before Windows 8.1) does neither.
#include "directory/Fetch.h"

#include <windows.h>
// wincrypt.h needs the types of windows.h first.
#include <wincrypt.h>
#include <winhttp.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "directory/Charset.h"
#include "directory/DirectoryFile.h"
#include "directory/DownloadLimits.h"
#include "directory/Gzip.h"
#include "directory/TextCodec.h"
#include "platform/Failure.h"
#include "platform/Handles.h"
#include "platform/SystemLibrary.h"

namespace directory {

// winhttp.dll (and crypt32.dll, for one call) is loaded at the first download, not at every
// start, and from the system folder: neither is a known DLL.
#define WINHTTP(fn) KALVANE_SYSTEM_CALL(L"winhttp.dll", fn)

namespace {

constexpr DWORD kTimeoutMs = 60000;
// WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3, missing from older mingw headers.
constexpr DWORD kTls13 = 0x00002000;

#ifdef KALVANE_TEST_DOWNLOAD_DEADLINE_MS
// The test build waits less, so that its tests of the deadline stay short.
constexpr uint32_t kDeadlineMs = KALVANE_TEST_DOWNLOAD_DEADLINE_MS;
#else
constexpr uint32_t kDeadlineMs = kDownloadDeadlineMs;
#endif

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
    WINHTTP(WinHttpQueryHeaders)
    (request, infoLevel, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &bytes,
     WINHTTP_NO_HEADER_INDEX);
    const DWORD error = GetLastError();
    if (error == ERROR_WINHTTP_HEADER_NOT_FOUND) return L"";
    if (error != ERROR_INSUFFICIENT_BUFFER) throw platform::Failure(WinHttpErrorText(error));
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    Check(WINHTTP(WinHttpQueryHeaders)(request, infoLevel, WINHTTP_HEADER_NAME_BY_INDEX,
                                       value.data(), &bytes, WINHTTP_NO_HEADER_INDEX));
    value.resize(bytes / sizeof(wchar_t));
    return value;
}

bool IsGzip(std::wstring encoding) {
    for (wchar_t& c : encoding) c = static_cast<wchar_t>(towlower(c));
    const size_t first = encoding.find_first_not_of(L" \t");
    const size_t last = encoding.find_last_not_of(L" \t");
    if (first == std::wstring::npos) return false;
    encoding = encoding.substr(first, last - first + 1);
    return encoding == L"gzip" || encoding == L"x-gzip";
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

std::wstring DecodeBody(const std::string& bytes, const std::wstring& charset) {
    // A body that is not UTF-8 cannot be read as UTF-8 without losing characters, whatever the
    // header says: it is an older directory file, read as the file on disk is. Its byte-order
    // mark stays the text's first character.
    if (MeansUtf8(charset)) return DecodeUnlabelledText(bytes, DecodeAnsi, ByteOrderMark::Kept);
    const UINT codePage = CodePageForCharset(charset);
    // "utf-16" and its variants follow a byte-order mark, which stays in the text.
    if (codePage == 1200 || codePage == 1201) {
        const auto named = codePage == 1201 ? ByteOrder::BigEndian : ByteOrder::LittleEndian;
        return DecodeUtf16(bytes, Utf16Order(bytes, named));
    }
    if (codePage == 0 || !IsValidCodePage(codePage))
        throw platform::Failure(InvalidCharsetMessage());
    if (bytes.empty()) return L"";
    // Invalid sequences become U+FFFD rather than failing: the user sees the text before saving.
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    if (length == 0) throw platform::Failure(WinHttpErrorText(GetLastError()));
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), size, text.data(), length);
    return text;
}

namespace {

// Strings that WinHTTP allocates for its caller.
struct GlobalString {
    platform::OwnedGlobalMemory memory;
    wchar_t* Text() const { return static_cast<wchar_t*>(memory.Get()); }
    std::wstring Value() const { return memory ? Text() : L""; }
};

struct IeProxyConfig {
    bool autoDetect = false;
    GlobalString script, proxy, bypass;
};

// The proxy settings of the user's Internet Options; all empty when they cannot be read.
void ReadIeProxyConfig(IeProxyConfig& config) {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG raw{};
    if (!WINHTTP(WinHttpGetIEProxyConfigForCurrentUser)(&raw)) return;
    config.autoDetect = raw.fAutoDetect;
    config.script.memory.Reset(raw.lpszAutoConfigUrl);
    config.proxy.memory.Reset(raw.lpszProxy);
    config.bypass.memory.Reset(raw.lpszProxyBypass);
}

// A lock that needs no clean-up, held for one scope.
class ScopedLock {
  public:
    explicit ScopedLock(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
    ~ScopedLock() { ReleaseSRWLockExclusive(&lock_); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

  private:
    SRWLOCK& lock_;
};

// Thrown inside the worker once the window has given up on it; nobody reads it.
struct Abandoned {};

// One download, shared by the window's thread, which waits for it with a deadline, and the
// worker thread that makes WinHTTP's blocking calls. Whichever lets go last frees it.
class Transfer {
  public:
    Transfer(std::wstring url, BodyCheck check) : url_(std::move(url)), check_(std::move(check)) {}

    // The worker's whole work; the result is read after the worker has ended.
    void Run() {
        try {
            Download();
        } catch (const Abandoned&) {
            // The window has shown its time-out already: there is no one left to tell.
        } catch (...) {
            failure_ = std::current_exception();
        }
        CloseAll();
    }

    // At the deadline: tells the worker to stop at its next step and closes every handle, which
    // makes a blocking WinHTTP call of the worker return with a failure. The closing is done on a
    // thread of the system's pool: under Wine it can wait for the worker's call in progress, and
    // the window must not.
    void Abandon() {
        auto handles = std::make_unique<std::vector<platform::OwnedInternet>>();
        {
            ScopedLock hold(lock_);
            abandoned_ = true;
            handles->swap(handles_);
        }
        if (QueueUserWorkItem(&CloseHandles, handles.get(), WT_EXECUTEDEFAULT))
            handles.release();  // the pool's thread frees them
        else
            CloseHandles(handles.release());
    }

    // After the worker ended: the body as text, or the download's failure.
    std::wstring Result() const {
        if (failure_) std::rethrow_exception(failure_);
        std::string body = body_;
        if (IsGzip(contentEncoding_)) body = InflateGzip(body);
        if (check_) check_(body);
        return DecodeBody(body, CharsetParameter(contentType_));
    }

  private:
    // Takes over a handle just opened; stops the worker when the window has given up.
    HINTERNET Keep(HINTERNET handle) {
        if (!handle) FailWithLastError();
        platform::OwnedInternet owned(handle);
        ScopedLock hold(lock_);
        if (abandoned_) throw Abandoned{};
        handles_.push_back(std::move(owned));
        return handle;
    }

    // After each blocking call: a call that failed because the window closed its handles
    // reports nothing of its own.
    void Check(BOOL ok) {
        const DWORD error = ok ? 0 : GetLastError();
        {
            ScopedLock hold(lock_);
            if (abandoned_) throw Abandoned{};
        }
        if (!ok) {
            SetLastError(error);
            FailWithLastError();
        }
    }

    void CloseAll() {
        ScopedLock hold(lock_);
        CloseInOrder(handles_);
    }
    // The request first, the session last.
    static void CloseInOrder(std::vector<platform::OwnedInternet>& handles) {
        while (!handles.empty()) handles.pop_back();
    }
    static DWORD WINAPI CloseHandles(void* handles) {
        const std::unique_ptr<std::vector<platform::OwnedInternet>> owned(
            static_cast<std::vector<platform::OwnedInternet>*>(handles));
        CloseInOrder(*owned);
        return 0;
    }

    // A response header as text; empty when the answer has none.
    std::wstring Header(HINTERNET request, DWORD infoLevel) {
        std::wstring value = QueryHeader(request, infoLevel);
        Check(TRUE);
        return value;
    }

    void Download();
    HINTERNET OpenSession(const std::wstring& host, bool secure, std::wstring& proxyName);
    void ReadBody(HINTERNET request);

    const std::wstring url_;
    const BodyCheck check_;  // run on the waiting thread, once the body is whole
    SRWLOCK lock_ = SRWLOCK_INIT;
    std::vector<platform::OwnedInternet> handles_;
    bool abandoned_ = false;
    std::string body_;
    std::wstring contentType_, contentEncoding_;
    std::exception_ptr failure_;
};

// The session, with the proxy that the user's Windows programs use: Windows' own automatic
// choice where it has one (8.1 and later), else the user's Internet Options read here.
// `proxyName` receives the named proxy in use, if known, for the failure text.
HINTERNET Transfer::OpenSession(const std::wstring& host, bool secure, std::wstring& proxyName) {
    // Wine accepts the automatic choice but goes direct whatever the user has set.
    const bool underWine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version");
    if (!underWine) {
        HINTERNET session = WINHTTP(WinHttpOpen)(L"Kalvane", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                                 WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
        if (session) {
            IeProxyConfig config;
            ReadIeProxyConfig(config);
            proxyName = config.proxy.Value();  // for the failure text; Windows may pick another
            return Keep(session);
        }
        if (GetLastError() != ERROR_INVALID_PARAMETER) FailWithLastError();
    }
    HINTERNET session = nullptr;

    IeProxyConfig config;
    ReadIeProxyConfig(config);
    std::wstring proxy = config.proxy.Value();
    std::wstring bypass = config.bypass.Value();
    if (config.autoDetect || config.script.Text()) {
        // A script or detection picks the proxy for this very address; none found means the
        // named proxy, if any, as Windows does.
        session = Keep(WINHTTP(WinHttpOpen)(L"Kalvane", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                            WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        WINHTTP_AUTOPROXY_OPTIONS options{};
        if (config.script.Text()) {
            options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
            options.lpszAutoConfigUrl = config.script.Text();
        }
        if (config.autoDetect) {
            options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
            options.dwAutoDetectFlags =
                WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
        }
        options.fAutoLogonIfChallenged = TRUE;
        WINHTTP_PROXY_INFO found{};
        const std::wstring address = (secure ? L"https://" : L"http://") + host + L"/";
        const BOOL ok = WINHTTP(WinHttpGetProxyForUrl)(session, address.c_str(), &options, &found);
        Check(TRUE);
        GlobalString foundProxy{platform::OwnedGlobalMemory(found.lpszProxy)},
            foundBypass{platform::OwnedGlobalMemory(found.lpszProxyBypass)};
        if (ok) {
            if (found.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || !foundProxy.Text())
                return session;  // the script says: direct
            proxy = foundProxy.Value();
            bypass = foundBypass.Value();
        }
    }
    if (proxy.empty()) {
        if (!session)
            session = Keep(WINHTTP(WinHttpOpen)(L"Kalvane", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                                WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        return session;
    }
    proxyName = proxy;
    // A session per download: the one opened for the script's lookup simply stays unused.
    return Keep(WINHTTP(WinHttpOpen)(L"Kalvane", WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy.c_str(),
                                     bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : bypass.c_str(), 0));
}

bool HasServerCertificate(HINTERNET request) {
    PCCERT_CONTEXT certificate = nullptr;
    DWORD size = sizeof certificate;
    if (!WINHTTP(WinHttpQueryOption)(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate,
                                     &size) ||
        !certificate)
        return false;
    KALVANE_SYSTEM_CALL(L"crypt32.dll", CertFreeCertificateContext)(certificate);
    return true;
}

void Transfer::ReadBody(HINTERNET request) {
    // Asks for what has arrived, never more: a read of a fixed size waits under Wine until all
    // of it is there, so a trickling body would hold the worker far past the deadline.
    std::string chunk;
    for (;;) {
        DWORD available = 0;
        Check(WINHTTP(WinHttpQueryDataAvailable)(request, &available));
        if (available == 0) return;
        if (body_.size() + available > kMaxBodyBytes) throw platform::Failure(TooLargeMessage());
        chunk.resize(available);
        DWORD read = 0;
        Check(WINHTTP(WinHttpReadData)(request, chunk.data(), available, &read));
        if (read == 0) return;
        body_.append(chunk.data(), read);
    }
}

void Transfer::Download() {
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    Check(WINHTTP(WinHttpCrackUrl)(url_.c_str(), 0, 0, &parts));
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

    // A fresh session each time: no cookies or connections carry over from an earlier download.
    std::wstring proxyName;
    HINTERNET session = OpenSession(host, secure, proxyName);
    Check(WINHTTP(WinHttpSetTimeouts)(session, 0, kTimeoutMs, kTimeoutMs, kTimeoutMs));
    // TLS 1.2, and 1.3 where Windows has it; a Windows without 1.3 refuses the pair.
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | kTls13;
    if (!WINHTTP(WinHttpSetOption)(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                                   sizeof protocols)) {
        protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
        Check(WINHTTP(WinHttpSetOption)(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                                        sizeof protocols));
    }

    HINTERNET connection = Keep(WINHTTP(WinHttpConnect)(session, host.c_str(), parts.nPort, 0));
    HINTERNET request = Keep(WINHTTP(WinHttpOpenRequest)(
        connection, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
        secure ? WINHTTP_FLAG_SECURE : 0));
    // On the request: Wine accepts the redirect limit there only (Windows on either handle).
    DWORD redirects = kMaxRedirects;
    Check(WINHTTP(WinHttpSetOption)(request, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS,
                                    &redirects, sizeof redirects));
    // Not checked: where it is unsupported, the receive time-out bounds the response already.
    DWORD responseTimeout = kTimeoutMs;
    const BOOL responseTimeoutSet = WINHTTP(WinHttpSetOption)(
        request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout, sizeof responseTimeout);
    (void)responseTimeoutSet;
    const BOOL answered = WINHTTP(WinHttpSendRequest)(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                                      WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
                          WINHTTP(WinHttpReceiveResponse)(request, nullptr);
    const DWORD error = answered ? 0 : GetLastError();
    Check(TRUE);
    // With a proxy set, a connection that cannot be made or is cut is the proxy's, and so is a
    // secure channel that cannot be set up at all: Wine reports a proxy that refuses the tunnel so.
    if (!proxyName.empty() &&
        (error == ERROR_WINHTTP_CANNOT_CONNECT || error == ERROR_WINHTTP_CONNECTION_ERROR ||
         (secure && error == ERROR_WINHTTP_SECURE_CHANNEL_ERROR)))
        throw platform::Failure(ProxyFailureMessage(proxyName, WinHttpErrorText(error)));
    SetLastError(error);
    Check(answered);

    DWORD status = 0;
    DWORD statusSize = sizeof status;
    Check(WINHTTP(WinHttpQueryHeaders)(
        request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
        WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX));
    // An error page is no directory: it fails here and never reaches the pane or the file.
    if (status < 200 || status > 299) {
        std::wstring message =
            StatusFailureMessage(status, Header(request, WINHTTP_QUERY_STATUS_TEXT));
        // Windows hands on a proxy's refusal of the tunnel as the answer: no server showed a
        // certificate then.
        if (!proxyName.empty() && secure && !HasServerCertificate(request))
            message = ProxyFailureMessage(proxyName, message);
        throw platform::Failure(message);
    }

    ReadBody(request);
    contentEncoding_ = Header(request, WINHTTP_QUERY_CONTENT_ENCODING);
    contentType_ = Header(request, WINHTTP_QUERY_CONTENT_TYPE);
}

DWORD WINAPI RunTransfer(void* parameter) {
    const std::unique_ptr<std::shared_ptr<Transfer>> transfer(
        static_cast<std::shared_ptr<Transfer>*>(parameter));
    (*transfer)->Run();
    return 0;
}

}  // namespace

std::wstring DownloadText(const std::wstring& url, uint32_t deadlineMs, const BodyCheck& check) {
    // The blocking calls run on a worker so that the wait for them has a deadline; the window's
    // thread does nothing else meanwhile, as with a call made on it.
    auto transfer = std::make_shared<Transfer>(url, check);
    auto parameter = std::make_unique<std::shared_ptr<Transfer>>(transfer);
    const platform::OwnedHandle worker(
        CreateThread(nullptr, 0, &RunTransfer, parameter.get(), 0, nullptr));
    if (!worker) throw platform::Failure(WinHttpErrorText(GetLastError()));
    parameter.release();  // the worker owns it now

    if (WaitForSingleObject(worker.Get(), deadlineMs) != WAIT_OBJECT_0) {
        transfer->Abandon();
        throw platform::Failure(WinHttpErrorText(ERROR_WINHTTP_TIMEOUT));
    }
    return transfer->Result();
}

std::wstring DownloadText(const std::wstring& url, const BodyCheck& check) {
    return DownloadText(url, kDeadlineMs, check);
}

}  // namespace directory
