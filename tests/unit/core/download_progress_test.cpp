// The log pane's line while the directory downloads: sizes and their units, with and without an
// announced size, and how often the line is renewed.
#include <gtest/gtest.h>

#include "directory/DownloadProgress.h"

using namespace directory;

namespace {

const std::wstring kWords = L"T\u00e9l\u00e9chargement de la liste\u2026";

TEST(DownloadProgress, LineShowsTheBytesAndTheAnnouncedSize) {
    const struct Case {
        DownloadProgress progress;
        std::wstring line;
    } cases[] = {
        {{0, std::nullopt}, kWords},  // nothing yet: the words alone
        {{0, 49152}, kWords + L" 0 octet sur 48 Ko"},
        {{1, std::nullopt}, kWords + L" 1 octet"},
        {{1023, std::nullopt}, kWords + L" 1023 octets"},
        {{1024, std::nullopt}, kWords + L" 1 Ko"},
        {{12 * 1024 + 1023, 49152}, kWords + L" 12 Ko sur 48 Ko"},  // rounded down
        {{49152, 49152}, kWords + L" 48 Ko sur 48 Ko"},
        {{1024 * 1024 - 1, std::nullopt}, kWords + L" 1023 Ko"},
        {{1024 * 1024, std::nullopt}, kWords + L" 1 Mo"},
        {{1536 * 1024, 3 * 1024 * 1024}, kWords + L" 1,5 Mo sur 3 Mo"},
        {{64ull * 1024 * 1024, std::nullopt}, kWords + L" 64 Mo"},
        {{600, 5 * 1024 * 1024 + 1}, kWords + L" 600 octets sur 5 Mo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.progress.received << " of " << c.progress.announced.value_or(0));
        EXPECT_EQ(ProgressLine(c.progress), c.line);
    }
}

TEST(DownloadProgress, LineIsRenewedAtMostEveryPeriodAndOnlyWhenItChanges) {
    ProgressLinePacer pacer;
    const uint32_t start = 0xFFFFFF00u;  // the tick counter wraps during this test
    const struct Step {
        uint32_t after;  // ms since start
        uint64_t received;
        bool shown;
    } steps[] = {
        {0, 0, true},        // the first line at once
        {10, 4096, false},   // changed, but too soon
        {249, 4096, false},  // still too soon
        {250, 4096, true},   // the period has passed
        {600, 4100, false},  // long after, but the line is unchanged (4 Ko)
        {601, 6000, true},   // changed (5 Ko), the period long passed
        {700, 9000, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.after);
        const auto line = pacer.LineDue({step.received, std::nullopt}, start + step.after);
        EXPECT_EQ(line.has_value(), step.shown);
        if (line) {
            EXPECT_EQ(*line, ProgressLine({step.received, std::nullopt}));
        }
    }
}

}  // namespace
