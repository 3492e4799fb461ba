// The transfer of the directory download: a WinHTTP session per download, made on a worker
// thread so that the whole download has a deadline and the window's thread can wait for it with
// its messages flowing, and give up on it (deadline, cancel) without waiting for WinHTTP.
#include "directory/Fetch.h"

#include <atomic>
#include <exception>
#include <vector>

#include "directory/DownloadError.h"
#include "directory/DownloadLimits.h"
#include "directory/ProxyDiscovery.h"
#include "directory/WinHttpCalls.h"
// wincrypt.h needs the types of windows.h first.
#include <wincrypt.h>

#include "platform/Failure.h"
#include "platform/Handles.h"
#include "platform/Wait.h"

namespace directory {

namespace {

constexpr DWORD kTimeoutMs = 60000;
// WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3, missing from older mingw headers.
constexpr DWORD kTls13 = 0x00002000;
// How often the waiting thread looks at the progress and the cancel request between messages.
constexpr uint32_t kPollMs = 50;

#ifdef KALVANE_TEST_DOWNLOAD_DEADLINE_MS
// The test build waits less, so that its tests of the deadline stay short.
constexpr uint32_t kDeadlineMs = KALVANE_TEST_DOWNLOAD_DEADLINE_MS;
#else
constexpr uint32_t kDeadlineMs = kDownloadDeadlineMs;
#endif

// A response header as text; empty when the answer has none.
std::wstring QueryHeader(HINTERNET request, DWORD infoLevel) {
    DWORD bytes = 0;
    WINHTTP(WinHttpQueryHeaders)
    (request, infoLevel, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &bytes,
     WINHTTP_NO_HEADER_INDEX);
    const DWORD error = GetLastError();
    if (error == ERROR_WINHTTP_HEADER_NOT_FOUND) return L"";
    if (error != ERROR_INSUFFICIENT_BUFFER) throw platform::Failure(DownloadErrorText(error));
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    ThrowIfFailed(WINHTTP(WinHttpQueryHeaders)(request, infoLevel, WINHTTP_HEADER_NAME_BY_INDEX,
                                               value.data(), &bytes, WINHTTP_NO_HEADER_INDEX));
    value.resize(bytes / sizeof(wchar_t));
    return value;
}

// The Content-Length the server announced, if any.
std::optional<uint64_t> AnnouncedLength(HINTERNET request) {
    DWORD length = 0;
    DWORD size = sizeof length;
    if (!WINHTTP(WinHttpQueryHeaders)(
            request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
            WINHTTP_HEADER_NAME_BY_INDEX, &length, &size, WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    return length;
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

}  // namespace

// One download, shared by the window's thread, which waits for it, and the worker thread that
// makes WinHTTP's blocking calls. Whichever lets go last frees it.
class Transfer : public SessionOwner {
  public:
    explicit Transfer(std::wstring url) : url_(std::move(url)) {}

    // The worker's whole work; the result is read after the worker has ended.
    void Run() {
        try {
            Download();
        } catch (const Abandoned&) {
            // The window has shown its time-out or cancel already: there is no one left to tell.
        } catch (...) {
            failure_ = std::current_exception();
        }
        CloseAll();
    }

    // At the deadline or on cancel: tells the worker to stop at its next step and closes every
    // handle, which makes a blocking WinHTTP call of the worker return with a failure. The
    // closing is done on a thread of the system's pool: under Wine it can wait for the worker's
    // call in progress, and the window must not.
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

    DownloadProgress Progress() const {
        const int64_t announced = announced_.load();
        return {received_.load(),
                announced < 0 ? std::nullopt : std::optional<uint64_t>(uint64_t(announced))};
    }

    // After the worker ended: the body as text, or the download's failure.
    std::wstring Result(const BodyCheck& check) const {
        if (failure_) std::rethrow_exception(failure_);
        return BodyText(body_, contentEncoding_, contentType_, check);
    }

    HINTERNET Keep(HINTERNET handle) override {
        if (!handle) ThrowLastDownloadError();
        platform::OwnedInternet owned(handle);
        ScopedLock hold(lock_);
        if (abandoned_) throw Abandoned{};
        handles_.push_back(std::move(owned));
        return handle;
    }

    // A call that returned after the window gave up reports nothing of its own.
    void StopIfAbandoned() override {
        ScopedLock hold(lock_);
        if (abandoned_) throw Abandoned{};
    }

  private:
    // After each blocking call: stops when abandoned (its failure is then the closing's), else
    // fails with the call's own error.
    void CallReturned(BOOL ok) {
        const DWORD error = ok ? 0 : GetLastError();
        StopIfAbandoned();
        if (!ok) {
            SetLastError(error);
            ThrowLastDownloadError();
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
        StopIfAbandoned();
        return value;
    }

    void Download();
    void ReadBody(HINTERNET request);

    const std::wstring url_;
    SRWLOCK lock_ = SRWLOCK_INIT;
    std::vector<platform::OwnedInternet> handles_;
    bool abandoned_ = false;
    std::string body_;
    std::atomic<uint64_t> received_{0};   // body_.size(), for the waiting thread
    std::atomic<int64_t> announced_{-1};  // the Content-Length; -1: none announced
    std::wstring contentType_, contentEncoding_;
    std::exception_ptr failure_;
};

void Transfer::ReadBody(HINTERNET request) {
    // Asks for what has arrived, never more: a read of a fixed size waits under Wine until all
    // of it is there, so a trickling body would hold the worker far past the deadline.
    std::string chunk;
    for (;;) {
        DWORD available = 0;
        CallReturned(WINHTTP(WinHttpQueryDataAvailable)(request, &available));
        if (available == 0) return;
        if (body_.size() + available > kMaxBodyBytes) throw platform::Failure(TooLargeMessage());
        chunk.resize(available);
        DWORD read = 0;
        CallReturned(WINHTTP(WinHttpReadData)(request, chunk.data(), available, &read));
        if (read == 0) return;
        body_.append(chunk.data(), read);
        received_ = body_.size();
    }
}

void Transfer::Download() {
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    CallReturned(WINHTTP(WinHttpCrackUrl)(url_.c_str(), 0, 0, &parts));
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

    // A fresh session each time: no cookies or connections carry over from an earlier download.
    const ProxiedSession session = OpenProxiedSession(host, secure, *this);
    const std::wstring& proxyName = session.proxyName;
    CallReturned(
        WINHTTP(WinHttpSetTimeouts)(session.handle, 0, kTimeoutMs, kTimeoutMs, kTimeoutMs));
    // TLS 1.2, and 1.3 where Windows has it; a Windows without 1.3 refuses the pair.
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | kTls13;
    if (!WINHTTP(WinHttpSetOption)(session.handle, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                                   sizeof protocols)) {
        protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
        CallReturned(WINHTTP(WinHttpSetOption)(session.handle, WINHTTP_OPTION_SECURE_PROTOCOLS,
                                               &protocols, sizeof protocols));
    }

    HINTERNET connection =
        Keep(WINHTTP(WinHttpConnect)(session.handle, host.c_str(), parts.nPort, 0));
    HINTERNET request = Keep(WINHTTP(WinHttpOpenRequest)(
        connection, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
        secure ? WINHTTP_FLAG_SECURE : 0));
    // On the request: Wine accepts the redirect limit there only (Windows on either handle).
    DWORD redirects = kMaxRedirects;
    CallReturned(WINHTTP(WinHttpSetOption)(request, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS,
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
    StopIfAbandoned();
    // With a proxy set, a connection that cannot be made or is cut is the proxy's, and so is a
    // secure channel that cannot be set up at all: Wine reports a proxy that refuses the tunnel so.
    if (!proxyName.empty() &&
        (error == ERROR_WINHTTP_CANNOT_CONNECT || error == ERROR_WINHTTP_CONNECTION_ERROR ||
         (secure && error == ERROR_WINHTTP_SECURE_CHANNEL_ERROR)))
        throw platform::Failure(ProxyFailureMessage(proxyName, DownloadErrorText(error)));
    SetLastError(error);
    CallReturned(answered);

    DWORD status = 0;
    DWORD statusSize = sizeof status;
    CallReturned(WINHTTP(WinHttpQueryHeaders)(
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

    if (const std::optional<uint64_t> length = AnnouncedLength(request))
        announced_ = static_cast<int64_t>(*length);
    ReadBody(request);
    contentEncoding_ = Header(request, WINHTTP_QUERY_CONTENT_ENCODING);
    contentType_ = Header(request, WINHTTP_QUERY_CONTENT_TYPE);
}

namespace {

DWORD WINAPI RunTransfer(void* parameter) {
    const std::unique_ptr<std::shared_ptr<Transfer>> transfer(
        static_cast<std::shared_ptr<Transfer>*>(parameter));
    (*transfer)->Run();
    return 0;
}

}  // namespace

TextDownload::TextDownload(const std::wstring& url, BodyCheck check)
    : transfer_(std::make_shared<Transfer>(url)), check_(std::move(check)) {
    auto parameter = std::make_unique<std::shared_ptr<Transfer>>(transfer_);
    worker_.Reset(CreateThread(nullptr, 0, &RunTransfer, parameter.get(), 0, nullptr));
    // The thread's failure to start is the system's: its text says why.
    if (!worker_) throw platform::Failure(DownloadErrorText(GetLastError()));
    parameter.release();  // the worker owns it now
}

TextDownload::~TextDownload() {
    if (!finished_ && !cancelled_) transfer_->Abandon();
}

DownloadProgress TextDownload::Progress() const { return transfer_->Progress(); }

void TextDownload::Cancel() {
    if (finished_ || cancelled_) return;
    cancelled_ = true;
    transfer_->Abandon();
}

std::optional<std::wstring> TextDownload::Wait(
    uint32_t deadlineMs, const std::function<void(const DownloadProgress&)>& onProgress) {
    const platform::ObjectWaitEnd end =
        platform::WaitForObjectPumpingMessages(worker_.Get(), deadlineMs, kPollMs, [&] {
            if (cancelled_) return false;
            if (onProgress) onProgress(transfer_->Progress());
            return true;
        });
    switch (end) {
        case platform::ObjectWaitEnd::Signalled:
            finished_ = true;
            return transfer_->Result(check_);
        case platform::ObjectWaitEnd::TimedOut:
            Cancel();
            throw platform::Failure(DownloadErrorText(ERROR_WINHTTP_TIMEOUT));
        case platform::ObjectWaitEnd::Stopped:
        case platform::ObjectWaitEnd::Quit:
            break;
    }
    Cancel();
    return std::nullopt;
}

std::wstring DownloadText(const std::wstring& url, uint32_t deadlineMs, const BodyCheck& check) {
    TextDownload download(url, check);
    std::optional<std::wstring> text = download.Wait(deadlineMs);
    // Nothing cancels it: only the end of the message loop stops the wait early, and then nobody
    // is left to read the answer.
    if (!text) throw platform::Failure(DownloadErrorText(ERROR_WINHTTP_OPERATION_CANCELLED));
    return std::move(*text);
}

std::wstring DownloadText(const std::wstring& url, const BodyCheck& check) {
    return DownloadText(url, kDeadlineMs, check);
}

uint32_t DownloadDeadlineMs() { return kDeadlineMs; }

}  // namespace directory
