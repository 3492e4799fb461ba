// Body to text, after the transfer: WinHTTP under Wine (and before Windows 8.1) neither inflates
// nor decodes, so both are done here.
#include "directory/BodyText.h"

#include <windows.h>

#include <utility>

#include "directory/Charset.h"
#include "directory/CodePageText.h"
#include "directory/DirectoryFile.h"
#include "directory/DownloadLimits.h"
#include "directory/Gzip.h"
#include "directory/TextCodec.h"
#include "platform/AsciiText.h"
#include "platform/Failure.h"

namespace directory {

bool IsGzip(std::wstring encoding) {
    encoding = platform::AsciiLowered(std::move(encoding));
    const size_t first = encoding.find_first_not_of(L" \t");
    const size_t last = encoding.find_last_not_of(L" \t");
    if (first == std::wstring::npos) return false;
    encoding = encoding.substr(first, last - first + 1);
    return encoding == L"gzip" || encoding == L"x-gzip";
}

std::wstring DecodeBody(const std::string& bytes, const std::wstring& charset) {
    // A body that is not UTF-8 cannot be read as UTF-8 without losing characters, whatever the
    // header says: it is an older directory file, read as the file on disk is. Its byte-order
    // mark stays the text's first character.
    if (MeansUtf8(charset)) return DecodeUnlabelledText(bytes, DecodeAnsi, ByteOrderMark::Kept);
    const UINT codePage = CodePageForCharset(charset);
    // "utf-16" and its variants follow a byte-order mark, which stays in the text.
    if (codePage == 1200 || codePage == 1201) {
        const auto named = codePage == 1201 ? ByteOrder::BigEndian : ByteOrder::LittleEndian;
        return DecodeUtf16(bytes, Utf16Order(bytes, named));
    }
    if (codePage == 0 || !IsValidCodePage(codePage))
        throw platform::Failure(InvalidCharsetMessage());
    // Invalid sequences show as the code page's default character rather than failing: the user
    // sees the text before saving. A code page that Windows cannot convert with is no charset.
    std::optional<std::wstring> text = DecodeCodePage(bytes, codePage);
    if (!text) throw platform::Failure(InvalidCharsetMessage());
    return std::move(*text);
}

std::wstring BodyText(std::string body, const std::wstring& contentEncoding,
                      const std::wstring& contentType, const BodyCheck& check) {
    if (IsGzip(contentEncoding)) body = InflateGzip(body);
    if (check) check(body);
    return DecodeBody(body, CharsetParameter(contentType));
}

}  // namespace directory
