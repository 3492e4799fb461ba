// Validation of a decrypted technician address. Anything outside the narrow host[:port] or
// host[::port] form is refused, so a downloaded directory cannot add options of its own to the
// server's command line (a blank, a quote or a leading "-" would do that).
#include "directory/AddressRule.h"

#include <vector>

namespace directory {

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsHexDigit(wchar_t c) {
    return IsDigit(c) || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::wstring::npos) return parts;
        start = end + 1;
    }
}

// Digits only, at most 5 of them, value within [minimum, 65535].
bool IsNumberInRange(const std::wstring& text, unsigned minimum) {
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (wchar_t c : text) {
        if (!IsDigit(c)) return false;
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    return value >= minimum && value <= 65535;
}

bool IsIpv4(const std::wstring& text) {
    const auto parts = Split(text, L'.');
    if (parts.size() != 4) return false;
    for (const auto& part : parts) {
        if (part.empty() || part.size() > 3) return false;
        // A leading zero reads as octal to some parsers: refuse the ambiguity.
        if (part.size() > 1 && part[0] == L'0') return false;
        unsigned value = 0;
        for (wchar_t c : part) {
            if (!IsDigit(c)) return false;
            value = value * 10 + static_cast<unsigned>(c - L'0');
        }
        if (value > 255) return false;
    }
    return true;
}

bool IsDnsName(const std::wstring& text) {
    if (text.empty() || text.size() > 253) return false;
    bool allNumeric = true;
    for (const auto& label : Split(text, L'.')) {
        if (label.empty() || label.size() > 63) return false;
        if (label.front() == L'-' || label.back() == L'-') return false;
        for (wchar_t c : label) {
            if (!IsAsciiLetter(c) && !IsDigit(c) && c != L'-') return false;
            if (!IsDigit(c)) allNumeric = false;
        }
    }
    // Digits and dots only is an IPv4 address or nothing ("1.2.3.256" is no name).
    return !allNumeric;
}

// A group list of 1-4 hex digit groups separated by ":"; an empty text is an empty list.
bool CountIpv6Groups(const std::wstring& text, bool lastMayBeIpv4, size_t& groups) {
    groups = 0;
    if (text.empty()) return true;
    const auto parts = Split(text, L':');
    for (size_t i = 0; i < parts.size(); ++i) {
        const auto& part = parts[i];
        if (lastMayBeIpv4 && i + 1 == parts.size() && part.find(L'.') != std::wstring::npos) {
            if (!IsIpv4(part)) return false;
            groups += 2;
            continue;
        }
        if (part.empty() || part.size() > 4) return false;
        for (wchar_t c : part) {
            if (!IsHexDigit(c)) return false;
        }
        ++groups;
    }
    return true;
}

bool IsIpv6(const std::wstring& text) {
    const size_t gap = text.find(L"::");
    if (gap == std::wstring::npos) {
        size_t groups = 0;
        return CountIpv6Groups(text, true, groups) && groups == 8;
    }
    if (text.find(L"::", gap + 1) != std::wstring::npos) return false;
    const std::wstring head = text.substr(0, gap);
    const std::wstring tail = text.substr(gap + 2);
    size_t headGroups = 0;
    size_t tailGroups = 0;
    if (!CountIpv6Groups(head, false, headGroups)) return false;
    if (!CountIpv6Groups(tail, true, tailGroups)) return false;
    return headGroups + tailGroups <= 7;  // "::" stands for at least one group
}

// "", ":" + number, or "::" + port.
bool IsAcceptableSuffix(const std::wstring& suffix) {
    if (suffix.empty()) return true;
    if (suffix.rfind(L"::", 0) == 0) return IsNumberInRange(suffix.substr(2), 1);
    if (suffix[0] == L':') return IsNumberInRange(suffix.substr(1), 0);
    return false;
}

}  // namespace

bool IsAcceptableTechnicianAddress(const std::wstring& address) {
    if (address.empty()) return false;
    if (address[0] == L'[') {
        const size_t close = address.find(L']');
        if (close == std::wstring::npos) return false;
        return IsIpv6(address.substr(1, close - 1)) &&
               IsAcceptableSuffix(address.substr(close + 1));
    }
    const size_t colon = address.find(L':');
    const std::wstring host = address.substr(0, colon);
    const std::wstring suffix = colon == std::wstring::npos ? L"" : address.substr(colon);
    return (IsIpv4(host) || IsDnsName(host)) && IsAcceptableSuffix(suffix);
}

std::wstring EscapeForMessage(const std::wstring& text) {
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring escaped;
    escaped.reserve(text.size());
    for (wchar_t c : text) {
        if (c < 0x20 || c == 0x7F) {
            escaped += L"\\x";
            escaped += kDigits[(c >> 4) & 0x0F];
            escaped += kDigits[c & 0x0F];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::wstring InvalidAddressMessage(const std::wstring& address) {
    return L"Adresse du technicien invalide : " + EscapeForMessage(address);
}

}  // namespace directory
