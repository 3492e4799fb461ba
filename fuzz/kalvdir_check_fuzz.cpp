// kalvdir check of any file: one output line per technician that Kalvane's reader lists, each
// ending in "ok" or "REFUSED", valid UTF-8 throughout, and an exit status of 0 exactly when
// there are technicians and every one is accepted.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "directory/DirectoryReader.h"
#include "fuzz/KalvdirKeys.h"
#include "tools/kalvdir/DirectoryTool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const kalvdir::Keys keys = fuzz::ConsumeKeys(input);
    const std::string file = input.ConsumeRemainingBytesAsString();

    std::ostringstream out;
    std::ostringstream notes;
    const int status = kalvdir::CheckDirectory(file, "kalvane.ini", keys, out, notes);
    const auto technicians = directory::ReadIniSection(
        directory::DecodeDirectoryText(file, directory::DecodeWindows1252), L"techniciens");

    const std::string listing = out.str();
    if (!directory::DecodeUtf8(listing) || !directory::DecodeUtf8(notes.str())) std::abort();
    size_t lines = 0;
    size_t refused = 0;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line); ++lines) {
        const bool ok = line.size() >= 3 && line.compare(line.size() - 3, 3, "\tok") == 0;
        const bool no = line.size() >= 8 && line.compare(line.size() - 8, 8, "\tREFUSED") == 0;
        if (ok == no) std::abort();
        if (no) ++refused;
        if (line.empty() || line[0] < '1' || line[0] > '9') std::abort();  // its line number
    }
    if (lines != technicians.size()) std::abort();
    if ((status == 0) != (lines > 0 && refused == 0)) std::abort();
    if (status != 0 && status != 1) std::abort();
    return 0;
}
