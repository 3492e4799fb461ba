// The charset chosen for a downloaded directory.
#include "directory/Charset.h"

#include <gtest/gtest.h>

using namespace directory;

namespace {

// Checks the two steps that turn a Content-Type header into a decoding: taking out the charset
// parameter, then finding the Windows code page for its name. Each row here gives a header, the
// name expected from it, and whether that name already means UTF-8. A missing or empty charset
// counts as UTF-8.
struct ContentTypeCase {
    const wchar_t* contentType;
    const wchar_t* charset;
    bool utf8;
};

TEST(Charset, ParameterOfContentType) {
    const ContentTypeCase cases[] = {
        {L"", L"", true},
        {L"text/plain", L"", true},
        {L"text/plain; charset=utf-8", L"utf-8", true},
        {L"text/plain; charset=UTF-8", L"UTF-8", true},
        {L"text/plain;charset=\"Utf-8\"", L"Utf-8", true},
        {L"text/plain; charset=latin1", L"latin1", false},
        {L"text/plain; charset=  iso-8859-1  ", L"iso-8859-1", false},
        {L"text/plain; charset=\" windows-1252 \"", L"windows-1252", false},
        {L"text/plain; charset='latin1'", L"latin1", false},
        {L"text/plain; CHARSET=latin1", L"latin1", false},
        {L"text/plain; format=flowed; charset=latin1; delsp=yes", L"latin1", false},
        {L"text/plain; name=\"a;charset=koi8-r\"; charset=latin1", L"latin1", false},
        {L"text/plain; xcharset=latin1", L"", true},
        {L"text/plain; flag; charset=latin1", L"latin1", false},
        {L"text/plain; charset=", L"", true},
        {L"text/plain; charset=utf8", L"utf8", false},  // only "utf-8" itself short-cuts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Content-Type: " << c.contentType);
        const std::wstring charset = CharsetParameter(c.contentType);
        EXPECT_EQ(charset, c.charset);
        // Judges the extracted name, not the header, so a wrong extraction can fail both checks.
        EXPECT_EQ(MeansUtf8(charset), c.utf8);
    }
}

TEST(Charset, CodePageOfName) {
    // 0 means that the name is not known. Case is ignored, and utf8, which the test above does not
    // count as UTF-8, still gets code page 65001 here.
    const std::pair<const wchar_t*, unsigned> cases[] = {
        {L"iso-8859-1", 28591},  {L"LATIN1", 28591},   {L"l1", 28591},    {L"windows-1252", 1252},
        {L"ISO-8859-15", 28605}, {L"us-ascii", 20127}, {L"utf-16", 1200}, {L"UTF-16LE", 1200},
        {L"utf-16be", 1201},     {L"utf8", 65001},     {L"klingon", 0},   {L"", 0},
        {L"latin", 0},
    };
    for (const auto& [name, codePage] : cases)
        EXPECT_EQ(CodePageForCharset(name), codePage) << name;
}

}  // namespace
