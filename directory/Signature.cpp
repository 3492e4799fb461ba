// Signed technician directories: the signature line's form and the refusal rules.
#include "directory/Signature.h"

#include <array>
#include <cstdint>

namespace directory {

namespace {

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool IsDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

int Number(std::string_view digits) {
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

bool IsBlankOrSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';';
}

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 63));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 63));
        out += static_cast<char>(0x80 | (c & 63));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 63));
        out += static_cast<char>(0x80 | (c >> 6 & 63));
        out += static_cast<char>(0x80 | (c & 63));
    }
}

std::optional<std::string> Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    const auto unit = [&](size_t i) -> uint32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        uint32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return std::nullopt;  // a lone surrogate
        }
        AppendUtf8(out, c);
    }
    return out;
}

bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80   ? 1
                              : lead < 0xC2 ? 0
                              : lead < 0xE0 ? 2
                              : lead < 0xF0 ? 3
                              : lead < 0xF5 ? 4
                                            : 0;
        if (length == 0 || i + length > text.size()) return false;
        uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            value = value << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are no UTF-8.
        if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
            (length == 4 && (value < 0x10000 || value > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

}  // namespace

std::optional<std::string> NormaliseForSigning(std::string_view file) {
    std::optional<std::string> text;
    if (file.substr(0, 2) == "\xFF\xFE" || file.substr(0, 2) == "\xFE\xFF") {
        text = Utf16ToUtf8(file.substr(2), file[0] == '\xFE');
    } else {
        if (file.substr(0, 3) == "\xEF\xBB\xBF") file.remove_prefix(3);
        if (IsUtf8(file)) text = std::string(file);
    }
    if (!text) return std::nullopt;
    std::string_view rest = *text;
    if (ReadSignatureLine(rest).kind != SignatureLine::Kind::None) {
        const size_t end = rest.find('\n');
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    std::string normal;
    normal.reserve(rest.size() + rest.size() / 16);
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '\r') {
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

std::string EncodeBase64(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (left > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        text += kBase64Digits[group >> 18 & 63];
        text += kBase64Digits[group >> 12 & 63];
        text += left > 1 ? kBase64Digits[group >> 6 & 63] : '=';
        text += left > 2 ? kBase64Digits[group & 63] : '=';
    }
    return text;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        if (padding == 1 && text[i + 2] == '=') return std::nullopt;  // "x=y=" and the like
        uint32_t group = 0;
        for (int k = 0; k < 4 - padding; ++k) {
            const int value = Base64Value(text[i + k]);
            if (value < 0) return std::nullopt;
            group = group << 6 | static_cast<uint32_t>(value);
        }
        group <<= 6 * padding;
        bytes += static_cast<char>(group >> 16 & 255);
        if (padding < 2) bytes += static_cast<char>(group >> 8 & 255);
        if (padding < 1) bytes += static_cast<char>(group & 255);
        // Bits below the last byte must be zero: one text per byte string.
        if ((padding == 1 && (group & 255) != 0) || (padding == 2 && (group & 0xFFFF) != 0))
            return std::nullopt;
    }
    return bytes;
}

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

std::string SignedMessage(std::string_view time, std::string_view rest) {
    std::string message(kSignatureTag);
    message.append(time);
    message.append("\r\n");
    message.append(rest);
    return message;
}

std::string SignatureLineText(std::string_view time, std::string_view signature) {
    std::string line(kSignatureTag);
    line.append(time);
    line += ' ';
    line += EncodeBase64(signature);
    line.append("\r\n");
    return line;
}

SignatureLine ReadSignatureLine(std::string_view file) {
    SignatureLine line;
    if (file.substr(0, kSignatureTag.size()) != kSignatureTag) return line;
    const size_t end = file.find('\n');
    std::string_view text = file.substr(0, end);
    line.rest = end == std::string_view::npos ? std::string_view() : file.substr(end + 1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);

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
    line.message = SignedMessage(time, line.rest);
    return line;
}

std::optional<std::string> ParsePublicKey(std::string_view text) {
    auto point = DecodeBase64(text);
    if (!point || point->size() != kPublicKeyBytes || (*point)[0] != 0x04) return std::nullopt;
    return point;
}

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

std::optional<std::wstring> RefusalOfDownload(std::string_view body,
                                              const std::vector<std::string>& publicKeys,
                                              std::string_view fileOnDisk,
                                              const SignatureVerifier& verify) {
    if (publicKeys.empty()) return std::nullopt;
    const SignatureLine line = ReadSignatureLine(body);
    if (line.kind == SignatureLine::Kind::None) return UnsignedDirectoryMessage();
    if (line.kind == SignatureLine::Kind::Malformed) return InvalidSignatureMessage();

    bool verified = false;
    for (const std::string& text : publicKeys) {
        const auto key = ParsePublicKey(text);
        if (key && verify(*key, line.message, line.signature)) {
            verified = true;
            break;
        }
    }
    if (!verified) return InvalidSignatureMessage();

    // The list in place is compared by the time its line states; it is not verified again, so
    // that a local edit of a signed file does not lift the protection against replays.
    const SignatureLine inPlace = ReadSignatureLine(fileOnDisk);
    if (inPlace.kind == SignatureLine::Kind::Present && line.time < inPlace.time)
        return OlderDirectoryMessage();
    return std::nullopt;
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
