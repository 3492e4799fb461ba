// What the log pane says while the directory downloads: one line, renewed in place as bytes
// arrive, with the size when the server announced it. Pure C++, no Windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace directory {

// How far a download has got.
struct DownloadProgress {
    uint64_t received = 0;                // bytes of the body so far, as sent (compressed or not)
    std::optional<uint64_t> announced{};  // the Content-Length, when the server sent one
};

// The pane's line once the user has stopped the download.
inline constexpr wchar_t kDownloadCancelledLine[] = L"T\u00e9l\u00e9chargement annul\u00e9.";

// The progress line is renewed at most this often.
inline constexpr uint32_t kProgressPeriodMs = 250;

// A size as the pane shows it: "512 octets" (French: "0 octet", "1 octet"), whole kilobytes
// below a megabyte ("12 Ko"), then megabytes with one decimal after a comma ("1,5 Mo", "3 Mo").
// Rounded down, so a size is never shown reached before it is.
std::wstring SizeText(uint64_t bytes);

// "Téléchargement de la liste… 12 Ko", with " sur 48 Ko" when a size was announced; the words
// alone while nothing has arrived and no size is known.
std::wstring ProgressLine(const DownloadProgress& progress);

// Decides when the pane shows a new progress line: the first at once, then a different one once
// kProgressPeriodMs have passed since the last one shown. Times are tick readings (TickElapsed).
class ProgressLinePacer {
  public:
    // The line to show now, or nothing.
    std::optional<std::wstring> LineDue(const DownloadProgress& progress, uint32_t now);

  private:
    bool shown_ = false;
    uint32_t shownAt_ = 0;
    std::wstring line_;
};

}  // namespace directory
