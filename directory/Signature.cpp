// Signed technician directories: the signature line's form and the refusal rules.
#include "directory/Signature.h"

#include <array>

namespace directory {

namespace {

// Empty text is not a number, although the loop alone would let it through.
bool IsDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

// Checks neither characters nor overflow: the caller must have passed the text through IsDigits
// and keep it short. "08" gives 0 * 10 + 0, then 0 * 10 + 8 = 8.
int Number(std::string_view digits) {
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

bool IsBlankOrSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';';
}

}  // namespace

// Brings a file to one byte form: UTF-8 without byte-order mark, without its old signature line,
// every line ended by CRLF. Returns nothing when the text cannot be read without loss; an empty
// file is valid and gives an empty string.
std::optional<std::string> NormaliseForSigning(std::string_view file) {
    // The signer signs what the author wrote: damaged UTF-16, which would be read with U+FFFD in
    // it, and bytes that are not UTF-8 are refused, never patched.
    std::optional<std::string> text;
    if (file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF")) {
        size_t replaced = 0;
        const std::wstring wide =
            DecodeUtf16(file.substr(2), Utf16Order(file, ByteOrder::LittleEndian), &replaced);
        // A single replaced unit leaves `text` unset, which becomes the refusal below.
        if (replaced == 0) text = EncodeUtf8(wide);
    } else {
        if (file.starts_with("\xEF\xBB\xBF")) file.remove_prefix(3);
        if (Utf8ValidPrefix(file) == file.size()) text = std::string(file);
    }
    if (!text) return std::nullopt;
    std::string_view rest = *text;
    // A malformed signature line is dropped as well as a good one, so signing again never leaves
    // the old line inside the signed text. If that line has no line feed, nothing remains after
    // it.
    if (ReadSignatureLine(rest).kind != SignatureLine::Kind::None) {
        const size_t end = rest.find('\n');
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    std::string normal;
    normal.reserve(rest.size() + rest.size() / 16);
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '\r') {
            // Steps over the line feed of a CRLF pair, which would otherwise be written as a
            // second line end. "a\rb\r\nc" becomes "a\r\nb\r\nc\r\n", the last pair coming from
            // the check after the loop.
            if (i + 1 < rest.size() && rest[i + 1] == '\n') ++i;
            normal += "\r\n";
        } else if (rest[i] == '\n') {
            normal += "\r\n";
        } else {
            normal += rest[i];
        }
    }
    if (!normal.empty() && normal.back() != '\n') normal += "\r\n";
    return normal;
}

// Accepts only this fixed-width UTC form, which is what lets JudgeSignedDirectory compare two
// times as plain strings. The length is tested first because the fixed positions are read without
// further bounds checks. The day is held to 1 to 31 whatever the month, and a leap second (60) is
// refused.
bool IsSignatureTime(std::string_view time) {
    // 2026-12-17T08:40:00Z
    if (time.size() != 20 || time[4] != '-' || time[7] != '-' || time[10] != 'T' ||
        time[13] != ':' || time[16] != ':' || time[19] != 'Z')
        return false;
    const std::array<std::string_view, 6> fields = {time.substr(0, 4),  time.substr(5, 2),
                                                    time.substr(8, 2),  time.substr(11, 2),
                                                    time.substr(14, 2), time.substr(17, 2)};
    for (std::string_view field : fields)
        if (!IsDigits(field)) return false;
    const int month = Number(fields[1]), day = Number(fields[2]);
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && Number(fields[3]) <= 23 &&
           Number(fields[4]) <= 59 && Number(fields[5]) <= 59;
}

// Writes the form that IsSignatureTime accepts, in UTC so that times from different time zones
// compare correctly. Zero gives "1970-01-01T00:00:00Z"; with a four-digit year the text takes 20
// characters and its terminating zero.
std::string SignatureTimeOf(std::time_t when) {
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &when);
#else
    gmtime_r(&when, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Builds the exact bytes that the signature covers. The time is among them, so changing it in the
// file invalidates the signature; the signature itself cannot be. Any change to this layout makes
// existing signatures fail.
std::string SignedMessage(std::string_view time, std::string_view rest) {
    std::string message(kSignatureTag);
    message.append(time);
    message.append("\r\n");
    message.append(rest);
    return message;
}

// Writes what ReadSignatureLine takes apart: the time follows the tag directly, and one space
// separates it from the Base64 signature.
std::string SignatureLineText(std::string_view time, std::string_view signature) {
    std::string line(kSignatureTag);
    line.append(time);
    line += ' ';
    line += EncodeBase64(signature);
    line.append("\r\n");
    return line;
}

// Splits off the first line and rebuilds the signed message from it, without checking the
// signature itself. A file that does not begin with the tag is None. Once the tag is there, any
// defect gives Malformed, so a damaged signature is not mistaken for an unsigned file.
SignatureLine ReadSignatureLine(std::string_view file) {
    SignatureLine line;
    if (file.substr(0, kSignatureTag.size()) != kSignatureTag) return line;
    const size_t end = file.find('\n');
    std::string_view text = file.substr(0, end);
    line.rest = end == std::string_view::npos ? std::string_view() : file.substr(end + 1);
    // The line may end in LF or CRLF; a carriage return left here would be passed to the Base64
    // decoder.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);

    // Stays the answer of each early return below, until time and signature have both passed.
    line.kind = SignatureLine::Kind::Malformed;
    text.remove_prefix(kSignatureTag.size());
    const size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return line;
    const std::string_view time = text.substr(0, blank);
    const auto signature = DecodeBase64(text.substr(blank + 1));
    if (!IsSignatureTime(time) || !signature || signature->size() != kSignatureBytes) return line;

    line.kind = SignatureLine::Kind::Present;
    line.time = time;
    line.signature = *signature;
    // The rest enters the message byte for byte, so even a converted line end in it breaks the
    // signature. The signature line's own ending does not count, as SignedMessage writes CRLF
    // there.
    line.message = SignedMessage(time, line.rest);
    return line;
}

// The key must be Base64 of exactly kPublicKeyBytes bytes, the first being 0x04, which marks an
// uncompressed elliptic-curve point.
std::optional<std::string> ParsePublicKey(std::string_view text) {
    auto point = DecodeBase64(text);
    if (!point || point->size() != kPublicKeyBytes || (*point)[0] != 0x04) return std::nullopt;
    return point;
}

// Runs of separators count as one and give no empty keys: "A, B;;C" yields A, B and C. The keys
// are not checked here; ParsePublicKey does that when they are used.
std::vector<std::string> SplitPublicKeys(std::string_view list) {
    std::vector<std::string> keys;
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && IsBlankOrSeparator(list[i])) ++i;
        const size_t start = i;
        while (i < list.size() && !IsBlankOrSeparator(list[i])) ++i;
        if (i > start) keys.emplace_back(list.substr(start, i - start));
    }
    return keys;
}

// Judges in a fixed order: is there a signature line, does it verify, is it older than the file in
// place. The time is thus compared only after the signature covering it has been verified.
SignatureVerdict JudgeSignedDirectory(std::string_view bytes,
                                      const std::vector<std::string>& publicKeys,
                                      std::string_view fileOnDisk,
                                      const SignatureVerifier& verify) {
    // One matching key is enough, so several can be valid side by side. A key that does not parse
    // is passed over; if none is usable, the line counts as not verified.
    const auto verified = [&](const SignatureLine& line) {
        if (line.kind != SignatureLine::Kind::Present) return false;
        for (const std::string& text : publicKeys) {
            const auto key = ParsePublicKey(text);
            if (key && verify(*key, line.message, line.signature)) return true;
        }
        return false;
    };
    const SignatureLine line = ReadSignatureLine(bytes);
    if (line.kind == SignatureLine::Kind::None) return SignatureVerdict::Unsigned;
    if (!verified(line)) return SignatureVerdict::Invalid;
    const SignatureLine inPlace = ReadSignatureLine(fileOnDisk);
    // An equal time is accepted, so the same list can be installed again. The file in place must
    // verify too, or an unsigned or altered file with a late time would block every update. With
    // 2026-12-17T08:40:00Z in place, a list of 2026-12-16T08:40:00Z is Older.
    if (inPlace.kind == SignatureLine::Kind::Present && line.time < inPlace.time &&
        verified(inPlace))
        return SignatureVerdict::Older;
    return SignatureVerdict::Accepted;
}

namespace {

// The words of each refusal, for one place a directory comes from.
struct RefusalWords {
    std::wstring notSigned, notValid, older;
};

// Nothing returned means accepted; callers must test for a value, not for empty text.
std::optional<std::wstring> Refusal(SignatureVerdict verdict, const RefusalWords& words) {
    if (verdict == SignatureVerdict::Unsigned) return words.notSigned;
    if (verdict == SignatureVerdict::Invalid) return words.notValid;
    if (verdict == SignatureVerdict::Older) return words.older;
    return std::nullopt;
}

}  // namespace

std::optional<std::wstring> RefusalOfDownload(std::string_view body,
                                              const std::vector<std::string>& publicKeys,
                                              std::string_view fileOnDisk,
                                              const SignatureVerifier& verify) {
    // Without configured keys signatures are not required, and even a malformed signature line is
    // let through.
    if (publicKeys.empty()) return std::nullopt;
    return Refusal(
        JudgeSignedDirectory(body, publicKeys, fileOnDisk, verify),
        {UnsignedDirectoryMessage(), InvalidSignatureMessage(), OlderDirectoryMessage()});
}

std::optional<std::wstring> RefusalOfFileOnDisk(std::string_view file, const std::wstring& path,
                                                const std::vector<std::string>& publicKeys,
                                                const SignatureVerifier& verify) {
    // An empty or missing file lists nobody anyway: there is nothing to refuse. Nothing is older
    // than itself.
    if (publicKeys.empty() || file.empty()) return std::nullopt;
    const std::wstring consequence = L" : aucun technicien propos\u00e9 (" + path + L")";
    // The empty file in place reads as Kind::None, so Older cannot result and its words may stay
    // empty.
    return Refusal(JudgeSignedDirectory(file, publicKeys, {}, verify),
                   {L"La liste des techniciens n'est pas sign\u00e9e" + consequence,
                    L"La signature de la liste des techniciens n'est pas valide" + consequence,
                    {}});
}

// Takes the same decision as RefusalOfDownload, including the comparison with the file in place,
// but with words for a text being saved.
std::optional<std::wstring> RefusalOfSavedText(std::string_view text,
                                               const std::vector<std::string>& publicKeys,
                                               std::string_view fileOnDisk,
                                               const SignatureVerifier& verify) {
    if (publicKeys.empty()) return std::nullopt;
    const std::wstring consequence = L" : le fichier INI n'a pas \u00e9t\u00e9 modifi\u00e9.";
    return Refusal(JudgeSignedDirectory(text, publicKeys, fileOnDisk, verify),
                   {L"Le texte n'est pas une liste sign\u00e9e" + consequence,
                    L"La signature du texte n'est pas valide" + consequence,
                    L"Le texte est une liste plus ancienne que la liste en place" + consequence});
}

std::wstring UnsignedDirectoryMessage() {
    return L"La liste t\u00e9l\u00e9charg\u00e9e n'est pas sign\u00e9e : mise \u00e0 jour "
           L"refus\u00e9e";
}

std::wstring InvalidSignatureMessage() {
    return L"La signature de la liste t\u00e9l\u00e9charg\u00e9e n'est pas valide : mise \u00e0 "
           L"jour refus\u00e9e";
}

std::wstring OlderDirectoryMessage() {
    return L"La liste t\u00e9l\u00e9charg\u00e9e est plus ancienne que la liste en place : mise "
           L"\u00e0 jour refus\u00e9e";
}

}  // namespace directory
