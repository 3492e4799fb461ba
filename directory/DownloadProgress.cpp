// The progress line of the download.
#include "directory/DownloadProgress.h"

#include "platform/Wait.h"

namespace directory {

std::wstring SizeText(uint64_t bytes) {
    constexpr uint64_t kilo = 1024, mega = kilo * kilo;
    if (bytes < kilo) return std::to_wstring(bytes) + (bytes < 2 ? L" octet" : L" octets");
    if (bytes < mega) return std::to_wstring(bytes / kilo) + L" Ko";
    // Integer division cuts to whole tenths: 1600000 bytes give 16000000 / 1048576 = 15, shown as
    // "1,5 Mo"; exactly 3 megabytes give 30, shown as "3 Mo".
    const uint64_t tenths = bytes * 10 / mega;
    std::wstring text = std::to_wstring(tenths / 10);
    if (tenths % 10 != 0) text += L"," + std::to_wstring(tenths % 10);
    return text + L" Mo";
}

std::wstring ProgressLine(const DownloadProgress& progress) {
    std::wstring line = L"T\u00e9l\u00e9chargement de la liste\u2026";
    // An announced size is shown even before the first byte: "0 octet sur 48 Ko".
    if (progress.received == 0 && !progress.announced) return line;
    line += L" " + SizeText(progress.received);
    if (progress.announced) line += L" sur " + SizeText(*progress.announced);
    return line;
}

std::optional<std::wstring> ProgressLinePacer::LineDue(const DownloadProgress& progress,
                                                       uint32_t now) {
    // A line held back here is not stored; a later call builds a new one from the progress of that
    // moment.
    if (shown_ && platform::TickElapsed(shownAt_, now) < kProgressPeriodMs) return std::nullopt;
    std::wstring line = ProgressLine(progress);
    // Leaves shownAt_ as it was, so the next different line is due at once, not a full period
    // later.
    if (shown_ && line == line_) return std::nullopt;
    shown_ = true;
    shownAt_ = now;
    line_ = line;
    return line;
}

}  // namespace directory
