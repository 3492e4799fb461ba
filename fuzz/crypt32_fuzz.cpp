// Address scrambling: any bytes scrambled with any keys decrypt back to themselves, and any
// scrambled text either decrypts to one byte per digit pair or fails with the conversion error.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cwctype>

#include "directory/Crypt32.h"
#include "fuzz/FuzzText.h"
#include "platform/Failure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // Keys come from the end of the input, so a seed can be plain text.
    const uint32_t start = input.ConsumeIntegral<uint16_t>();
    const uint32_t multiplier = input.ConsumeIntegral<uint16_t>();
    const uint32_t addend = input.ConsumeIntegral<uint16_t>();
    const std::vector<uint8_t> bytes = input.ConsumeRemainingBytes<uint8_t>();

    // The plain bytes round trip, and the scrambled form is upper-case hex, two digits a byte.
    const std::wstring scrambled = directory::EncryptBytes(bytes, start, multiplier, addend);
    if (scrambled.size() != 2 * bytes.size()) std::abort();
    for (wchar_t c : scrambled)
        if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'))) std::abort();
    if (directory::DecryptBytes(scrambled, start, multiplier, addend) != bytes) std::abort();

    // The same bytes read as scrambled text: a failure names the first pair that is not hex;
    // a success scrambles back to the text's pairs, in upper case.
    const std::wstring text = fuzz::Latin1(bytes.data(), bytes.size());
    try {
        const auto plain = directory::DecryptBytes(text, start, multiplier, addend);
        if (plain.size() != text.size() / 2) std::abort();
        std::wstring upper = text.substr(0, 2 * plain.size());
        for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
        if (directory::EncryptBytes(plain, start, multiplier, addend) != upper) std::abort();
    } catch (const platform::Failure& failure) {
        if (failure.Message().rfind(L"'$", 0) != 0) std::abort();
    }
    return 0;
}
