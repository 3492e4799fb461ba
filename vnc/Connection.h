// Which of the computer's TCP connections is the session: the server's connection out to the
// technician's viewer or to the repeater. Plain logic on the rows of the system's TCP table, so
// that the rules are tested without Windows; TcpTable.h reads the rows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vnc {

// An IPv4 or IPv6 address as its bytes. An IPv4 address mapped into IPv6 (::ffff:a.b.c.d, as a
// dual-stack socket reports it) is its IPv4 address.
struct IpAddress {
    bool v6 = false;
    std::array<uint8_t, 16> bytes{};  // IPv4 in the first four

    static IpAddress V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
    static IpAddress V6(const std::array<uint8_t, 16>& bytes);
    friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

// Where a "-connect" sends the server: the host as written, and the port.
struct ConnectTarget {
    std::wstring host;  // a name, a dotted IPv4 address or an IPv6 address without brackets
    uint16_t port = 0;
};

// The port a viewer listens on when the address names none.
inline constexpr uint16_t DefaultViewerPort = 5500;
// The repeater's port, which the advanced mode always names.
inline constexpr uint16_t RepeaterPort = 80;

// The target of a technician's address as the server reads it: "host" goes to 5500, "host:N"
// to port N and "host::P" to port P (the server adds no display offset to either); an IPv6
// host is in brackets. nullopt when no port follows from it (a port 0 or past 65535, no host).
std::optional<ConnectTarget> ParseConnectAddress(const std::wstring& address);

// "localhost" and the names below it ("repeater.localhost"), which always mean this computer.
bool IsLocalhostName(const std::wstring& host);
// 127.0.0.1 and ::1: what a localhost name stands for.
std::vector<IpAddress> LoopbackAddresses();

// One row of the system's TCP table.
struct TcpRow {
    IpAddress localAddress;
    uint16_t localPort = 0;
    IpAddress remoteAddress;
    uint16_t remotePort = 0;
    uint32_t state = 0;     // MIB_TCP_STATE: TcpEstablished for a connection that is up
    uint32_t ownerPid = 0;  // 0 where the system does not name the owner (Wine)
};
inline constexpr uint32_t TcpEstablished = 5;

// What the session's connection goes to: the port and every address of the host.
struct FollowedEndpoint {
    std::vector<IpAddress> addresses;
    uint16_t port = 0;
};

// An established connection to one of the endpoint's addresses on its port.
bool GoesTo(const TcpRow& row, const FollowedEndpoint& endpoint);
// Whether a row may be the server's: its owner is one of the server's processes, or unknown.
bool OwnedByServer(const TcpRow& row, const std::vector<uint32_t>& serverPids);
// Whether two rows are the same connection (the same local and remote ends).
bool SameConnection(const TcpRow& a, const TcpRow& b);

// The session's connection among `rows`: the first that GoesTo the endpoint and is
// OwnedByServer; nullopt when there is none.
std::optional<TcpRow> FindSessionConnection(const std::vector<TcpRow>& rows,
                                            const FollowedEndpoint& endpoint,
                                            const std::vector<uint32_t>& serverPids);

// Whether a row goes to the endpoint from a process that is not among `serverPids`: the list
// of the server's processes may be out of date (a server started since), so it is read again.
bool NeedsFreshServerList(const std::vector<TcpRow>& rows, const FollowedEndpoint& endpoint,
                          const std::vector<uint32_t>& serverPids);

// The established connections of the server's processes that are not a followed endpoint's:
// one accepted on a port of the server (incoming), or one out to any other address. Only rows
// whose owner Windows names and that are among `serverPids` count: an unknown owner (0) may be
// anybody's. Listening sockets are not connections. Where the viewer runs on this computer,
// its own end of the connection to the endpoint is the endpoint's, not another connection. An
// endpoint without addresses (its host's lookup failed) stands for every address on its port.
std::vector<TcpRow> OtherServerConnections(const std::vector<TcpRow>& rows,
                                           const std::vector<FollowedEndpoint>& followed,
                                           const std::vector<uint32_t>& serverPids);

// The remote end of a row as written for the user: "203.0.113.7:51234", "[2001:db8::7]:51234"
// (IPv6 shortened as RFC 5952 says).
std::wstring RemoteEndText(const TcpRow& row);

}  // namespace vnc
