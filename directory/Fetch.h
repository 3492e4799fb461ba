// The directory download over WinHTTP: one GET, made on a worker thread that the window's thread
// waits for with its messages flowing, the whole body turned into text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "directory/BodyText.h"          // BodyCheck, and how the body becomes text
#include "directory/DownloadProgress.h"  // DownloadProgress
#include "platform/Handles.h"

namespace directory {

class Transfer;

// One download of `url` with a session of its own, started at construction. The body becomes
// text as BodyText makes it: gzip inflated, `check`ed, decoded by the Content-Type charset, a
// byte-order mark kept as the first character. Redirects are followed up to kMaxRedirects; the
// certificate is checked by Windows' rules; the proxy is the user's (OpenProxiedSession).
class TextDownload {
  public:
    TextDownload(const std::wstring& url, BodyCheck check = {});
    // A download still running is abandoned: its handles are closed, its worker left to end.
    ~TextDownload();
    TextDownload(const TextDownload&) = delete;
    TextDownload& operator=(const TextDownload&) = delete;

    // How far it has got; any thread may ask.
    DownloadProgress Progress() const;

    // Stops the download at once: its request and session are closed (the worker's blocking
    // call returns), and Wait returns nothing. For the window's thread, from a handler that runs
    // inside Wait.
    void Cancel();

    // Waits, the window's messages flowing (WaitForObjectPumpingMessages), until the answer has
    // arrived whole, Cancel was called, or `deadlineMs` have passed; `onProgress` is called on
    // this thread at least every few tens of milliseconds meanwhile. Returns the text, or nothing
    // once cancelled (also when the window's message loop ended meanwhile). Throws Failure with
    // the user-facing message on any network, proxy, TLS or certificate failure, a status other
    // than 2xx, an unknown charset, or the deadline (as a time-out), and passes on what the check
    // throws.
    std::optional<std::wstring> Wait(
        uint32_t deadlineMs, const std::function<void(const DownloadProgress&)>& onProgress = {});

  private:
    std::shared_ptr<Transfer> transfer_;  // shared with the worker: whichever lets go last frees it
    platform::OwnedHandle worker_;
    const BodyCheck check_;  // run on the waiting thread, once the body is whole
    bool cancelled_ = false;
    bool finished_ = false;
};

// A whole download that nobody cancels, waited for as TextDownload::Wait waits.
std::wstring DownloadText(const std::wstring& url, uint32_t deadlineMs,
                          const BodyCheck& check = {});
// The same with the program's deadline: kDownloadDeadlineMs (a test build may set a shorter one).
std::wstring DownloadText(const std::wstring& url, const BodyCheck& check = {});

// The program's deadline of one download (see DownloadText).
uint32_t DownloadDeadlineMs();

}  // namespace directory
