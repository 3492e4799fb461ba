// The charset of a downloaded body's Content-Type header: any header value gives a trimmed name
// (or none), and the names that mean UTF-8 map to the UTF-8 code page.
#include <cstdlib>

#include "directory/Blanks.h"
#include "directory/Charset.h"
#include "fuzz/FuzzText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring contentType = fuzz::AnyText(data, size);
    const std::wstring charset = directory::CharsetParameter(contentType);
    if (!charset.empty() &&
        (directory::IsBlank(charset.front()) || directory::IsBlank(charset.back())))
        std::abort();
    if (charset.size() > contentType.size()) std::abort();

    const unsigned codePage = directory::CodePageForCharset(charset);
    if (directory::MeansUtf8(charset) && !charset.empty() && codePage != 65001) std::abort();
    // The header value taken whole as a name (a server that sends only a charset).
    if (directory::MeansUtf8(contentType) && !contentType.empty() &&
        directory::CodePageForCharset(contentType) != 65001)
        std::abort();
    return 0;
}
