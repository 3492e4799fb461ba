// kalvdir make from any input: it refuses the input with the line that holds the fault, or
// writes a UTF-8 directory file in which Kalvane's reader lists every name that was written,
// with the scrambled address written for it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "directory/Crypt32.h"
#include "directory/DirectoryReader.h"
#include "fuzz/KalvdirKeys.h"
#include "platform/Failure.h"
#include "tools/kalvdir/DirectoryTool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const kalvdir::Keys keys = fuzz::ConsumeKeys(input);
    const std::string lines = input.ConsumeRemainingBytesAsString();

    std::string made;
    try {
        made = kalvdir::MakeDirectory(lines, "in.txt", keys);
    } catch (const kalvdir::InputError& error) {
        const std::string message = error.what();
        if (message.rfind("in.txt:", 0) != 0 || message.size() < 9 || message[7] < '1' ||
            message[7] > '9')
            std::abort();
        return 0;
    }

    if (!directory::DecodeUtf8(made)) std::abort();
    const std::string header = "[techniciens]\r\n";
    if (made.rfind(header, 0) != 0) std::abort();
    // The written lines, split as make writes them: name "=" scrambled address CR LF.
    std::vector<std::pair<std::wstring, std::wstring>> written;
    for (size_t pos = header.size(); pos < made.size();) {
        const size_t end = made.find("\r\n", pos);
        if (end == std::string::npos) std::abort();
        const std::wstring line =
            *directory::DecodeUtf8(std::string_view(made).substr(pos, end - pos));
        const size_t equals = line.rfind(L'=');
        if (equals == std::wstring::npos) std::abort();
        written.emplace_back(line.substr(0, equals), line.substr(equals + 1));
        pos = end + 2;
    }

    const auto listed = directory::ReadIniSection(*directory::DecodeUtf8(made), L"techniciens");
    for (const auto& [name, scrambled] : written) {
        const auto value = directory::FindIniValue(listed, name);
        if (!value) std::abort();  // written, but not a technician for Kalvane
        // A second line of the same name is shadowed by the first, as in Kalvane.
        for (const auto& [firstName, firstScrambled] : written) {
            if (directory::EqualNames(firstName, name)) {
                if (*value != firstScrambled) std::abort();
                break;
            }
        }
        try {
            directory::DecryptBytes(scrambled, keys.start, keys.multiplier, keys.addend);
        } catch (const platform::Failure&) {
            std::abort();
        }
    }
    return 0;
}
