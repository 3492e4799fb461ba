// The session's connection among the TCP table's rows.
#include "vnc/Connection.h"

#include <algorithm>

#include "platform/AsciiText.h"

namespace vnc {

namespace {

// Digits only, at most 5, within 0 to 65535.
std::optional<uint32_t> SmallNumber(const std::wstring& text) {
    // Five digits make at most 99999, so the sum below cannot wrap and the range test after the
    // loop is exact. Leading zeros count towards the length: "005900" is refused.
    if (text.empty() || text.size() > 5) return std::nullopt;
    uint32_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - L'0');
    }
    if (value > 65535) return std::nullopt;
    return value;
}

}  // namespace

IpAddress IpAddress::V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    // The twelve bytes left over stay zero, so the defaulted == can compare whole arrays.
    IpAddress address;
    address.bytes[0] = a;
    address.bytes[1] = b;
    address.bytes[2] = c;
    address.bytes[3] = d;
    return address;
}

IpAddress IpAddress::V6(const std::array<uint8_t, 16>& bytes) {
    static constexpr uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    // A mapped address becomes plain IPv4 here, so that a dual-stack socket's row compares equal
    // to the same address held as IPv4.
    if (std::equal(std::begin(kMappedPrefix), std::end(kMappedPrefix), bytes.begin()))
        return V4(bytes[12], bytes[13], bytes[14], bytes[15]);
    IpAddress address;
    address.v6 = true;
    address.bytes = bytes;
    return address;
}

std::optional<ConnectTarget> ParseConnectAddress(const std::wstring& address) {
    std::wstring host;
    std::wstring rest;
    if (!address.empty() && address[0] == L'[') {
        const size_t close = address.find(L']');
        if (close == std::wstring::npos) return std::nullopt;
        // "[::1]:5901" has its closing bracket at 4: the host is the 3 characters "::1" and the
        // rest is ":5901".
        host = address.substr(1, close - 1);
        rest = address.substr(close + 1);
    } else {
        const size_t colon = address.find(L':');
        // Without a colon, find gives npos and substr then takes the whole address as the host.
        host = address.substr(0, colon);
        if (colon != std::wstring::npos) rest = address.substr(colon);
    }
    // Reached by an empty address, by "[]" and by one that begins with a colon.
    if (host.empty()) return std::nullopt;
    uint32_t port = DefaultViewerPort;
    if (!rest.empty()) {
        // One colon or two, the number after it is the port.
        if (rest[0] != L':') return std::nullopt;
        // rfind from position 0 tests the beginning only: "::5901" loses two characters, ":5901"
        // one. A lone ":" leaves an empty text, which SmallNumber refuses.
        const auto number = SmallNumber(rest.substr(rest.rfind(L"::", 0) == 0 ? 2 : 1));
        if (!number || *number == 0) return std::nullopt;
        port = *number;
    }
    return ConnectTarget{host, static_cast<uint16_t>(port)};
}

bool IsLocalhostName(const std::wstring& host) {
    std::wstring name = platform::AsciiLowered(host);
    if (!name.empty() && name.back() == L'.') name.pop_back();  // the root's dot
    static const std::wstring kSuffix = L".localhost";
    return name == L"localhost" ||
           (name.size() > kSuffix.size() &&
            name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0);
}

std::vector<IpAddress> LoopbackAddresses() {
    std::array<uint8_t, 16> v6Loopback{};
    v6Loopback[15] = 1;
    return {IpAddress::V4(127, 0, 0, 1), IpAddress::V6(v6Loopback)};
}

bool GoesTo(const TcpRow& row, const FollowedEndpoint& endpoint) {
    // An endpoint with port 0 or without addresses matches no row.
    return row.state == TcpEstablished && endpoint.port != 0 && row.remotePort == endpoint.port &&
           std::find(endpoint.addresses.begin(), endpoint.addresses.end(), row.remoteAddress) !=
               endpoint.addresses.end();
}

bool OwnedByServer(const TcpRow& row, const std::vector<uint32_t>& serverPids) {
    return row.ownerPid == 0 ||
           std::find(serverPids.begin(), serverPids.end(), row.ownerPid) != serverPids.end();
}

bool SameConnection(const TcpRow& a, const TcpRow& b) {
    // State and owner are left out, so a connection is still recognised after either has changed.
    return a.localAddress == b.localAddress && a.localPort == b.localPort &&
           a.remoteAddress == b.remoteAddress && a.remotePort == b.remotePort;
}

std::optional<TcpRow> FindSessionConnection(const std::vector<TcpRow>& rows,
                                            const FollowedEndpoint& endpoint,
                                            const std::vector<uint32_t>& serverPids) {
    for (const TcpRow& row : rows) {
        if (GoesTo(row, endpoint) && OwnedByServer(row, serverPids)) return row;
    }
    return std::nullopt;
}

bool NeedsFreshServerList(const std::vector<TcpRow>& rows, const FollowedEndpoint& endpoint,
                          const std::vector<uint32_t>& serverPids) {
    return std::any_of(rows.begin(), rows.end(), [&](const TcpRow& row) {
        // A row with owner 0 passes OwnedByServer, so it never asks for a new list.
        return GoesTo(row, endpoint) && !OwnedByServer(row, serverPids);
    });
}

std::vector<TcpRow> OtherServerConnections(const std::vector<TcpRow>& rows,
                                           const std::vector<FollowedEndpoint>& followed,
                                           const std::vector<uint32_t>& serverPids) {
    const auto endpointsEnd = [&](const TcpRow& row) {
        return std::any_of(followed.begin(), followed.end(), [&](const FollowedEndpoint& e) {
            // A host whose lookup gave nothing: its port alone tells its connection, which
            // would otherwise end the very session asked for.
            if (e.addresses.empty())
                return e.port != 0 && (row.remotePort == e.port || row.localPort == e.port);
            // The row seen from its other end: with a viewer here on 5500, its own row 5500 ->
            // 51000 becomes 51000 -> 5500, which GoesTo can match.
            const TcpRow reversed{row.remoteAddress, row.remotePort, row.localAddress,
                                  row.localPort,     row.state,      row.ownerPid};
            return GoesTo(row, e) || GoesTo(reversed, e);
        });
    };
    std::vector<TcpRow> others;
    for (const TcpRow& row : rows) {
        // Owner 0 is excluded first because OwnedByServer accepts it.
        if (row.state == TcpEstablished && row.ownerPid != 0 && OwnedByServer(row, serverPids) &&
            !endpointsEnd(row))
            others.push_back(row);
    }
    return others;
}

std::wstring RemoteEndText(const TcpRow& row) {
    const IpAddress& a = row.remoteAddress;
    const std::wstring port = L":" + std::to_wstring(row.remotePort);
    if (!a.v6) {
        return std::to_wstring(a.bytes[0]) + L"." + std::to_wstring(a.bytes[1]) + L"." +
               std::to_wstring(a.bytes[2]) + L"." + std::to_wstring(a.bytes[3]) + port;
    }
    uint16_t groups[8];
    for (int i = 0; i < 8; ++i)
        groups[i] = static_cast<uint16_t>(a.bytes[2 * i] << 8 | a.bytes[2 * i + 1]);
    // The longest run of two or more zero groups, the first of equal ones, becomes "::".
    int bestStart = -1, bestLength = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && groups[j] == 0) ++j;
        // The strict comparison keeps the first of equal runs, and starting from a length of 1
        // leaves a single zero group written as "0".
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        // A non-zero group leaves j at i, so i must step by one or the loop would not end;
        // otherwise it jumps past the run.
        i = j == i ? i + 1 : j;
    }
    std::wstring text;
    for (int i = 0; i < 8; ++i) {
        if (i == bestStart) {
            text += L"::";
            // The loop's own ++i makes the last step: in 2001:db8::7 the run starts at 2 with
            // length 5, so i becomes 6, then 7.
            i += bestLength - 1;
            continue;
        }
        // The separator goes before a group, and is left out at the start and after "::".
        if (!text.empty() && text.back() != L':') text += L':';
        // Lower-case hexadecimal without leading zeros.
        bool digits = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int digit = (groups[i] >> shift) & 0xF;
            // Leading zeros are skipped except in the last place: 0x0db8 gives "db8", and 0 still
            // gives "0".
            if (!digits && digit == 0 && shift > 0) continue;
            digits = true;
            text += L"0123456789abcdef"[digit];
        }
    }
    // The brackets keep the port's colon apart from those of the address.
    return L"[" + text + L"]" + port;
}

}  // namespace vnc
