// The directory file read from any bytes: strict UTF-8 re-encodes to the very bytes it came
// from, and the technician section gives every listed name, once, with the value that a lookup
// of that name finds.
#include <cstdlib>
#include <string_view>

#include "directory/Blanks.h"
#include "directory/DirectoryReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const auto utf8 = directory::DecodeUtf8(bytes);
    if (utf8.has_value() != (directory::Utf8ValidPrefix(bytes) == size)) std::abort();
    // No overlong form, surrogate or value above U+10FFFF gets through: each would re-encode
    // differently (shorter, or as U+FFFD).
    if (utf8 && directory::EncodeUtf8(*utf8) != bytes) std::abort();

    const std::wstring text = directory::DecodeDirectoryText(bytes, directory::DecodeWindows1252);
    const size_t lineCount = directory::SplitLines(text).size();
    const auto keys = directory::ReadIniSection(text, L"techniciens");
    int previousLine = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        const directory::IniKey& key = keys[i];
        if (key.line <= previousLine || key.line > static_cast<int>(lineCount)) std::abort();
        previousLine = key.line;
        if (!key.name.empty() &&
            (directory::IsBlank(key.name.front()) || directory::IsBlank(key.name.back())))
            std::abort();
        if (key.name.find_first_of(L"\r\n") != std::wstring::npos ||
            key.name.find(L'\0') != std::wstring::npos)
            std::abort();
        for (size_t k = 0; k < i; ++k)
            if (directory::EqualNames(keys[k].name, key.name)) std::abort();
        const auto value = directory::FindIniValue(keys, key.name);
        if (!value || *value != key.value) std::abort();
    }
    return 0;
}
