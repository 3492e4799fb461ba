// Signed directories: the signature line, base64 and key texts, and which download is refused
// with which message (the cryptography is a stand-in here; tests/unit/win checks the real one).
#include "directory/Signature.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace directory;

namespace {

// Checks the text side of signed directories, where one line in front of the list carries a time
// and a signature that covers both that time and the list. The tests go from the parts, such as
// the time form, line reading, normalising and key texts, to the refusal decisions for a download,
// for the file in place and for a text to be saved. Those decisions take the verifier as an
// argument, so FakeVerify can accept just what Signed produced. This sample has the 64 bytes a
// signature line needs, but no key made it, so it serves only the tests that read lines without
// verifying them.
const std::string kSig(64, '\x5a');
// Built from kSig, so it has to stay below it: the constants of a file are initialised in the
// order they are written. The 64 bytes become 88 characters ending in two equals signs.
const std::string kSigText = EncodeBase64(kSig);
const std::string kTime = "2026-12-17T08:40:00Z";

// A stand-in signature: FNV-1a of key and message, spread over 64 bytes.
std::string FakeSign(const std::string& key, const std::string& message) {
    uint64_t hash = 1469598103934665603ull;
    // The separator keeps the border between key and message in the hash, so moving a byte from
    // one to the other changes the input. The cast below it matters for bytes such as 0xa1, which
    // a signed char would extend to a negative number.
    for (char c : key + '|' + message)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    std::string signature;
    // Takes the hash byte by byte, lowest first, and repeats those eight bytes eight times,
    // because a signature of another length is read as malformed.
    for (int i = 0; i < 64; ++i) signature += static_cast<char>(hash >> (i % 8 * 8));
    return signature;
}

// Verifying means signing again and comparing, so here the public key doubles as the signing key.
bool FakeVerify(const std::string& key, const std::string& message, const std::string& sig) {
    return FakeSign(key, message) == sig;
}

// Builds a key text that ParsePublicKey accepts: 65 bytes, the first of them 4. Different fills
// give different keys.
std::string KeyText(char fill) { return EncodeBase64("\x04" + std::string(64, fill)); }

// Puts a matching signature line in front of rest. The key text must be one that ParsePublicKey
// accepts, as its result is dereferenced at once. The fake signs with the parsed bytes, not with
// the text, so a verifier has to be given the parsed key as well.
std::string Signed(const std::string& keyText, const std::string& time, const std::string& rest) {
    return SignatureLineText(time, FakeSign(*ParsePublicKey(keyText), SignedMessage(time, rest))) +
           rest;
}

TEST(Signature, TimeForm) {
    EXPECT_TRUE(IsSignatureTime("2026-12-17T08:40:00Z"));
    EXPECT_TRUE(IsSignatureTime("1999-01-01T23:59:59Z"));
    // Each text breaks one rule: the closing Z, the T, the ranges of month, day, hour, minute and
    // second, digits only, and UTC instead of an offset. Second 60 is refused, so a leap second
    // cannot be written.
    for (const char* bad : {"2026-12-17T08:40:00", "2026-12-17 08:40:00Z", "2026-13-17T08:40:00Z",
                            "2026-00-17T08:40:00Z", "2026-12-32T08:40:00Z", "2026-12-17T24:00:00Z",
                            "2026-12-17T08:60:00Z", "2026-12-17T08:40:60Z", "2026-1a-17T08:40:00Z",
                            "2026-12-17T08:40:00+01:00", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(IsSignatureTime(bad));
    }
    EXPECT_EQ(SignatureTimeOf(0), "1970-01-01T00:00:00Z");
    // 1797496800 is 20804 whole days and 31200 seconds, and 31200 is 8 hours and 40 minutes.
    EXPECT_EQ(SignatureTimeOf(1797496800), "2026-12-17T08:40:00Z");
}

TEST(Signature, LineIsReadWithWhatItCovers) {
    const std::string rest = "[techniciens]\r\nA=4142\r\n";
    // Present needs the tag, a well-formed time, a signature of 64 bytes and nothing behind it. A
    // first line that starts otherwise, even with just a byte-order mark, gives None, while one
    // that has the tag but breaks the form gives Malformed. The 63-byte signature is sound base64
    // and fails on its length alone.
    const struct Case {
        const char* label;
        std::string file;
        SignatureLine::Kind kind;
        std::string rest;
    } cases[] = {
        {"CR LF", ";kalvane-signature " + kTime + " " + kSigText + "\r\n" + rest,
         SignatureLine::Kind::Present, rest},
        {"LF alone", ";kalvane-signature " + kTime + " " + kSigText + "\n" + rest,
         SignatureLine::Kind::Present, rest},
        {"line alone", ";kalvane-signature " + kTime + " " + kSigText, SignatureLine::Kind::Present,
         ""},
        {"plain directory", rest, SignatureLine::Kind::None, ""},
        {"other comment", "; signed by us\r\n" + rest, SignatureLine::Kind::None, ""},
        {"byte-order mark first", "\xEF\xBB\xBF;kalvane-signature " + kTime + " " + kSigText,
         SignatureLine::Kind::None, ""},
        {"empty", "", SignatureLine::Kind::None, ""},
        {"no signature", ";kalvane-signature " + kTime + "\r\n" + rest,
         SignatureLine::Kind::Malformed, rest},
        {"bad time", ";kalvane-signature 2026-12-17 " + kSigText + "\r\n" + rest,
         SignatureLine::Kind::Malformed, rest},
        {"short signature",
         ";kalvane-signature " + kTime + " " + EncodeBase64(std::string(63, 'x')),
         SignatureLine::Kind::Malformed, ""},
        {"blank at the end", ";kalvane-signature " + kTime + " " + kSigText + " \r\n" + rest,
         SignatureLine::Kind::Malformed, rest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const SignatureLine line = ReadSignatureLine(c.file);
        EXPECT_EQ(line.kind, c.kind);
        // Without a signature line the test asks nothing about the other fields. A malformed line
        // must still be split from the text below it, so rest is compared for that kind too.
        if (c.kind == SignatureLine::Kind::None) continue;
        EXPECT_EQ(line.rest, c.rest);
        // Time, signature and covered message are checked only for a well-formed line. The message
        // has CR LF behind the time even where the file had LF alone or no line end, so the line
        // end of the signature line itself does not affect verification.
        if (c.kind != SignatureLine::Kind::Present) continue;
        EXPECT_EQ(line.time, kTime);
        EXPECT_EQ(line.signature, kSig);
        // The time is covered along with the rest: the line without its signature, then the rest.
        EXPECT_EQ(line.message, ";kalvane-signature " + kTime + "\r\n" + c.rest);
    }
    // The writer and the reader have to agree on this exact text, which Signed relies on as well.
    EXPECT_EQ(SignatureLineText(kTime, kSig),
              ";kalvane-signature " + kTime + " " + kSigText + "\r\n");
}

// The normal form is UTF-8 without a byte-order mark, with CR LF behind each line including the
// last, and without an earlier signature line. Empty text stays empty and gains no line end.
TEST(Signature, TextIsNormalisedBeforeSigning) {
    const std::string line = ";kalvane-signature " + kTime + " " + kSigText + "\r\n";
    const struct Case {
        const char* label;
        std::string file;
        // No value means the text is refused. Bytes that do not decode are not replaced or guessed
        // at, so what gets signed is what the input said.
        std::optional<std::string> normal;
    } cases[] = {
        {"already normal", "[t]\r\nA=1\r\n", "[t]\r\nA=1\r\n"},
        {"LF and lone CR", "[t]\nA=1\rB=2\n", "[t]\r\nA=1\r\nB=2\r\n"},
        {"no last line end", "[t]\r\nA=1", "[t]\r\nA=1\r\n"},
        {"UTF-8 byte-order mark dropped", "\xEF\xBB\xBF[t]\nZ\xC3\xBC=1\n",
         "[t]\r\nZ\xC3\xBC=1\r\n"},
        {"UTF-16 LE", std::string("\xFF\xFE[\0t\0]\0\n\0\xFC\0=\0\x3D\xD8\x00\xDE", 18),
         "[t]\r\n\xC3\xBC=\xF0\x9F\x98\x80\r\n"},
        {"UTF-16 BE", std::string("\xFE\xFF\0[\0t\0]", 8), "[t]\r\n"},
        {"earlier signature line replaced", line + "[t]\r\n", "[t]\r\n"},
        {"empty", "", ""},
        {"Latin-1 is refused", "[t]\nZ\xFC=1\n", std::nullopt},
        {"overlong UTF-8 is refused", "\xC0\xAF", std::nullopt},
        {"lone UTF-16 surrogate is refused", std::string("\xFF\xFE\x3D\xD8", 4), std::nullopt},
        {"UTF-16 with a lone last byte is refused", std::string("\xFF\xFE[\0t", 5), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(NormaliseForSigning(c.file), c.normal);
    }
}

TEST(Signature, PublicKeyTexts) {
    const std::string key = KeyText('\x11');
    // 65 bytes make 22 groups of four characters, the last one padded.
    EXPECT_EQ(key.size(), 88u);
    EXPECT_EQ(ParsePublicKey(key), "\x04" + std::string(64, '\x11'));
    // The right length with a wrong first byte is refused, and so is the right first byte with
    // only 32 bytes behind it.
    EXPECT_EQ(ParsePublicKey(EncodeBase64("\x02" + std::string(64, '\x11'))), std::nullopt);
    EXPECT_EQ(ParsePublicKey(EncodeBase64("\x04" + std::string(32, '\x11'))), std::nullopt);
    // 87 characters are no whole number of base64 groups.
    EXPECT_EQ(ParsePublicKey(key.substr(1)), std::nullopt);
    EXPECT_EQ(SplitPublicKeys(""), std::vector<std::string>{});
    // Semicolons, commas and white space all separate keys, and a run of them yields no empty key.
    EXPECT_EQ(SplitPublicKeys(" AAA;BBB , CCC\n"), (std::vector<std::string>{"AAA", "BBB", "CCC"}));
}

TEST(Signature, WhichDownloadIsRefused) {
    const std::string keyA = KeyText('\xa1'), keyB = KeyText('\xb2'), other = KeyText('\xc3');
    const std::string rest = "[techniciens]\r\nA=4142\r\n";
    const std::string signedA = Signed(keyA, kTime, rest);
    std::string changed = signedA;
    // The text ends in 4142 and CR LF, so the third character from the end is the final 2. The
    // entry becomes 4143 under an unchanged signature.
    changed[changed.size() - 3] = '3';
    std::string timeEdited = signedA;
    // Overwrites four characters behind the tag and leaves the signature as it was, so the list
    // cannot pass for a later one.
    timeEdited.replace(kSignatureTag.size(), 4, "2027");
    const std::string earlier = "2026-12-16T08:40:00Z";
    const std::string later = "2026-12-18T08:40:00Z";
    // The expected texts come from the message functions, so this test settles which refusal is
    // given and not how it is worded.
    const std::wstring unsignedText = UnsignedDirectoryMessage();
    const std::wstring invalid = InvalidSignatureMessage();
    const std::wstring older = OlderDirectoryMessage();

    const struct Case {
        const char* label;
        // An empty list switches the checks off, the age check included. With several keys, a
        // signature by one of them is enough, which lets two keys overlap during a rollover.
        std::vector<std::string> keys;
        std::string body;
        // The list the download would replace; empty when there is none. It sets a lower limit for
        // the time only if its own signature verifies with one of the keys. An equal time passes,
        // so the same list can be fetched again.
        std::string onDisk;
        // No value means the download is accepted.
        std::optional<std::wstring> refusal;
    } cases[] = {
        {"no keys: anything goes", {}, rest, "", std::nullopt},
        {"no keys: older too",
         {},
         Signed(keyA, earlier, rest),
         Signed(keyA, kTime, rest),
         std::nullopt},
        {"signed", {keyA}, signedA, "", std::nullopt},
        {"unsigned", {keyA}, rest, "", unsignedText},
        {"byte-order mark before the line", {keyA}, "\xEF\xBB\xBF" + signedA, "", unsignedText},
        {"malformed line", {keyA}, ";kalvane-signature x\r\n" + rest, "", invalid},
        {"byte changed after signing", {keyA}, changed, "", invalid},
        {"time edited after signing", {keyA}, timeEdited, "", invalid},
        {"signed by another key", {keyA}, Signed(other, kTime, rest), "", invalid},
        {"rollover: first key", {keyA, keyB}, signedA, "", std::nullopt},
        {"rollover: second key", {keyA, keyB}, Signed(keyB, kTime, rest), "", std::nullopt},
        {"an unreadable key never verifies", {"nonsense"}, signedA, "", invalid},
        {"older than the list in place", {keyA}, Signed(keyA, earlier, rest), signedA, older},
        {"same time as the list in place", {keyA}, signedA, signedA, std::nullopt},
        {"newer than the list in place", {keyA}, Signed(keyA, later, rest), signedA, std::nullopt},
        // The time in place counts only from a list that verifies: a file dropped beside the
        // program, dated far ahead, must not block every update.
        {"older than a verified list", {keyA, keyB}, signedA, Signed(keyB, later, rest), older},
        {"older than an unverified list",
         {keyA},
         signedA,
         Signed(other, later, rest),
         std::nullopt},
        {"older than a list changed after signing",
         {keyA},
         signedA,
         Signed(keyA, later, rest) + "B=4344\r\n",
         std::nullopt},
        {"list in place unsigned", {keyA}, signedA, rest, std::nullopt},
        {"list in place with a malformed line",
         {keyA},
         signedA,
         ";kalvane-signature 2099\r\n" + rest,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The list in place goes in behind the keys, unlike the order in the case table.
        EXPECT_EQ(RefusalOfDownload(c.body, c.keys, c.onDisk, FakeVerify), c.refusal);
    }
}

// The file in place is held to a download's rules at every load, and "S" saves only what loads
// again: the same signature rules, each with its own words.
TEST(Signature, WhichFileInPlaceAndWhichSavedTextIsRefused) {
    const std::string keyA = KeyText('\xa1'), other = KeyText('\xc3');
    const std::string rest = "[techniciens]\r\nA=4142\r\n";
    const std::string signedA = Signed(keyA, kTime, rest);
    std::string changed = signedA;
    changed[changed.size() - 3] = '3';
    const std::string earlier = Signed(keyA, "2026-12-16T08:40:00Z", rest);
    const std::wstring path = L"C:\\Downloads\\kalvane.ini";
    // The wording is spelled out here in full, path included, so changing a message means changing
    // this test too.
    const std::wstring notSigned =
        L"La liste des techniciens n'est pas sign\u00e9e : aucun "
        L"technicien propos\u00e9 (C:\\Downloads\\kalvane.ini)";
    const std::wstring notValid =
        L"La signature de la liste des techniciens n'est pas valide : "
        L"aucun technicien propos\u00e9 (C:\\Downloads\\kalvane.ini)";
    // Shared ending of the save messages: a refused save leaves the file untouched.
    const std::wstring kept = L" : le fichier INI n'a pas \u00e9t\u00e9 modifi\u00e9.";
    const std::wstring textNotSigned = L"Le texte n'est pas une liste sign\u00e9e" + kept;
    const std::wstring textNotValid = L"La signature du texte n'est pas valide" + kept;
    const std::wstring textOlder =
        L"Le texte est une liste plus ancienne que la liste en place" + kept;

    const struct Case {
        const char* label;
        std::vector<std::string> keys;
        std::string file;  // the file in place, or the text to save
        // An empty file is not refused here, though the same empty text may not be saved. Age
        // plays no part either, since the file in place has no other list to be compared with.
        std::optional<std::wstring> inPlace;
        std::optional<std::wstring> saved;
        // Most rows leave this empty, so only the signature decides. The last two set it: a list
        // one day older is refused, the identical list is accepted.
        std::string onDisk = "";  // for the save: the list it would replace
    } cases[] = {
        {"no keys", {}, rest, std::nullopt, std::nullopt},
        {"empty or missing", {keyA}, "", std::nullopt, textNotSigned},
        {"signed", {keyA}, signedA, std::nullopt, std::nullopt},
        {"unsigned", {keyA}, rest, notSigned, textNotSigned},
        {"log lines, no directory",
         {keyA},
         "\r\nAdresse IP:10.0.0.5\r\n",
         notSigned,
         textNotSigned},
        {"malformed line", {keyA}, ";kalvane-signature x\r\n" + rest, notValid, textNotValid},
        {"one byte changed", {keyA}, changed, notValid, textNotValid},
        {"signed by another key", {keyA}, Signed(other, kTime, rest), notValid, textNotValid},
        // A text pasted without the line ending the signature covers no longer verifies.
        {"line end lost", {keyA}, signedA.substr(0, signedA.size() - 2), notValid, textNotValid},
        {"older than the list in place", {keyA}, earlier, std::nullopt, textOlder, signedA},
        {"the list in place again", {keyA}, signedA, std::nullopt, std::nullopt, signedA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // One text goes through both checks, which shows where they agree and where they part.
        EXPECT_EQ(RefusalOfFileOnDisk(c.file, path, c.keys, FakeVerify), c.inPlace);
        EXPECT_EQ(RefusalOfSavedText(c.file, c.keys, c.onDisk, FakeVerify), c.saved);
    }
}

}  // namespace
