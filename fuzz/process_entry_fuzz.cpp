// Process entries: whatever file name the snapshot reports (read from its fixed 260-character
// field, with or without a NUL), the entry is the name, "-", and the id in parentheses at its
// end, and it matches "vnc" exactly when the name does.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <vector>

#include "fuzz/FuzzText.h"
#include "watchdog/ProcessEntry.h"

namespace {

bool NameHasVnc(const std::wstring& name) {
    for (size_t i = 0; i + 3 <= name.size(); ++i) {
        const auto lower = [&](size_t k) {
            const wchar_t c = name[i + k];
            return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
        };
        if (lower(0) == L'v' && lower(1) == L'n' && lower(2) == L'c') return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const uint32_t pid = input.ConsumeIntegral<uint32_t>();
    const std::vector<uint8_t> rest = input.ConsumeRemainingBytes<uint8_t>();
    const std::wstring text = fuzz::AnyText(rest.data(), rest.size());

    // The snapshot's field holds exactly 260 characters; AddressSanitizer sees any read past it.
    std::vector<wchar_t> field(text.begin(), text.begin() + std::min<size_t>(text.size(), 260));
    if (field.size() < 260) field.push_back(L'\0');  // a full field need not end in a NUL
    const std::wstring entry = watchdog::MakeProcessEntry(field.data(), pid);

    std::wstring name;
    for (size_t i = 0; i < field.size() && field[i] != L'\0'; ++i) name += field[i];
    if (entry.rfind(name + L"-", 0) != 0) std::abort();
    const std::wstring idPart = L"(" + std::to_wstring(pid) + L")";
    if (entry.size() < idPart.size() ||
        entry.compare(entry.size() - idPart.size(), idPart.size(), idPart) != 0)
        std::abort();
    if (watchdog::IsVncEntry(entry) != NameHasVnc(name)) std::abort();
    return 0;
}
