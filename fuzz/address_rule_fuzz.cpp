// The address rule against any text: what it accepts is one host (a name, a dotted IPv4
// address or a bracketed IPv6 address that the C library parses too) with an optional ":port"
// (0-65535) or "::port" (1-65535), and holds no blank, quote, control character or leading "-".
#include <arpa/inet.h>

#include <cstdlib>
#include <string>

#include "directory/AddressRule.h"
#include "fuzz/FuzzText.h"

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Digits only, 1 to 5 of them, value within [minimum, 65535].
bool IsNumber(const std::wstring& text, unsigned long minimum) {
    if (text.empty() || text.size() > 5) return false;
    for (wchar_t c : text)
        if (!IsDigit(c)) return false;
    const unsigned long value = std::stoul(std::string(text.begin(), text.end()));
    return value >= minimum && value <= 65535;
}

bool ParsesAs(int family, const std::wstring& host) {
    unsigned char binary[16];
    return inet_pton(family, std::string(host.begin(), host.end()).c_str(), binary) == 1;
}

void CheckAccepted(const std::wstring& address) {
    if (address.empty() || address[0] == L'-') std::abort();
    for (wchar_t c : address) {
        if (c <= 0x20 || c >= 0x7F || c == L'"' || c == L'\'') std::abort();
    }
    std::wstring host;
    std::wstring suffix;
    if (address[0] == L'[') {
        const size_t close = address.find(L']');
        if (close == std::wstring::npos) std::abort();
        host = address.substr(1, close - 1);
        suffix = address.substr(close + 1);
        if (!ParsesAs(AF_INET6, host)) std::abort();
    } else {
        const size_t colon = address.find(L':');
        host = address.substr(0, colon);
        if (colon != std::wstring::npos) suffix = address.substr(colon);
        if (host.empty() || host.find_first_not_of(L"0123456789.") == std::wstring::npos) {
            if (!ParsesAs(AF_INET, host)) std::abort();
        } else {
            // A DNS name: letters, digits, hyphens and dots, no label empty or hyphen-edged.
            if (host.size() > 253) std::abort();
            if (host.find_first_not_of(L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                       L"0123456789-.") != std::wstring::npos)
                std::abort();
            if (host.front() == L'.' || host.back() == L'.' ||
                host.find(L"..") != std::wstring::npos || host.find(L".-") != std::wstring::npos ||
                host.find(L"-.") != std::wstring::npos || host.back() == L'-')
                std::abort();
        }
    }
    if (suffix.empty()) return;
    if (suffix.rfind(L"::", 0) == 0) {
        if (!IsNumber(suffix.substr(2), 1)) std::abort();
    } else if (suffix[0] != L':' || !IsNumber(suffix.substr(1), 0)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring address = fuzz::AnyText(data, size);
    if (directory::IsAcceptableTechnicianAddress(address)) CheckAccepted(address);

    // The refusal message shows every character, control characters escaped.
    const std::wstring message = directory::InvalidAddressMessage(address);
    if (message.rfind(L"Adresse du technicien invalide : ", 0) != 0) std::abort();
    for (wchar_t c : message)
        if (c < 0x20 || c == 0x7F) std::abort();
    return 0;
}
