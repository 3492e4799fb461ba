// GetExtendedTcpTable and GetAddrInfoW, turned into the plain rows and addresses of
// Connection.h.
#include "vnc/TcpTable.h"

#include <winsock2.h>
// windows.h after winsock2.h.
#include <windows.h>
#include <ws2tcpip.h>
// The TCP table types build on both.
#include <iphlpapi.h>

#include <cstring>

#include "platform/SystemLibrary.h"

namespace vnc {

namespace {

// The port sits in the low 16 bits in network order, and the upper half is masked off since it may
// hold anything. Port 5900 is stored as the bytes 17 0C, read here as 0x0C17, and ntohs turns it
// back into 0x170C.
uint16_t PortOf(DWORD networkOrder) { return ntohs(static_cast<u_short>(networkOrder & 0xFFFF)); }

// The bytes already lie in network order in memory, so they are taken one by one without a swap:
// C0 A8 01 14 gives 192.168.1.20.
IpAddress V4Of(DWORD networkOrder) {
    const auto* b = reinterpret_cast<const uint8_t*>(&networkOrder);
    return IpAddress::V4(b[0], b[1], b[2], b[3]);
}

IpAddress V6Of(const UCHAR (&bytes)[16]) {
    std::array<uint8_t, 16> copy{};
    std::memcpy(copy.data(), bytes, 16);
    return IpAddress::V6(copy);
}

// The table of one address family, grown until it fits (connections come and go meanwhile).
std::vector<char> ReadTable(ULONG family) {
    std::vector<char> buffer(16 * 1024);
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD result = KALVANE_SYSTEM_CALL(L"iphlpapi.dll", GetExtendedTcpTable)(
            buffer.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_ALL, 0);
        // The buffer keeps its full size, unused tail included, so readers must go by dwNumEntries
        // and not by the vector's size.
        if (result == NO_ERROR) return buffer;
        if (result != ERROR_INSUFFICIENT_BUFFER) break;
        // The failed call left the needed size in `size`; the extra 4096 bytes leave room for
        // connections opened before the next attempt.
        buffer.resize(size + 4096);
    }
    // An empty vector means failure only: a table read without a single connection still returns
    // at least 16 KB.
    return {};
}

}  // namespace

std::vector<TcpRow> ReadTcpTable() {
    std::vector<TcpRow> rows;
    const std::vector<char> v4 = ReadTable(AF_INET);
    if (!v4.empty()) {
        const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(v4.data());
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_TCPROW_OWNER_PID& row = table->table[i];
            rows.push_back(TcpRow{V4Of(row.dwLocalAddr), PortOf(row.dwLocalPort),
                                  V4Of(row.dwRemoteAddr), PortOf(row.dwRemotePort), row.dwState,
                                  row.dwOwningPid});
        }
    }
    // The second family is read by its own call, so the rows are not one single instant, and a
    // failure of either leaves the other's rows in place.
    const std::vector<char> v6 = ReadTable(AF_INET6);
    if (!v6.empty()) {
        const auto* table = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(v6.data());
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_TCP6ROW_OWNER_PID& row = table->table[i];
            rows.push_back(TcpRow{V6Of(row.ucLocalAddr), PortOf(row.dwLocalPort),
                                  V6Of(row.ucRemoteAddr), PortOf(row.dwRemotePort), row.dwState,
                                  row.dwOwningPid});
        }
    }
    return rows;
}

std::vector<IpAddress> ResolveHost(const std::wstring& host) {
    if (IsLocalhostName(host)) return LoopbackAddresses();
    std::vector<IpAddress> addresses;
    WSADATA data;
    // A failed start must not be matched by WSACleanup, hence the return here; past this line
    // every path runs down to the cleanup.
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return addresses;
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, the lookup may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    ADDRINFOW* found = nullptr;
    if (GetAddrInfoW(host.c_str(), nullptr, &hints, &found) == 0) {
        for (const ADDRINFOW* a = found; a; a = a->ai_next) {
            IpAddress address;
            if (a->ai_family == AF_INET) {
                const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
                address = V4Of(in->sin_addr.s_addr);
            } else if (a->ai_family == AF_INET6) {
                const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
                address = V6Of(in6->sin6_addr.s6_addr);
            } else {
                continue;
            }
            bool known = false;
            // Keeps the first occurrence of each address, so the resolver's order survives.
            for (const IpAddress& seen : addresses) known = known || seen == address;
            if (!known) addresses.push_back(address);
        }
        // The list can go now because `addresses` holds its own copies.
        FreeAddrInfoW(found);
    }
    WSACleanup();
    return addresses;
}

}  // namespace vnc
