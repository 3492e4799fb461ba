// The directory download: body decoding and inflating on their own, then DownloadText over
// real HTTPS against tests/https/server.py (run by tests/https/run_fetch_tests.sh, which sets
// KALVANE_TEST_HTTPS_URL, KALVANE_TEST_UNTRUSTED_URL and KALVANE_TEST_SCENARIO).
#include "directory/Fetch.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winhttp.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "directory/BodyText.h"
#include "directory/DownloadError.h"
#include "directory/DownloadLimits.h"
#include "directory/Gzip.h"
#include "platform/Failure.h"
#include "tests/https/ServerAnswer.h"
#include "tests/unit/FailureOf.h"

using namespace directory;

namespace {

std::string Gzip(const std::string& data) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST(FetchDecode, BodyByCharset) {
    const struct {
        std::string bytes;
        const wchar_t* charset;
        std::wstring text;
    } cases[] = {
        {"J\xc3\xa9r\xc3\xb4me\r\n", L"", L"J\u00e9r\u00f4me\r\n"},
        {"\xef\xbb\xbf[techniciens]", L"utf-8", L"\uFEFF[techniciens]"},  // the mark stays
        {"J\xe9r\xf4me", L"latin1", L"J\u00e9r\u00f4me"},
        // Not UTF-8, whatever the header says: an older file, in the ANSI code page (1252).
        {"J\xe9r\xf4me \x80", L"", L"J\u00e9r\u00f4me \u20ac"},
        {"J\xe9r\xf4me", L"UTF-8", L"J\u00e9r\u00f4me"},
        {"\xef\xbb\xbfJ\xe9r\xf4me", L"utf-8", L"\uFEFFJ\u00e9r\u00f4me"},
        {"\x80", L"windows-1252", L"\u20ac"},
        {"\xa4", L"ISO-8859-15", L"\u20ac"},
        {std::string("\xff\xfe"
                     "A\0\xe9\0",
                     6),
         L"utf-16", L"\uFEFFA\u00e9"},
        {std::string("\xfe\xff\0A\0\xe9", 6), L"utf-16", L"\uFEFFA\u00e9"},
        {std::string("\0A\0\xe9", 4), L"utf-16be", L"A\u00e9"},
        {std::string("A\0\xe9", 3), L"utf-16le", L"A\uFFFD"},  // a cut-off last unit
        // A UTF-16 body without a charset is read as the directory file is, by its mark.
        {std::string("\xff\xfe"
                     "A\0\xe9\0",
                     6),
         L"", L"\uFEFFA\u00e9"},
        // The mark decides the order, whichever order the name gives; a lone surrogate shows.
        {std::string("\xff\xfe"
                     "A\0\x3d\xd8",
                     6),
         L"utf-16be", L"\uFEFFA\uFFFD"},
        {"", L"latin1", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "charset " << c.charset);
        EXPECT_EQ(DecodeBody(c.bytes, c.charset), c.text);
    }
    EXPECT_EQ(FailureOf([] { DecodeBody("abc", L"x-klingon"); }), InvalidCharsetMessage());
}

TEST(FetchDecode, InflatesGzip) {
    std::string large;
    for (int i = 0; i < 20000; ++i) large += "Technicien " + std::to_string(i) + "=41424344\r\n";
    EXPECT_EQ(InflateGzip(Gzip(large)), large);
    EXPECT_EQ(InflateGzip(Gzip("one ") + Gzip("two")), "one two");  // members are joined
    EXPECT_EQ(InflateGzip(""), "");

    const std::string gz = Gzip(large);
    const std::wstring damaged = FailureOf([&] { InflateGzip(gz.substr(0, gz.size() / 2)); });
    EXPECT_NE(damaged, L"(no failure)");
    EXPECT_NE(FailureOf([] { InflateGzip("not gzip at all"); }), L"(no failure)");
}

TEST(FetchDecode, InflatesOneMemberInOnePass) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "ligne " + std::to_string(i) + "\r\n";
    const std::string gz = Gzip(text);
    EXPECT_EQ(InflateGzipMember(gz, text.size()), text);
    EXPECT_EQ(InflateGzipMember(Gzip(""), 0), "");

    // What the trailer records is what the member must give, within the bound.
    std::string shorter = gz;
    shorter[shorter.size() - 4] = static_cast<char>(shorter[shorter.size() - 4] - 1);
    std::string longer = gz;
    longer[longer.size() - 4] = static_cast<char>(longer[longer.size() - 4] + 1);
    const struct {
        const char* what;
        std::string bytes;
        size_t bound;
    } damaged[] = {
        {"over the bound", gz, text.size() - 1},
        {"cut off", gz.substr(0, gz.size() / 2), text.size()},
        {"trailer one byte short", shorter, text.size()},
        {"trailer one byte long", longer, text.size()},
        {"a second member", gz + Gzip("x"), text.size() + 1},
        {"not gzip", "not gzip at all, not at all", 100},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FailureOf([&] { InflateGzipMember(c.bytes, c.bound); }), DamagedGzipMessage());
    }
}

TEST(FetchDecode, ErrorTextOfADownload) {
    // Windows has texts for its WinHTTP errors, Wine has not: then ours say what went wrong.
    EXPECT_NE(DownloadErrorText(ERROR_WINHTTP_SECURE_FAILURE), L"Erreur WinHTTP 12175");
    EXPECT_NE(DownloadErrorText(ERROR_WINHTTP_CANNOT_CONNECT), L"Erreur WinHTTP 12029");
    EXPECT_EQ(DownloadErrorText(0x2fffffff), L"Erreur WinHTTP 805306367");
}

// ---- Against the test server -------------------------------------------------------------

std::optional<std::wstring> Environment(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    if (value == nullptr || *value == L'\0') return std::nullopt;
    return std::wstring(value);
}

using test_server::Answer;

class FetchServer : public testing::Test {
  protected:
    void SetUp() override {
        auto url = Environment(L"KALVANE_TEST_HTTPS_URL");
        auto scenario = Environment(L"KALVANE_TEST_SCENARIO");
        if (!url || !scenario)
            GTEST_SKIP() << "no test HTTPS server (run tests/https/run_fetch_tests.sh)";
        url_ = *url + L"/_media/download/kalvane.ini";
        scenario_ = *scenario;
    }
    void TearDown() override {
        if (!scenario_.empty()) std::filesystem::remove(scenario_);
    }

    void Serve(const Answer& answer) {
        ASSERT_TRUE(test_server::WriteScenario(std::filesystem::path(scenario_), answer));
    }

    std::wstring url_;
    std::wstring scenario_;
};

const std::string kDirectory = "[techniciens]\r\nJ\xc3\xa9r\xc3\xb4me=41424344\r\n";
const std::wstring kDirectoryText = L"[techniciens]\r\nJ\u00e9r\u00f4me=41424344\r\n";

TEST_F(FetchServer, DecodesWhatTheServerSends) {
    const struct {
        const char* name;
        Answer answer;
        std::wstring text;
    } cases[] = {
        {"plain", {.body = kDirectory}, kDirectoryText},
        {"no content type", {.body = kDirectory, .contentType = std::nullopt}, kDirectoryText},
        {"byte-order mark", {.body = "\xef\xbb\xbf" + kDirectory}, L"\uFEFF" + kDirectoryText},
        {"latin1",
         {.body = "[techniciens]\r\nJ\xe9r\xf4me=41424344\r\n",
          .contentType = "text/plain; charset=latin1"},
         kDirectoryText},
        {"UTF-8 in capitals",
         {.body = kDirectory, .contentType = "text/plain; charset=\"UTF-8\""},
         kDirectoryText},
        {"gzip", {.body = kDirectory, .gzip = true}, kDirectoryText},
        {"gzip latin1",
         {.body = "J\xe9r\xf4me", .contentType = "text/plain;charset=ISO-8859-1", .gzip = true},
         L"J\u00e9r\u00f4me"},
        {"five redirects", {.body = kDirectory, .redirects = 5}, kDirectoryText},
        {"empty body", {.body = ""}, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.answer);
        try {
            EXPECT_EQ(DownloadText(url_), c.text);
        } catch (const platform::Failure& failure) {
            ADD_FAILURE() << "failed: " << testing::PrintToString(failure.Message());
        }
    }
}

TEST_F(FetchServer, RefusesBadAnswers) {
    const struct {
        const char* name;
        Answer answer;
        std::wstring message;
    } cases[] = {
        {"unknown charset",
         {.body = kDirectory, .contentType = "text/plain; charset=x-klingon"},
         L"Nom d'encodage non valide :"},
        {"404",
         {.body = kDirectory, .status = 404, .reason = "Not Found"},
         L"Le serveur a r\u00e9pondu 404 Not Found"},
        {"500",
         {.body = kDirectory, .status = 500, .reason = "Internal Server Error"},
         L"Le serveur a r\u00e9pondu 500 Internal Server Error"},
        {"six redirects",
         {.body = kDirectory, .redirects = 6},
         L"Nombre maximal de redirections (5) d\u00e9pass\u00e9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.answer);
        EXPECT_EQ(FailureOf([&] { DownloadText(url_); }), c.message);
    }
}

TEST_F(FetchServer, UntrustedCertificateFails) {
    auto untrusted = Environment(L"KALVANE_TEST_UNTRUSTED_URL");
    if (!untrusted) GTEST_SKIP() << "KALVANE_TEST_UNTRUSTED_URL not set";
    Serve({.body = kDirectory});
    const std::wstring message =
        FailureOf([&] { DownloadText(*untrusted + L"/_media/download/kalvane.ini"); });
    // The client's own text for the TLS error (12175 or 12157 depending on the Windows).
    EXPECT_TRUE(message == DownloadErrorText(ERROR_WINHTTP_SECURE_FAILURE) ||
                message == DownloadErrorText(ERROR_WINHTTP_SECURE_CHANNEL_ERROR))
        << testing::PrintToString(message);
}

// The deadline bounds the whole answer, not each wait for data: a body that keeps trickling in
// fails as a time-out once the deadline has passed, and a slow answer that ends in time is whole.
TEST_F(FetchServer, DeadlineBoundsTheWholeAnswer) {
    const std::string slow(400, 'x');  // 400 bytes 100 ms apart: 40 s, each wait a short one
    Serve({.body = slow, .trickleMs = 100});
    const DWORD start = GetTickCount();
    EXPECT_EQ(FailureOf([&] { DownloadText(url_, 2000); }),
              DownloadErrorText(ERROR_WINHTTP_TIMEOUT));
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, 2000u);
    EXPECT_LT(elapsed, 5000u);

    Serve({.body = "[techniciens]", .trickleMs = 20});
    EXPECT_EQ(DownloadText(url_, 10000), L"[techniciens]");
    // Nothing of the abandoned transfer is in the way of the next one.
    Serve({.body = kDirectory});
    EXPECT_EQ(DownloadText(url_, 10000), kDirectoryText);
}

// While the body trickles in, the waiting thread sees it grow, with the announced size when the
// server sends one; a body without one ends as the server closes the connection.
TEST_F(FetchServer, ProgressIsReportedWhileTheBodyArrives) {
    const std::string body(3000, 'k');
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "Content-Length" : "no Content-Length");
        Serve({.body = body, .trickleMs = 50, .trickleBytes = 300, .contentLength = announced});
        TextDownload download(url_);
        std::vector<DownloadProgress> seen;
        const std::optional<std::wstring> text =
            download.Wait(10000, [&](const DownloadProgress& p) { seen.push_back(p); });
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, std::wstring(body.begin(), body.end()));
        bool partial = false;
        for (const DownloadProgress& p : seen) {
            if (p.received == 0) continue;  // the headers may not be there yet
            partial = partial || p.received < body.size();
            EXPECT_EQ(p.announced, announced ? std::optional<uint64_t>(body.size()) : std::nullopt);
        }
        EXPECT_TRUE(partial) << "no progress seen between the first and the last byte";
        EXPECT_EQ(download.Progress().received, body.size());
    }
}

// Cancelled from inside the wait (as the window's handlers are), the download ends at once with
// nothing, and leaves nothing in the way of the next one.
TEST_F(FetchServer, CancelEndsTheWaitAtOnce) {
    Serve({.body = std::string(4000, 'x'), .trickleMs = 100, .trickleBytes = 100});  // 4 s
    TextDownload download(url_);
    DWORD cancelledAt = 0;
    const std::optional<std::wstring> text = download.Wait(10000, [&](const DownloadProgress& p) {
        if (p.received >= 200 && !cancelledAt) {
            cancelledAt = GetTickCount();
            download.Cancel();
        }
    });
    const DWORD returnedAt = GetTickCount();
    EXPECT_FALSE(text);
    ASSERT_NE(cancelledAt, 0u);
    EXPECT_LT(returnedAt - cancelledAt, 500u);

    Serve({.body = kDirectory});
    EXPECT_EQ(DownloadText(url_, 10000), kDirectoryText);
}

TEST(Fetch, UnreachableServerFails) {
    // Port 1 on loopback: nothing listens, the connection is refused at once.
    EXPECT_EQ(FailureOf([] { DownloadText(L"https://127.0.0.1:1/_media/download/kalvane.ini"); }),
              DownloadErrorText(ERROR_WINHTTP_CANNOT_CONNECT));
}

}  // namespace
