// The text that the default error box shows for each kind of failure that escapes a handler.
#include <gtest/gtest.h>
#include <windows.h>

#include <new>
#include <stdexcept>

#include "platform/Failure.h"
#include "ui/Guard.h"

namespace {

TEST(FailureMessage, OursAsWrittenTheLibrarysDecodedAsUtf8) {
    EXPECT_EQ(
        ui::FailureMessageOf(platform::Failure(L"Le chemin sp\u00e9cifi\u00e9 est trop long")),
        L"Le chemin sp\u00e9cifi\u00e9 est trop long");
    EXPECT_EQ(ui::FailureMessageOf(std::bad_alloc()), L"M\u00e9moire insuffisante");

    struct Case {
        const char* what;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {"vector::reserve", L"vector::reserve"},
        {"Acc\xc3\xa8s refus\xc3\xa9", L"Acc\u00e8s refus\u00e9"},
        {"\xe2\x82\xac \xf0\x9f\x93\x9e", L"\u20ac \U0001F4DE"},  // three and four bytes
        {"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::FailureMessageOf(std::runtime_error(c.what)), c.shown) << c.what;
}

TEST(FailureMessage, BytesThatAreNotUtf8StillGiveTheRestOfTheText) {
    // A Latin-1 "é" is no UTF-8: it becomes a replacement character, the text around it stays.
    const std::wstring shown = ui::FailureMessageOf(std::runtime_error("caf\xe9 ferm\xe9"));
    EXPECT_EQ(shown.substr(0, 3), L"caf");
    EXPECT_NE(shown.find(L" ferm"), std::wstring::npos);
}

}  // namespace
