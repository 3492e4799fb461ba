// Which TCP connection is the session: the technician's address read as the server reads it,
// and the rows of a TCP table matched against it, with the owner known (Windows) or not (Wine).
#include "vnc/Connection.h"

#include <gtest/gtest.h>

using namespace vnc;

namespace {

// Follows a session from the typed address to the rows of a TCP table. The address is split into
// host and port, rows are compared with an endpoint made of addresses and a port, and one row is
// picked as the session or the server's remaining connections are listed. The tables are built by
// hand with Row, so no network is needed. Owner 0 stands for a process that the system did not
// name, and the two searches treat it differently: it may be the session, but it is not listed
// among the other connections.
TEST(ConnectAddress, PortFollowsTheAddressAsTheServerReadsIt) {
    struct Case {
        std::wstring address;
        std::optional<ConnectTarget> expected;
    };
    // Without a port the target gets 5500. Brackets only delimit an IPv6 address and are dropped
    // from the host, so [fe80::1]:5501 gives fe80::1 and 5501. Port 0 gives no target after one
    // colon or two.
    const Case cases[] = {
        {L"tech.example.com", ConnectTarget{L"tech.example.com", 5500}},
        // One colon names the port itself, as two do: no display offset.
        {L"tech.example.com:5500", ConnectTarget{L"tech.example.com", 5500}},
        {L"192.168.10.20:3", ConnectTarget{L"192.168.10.20", 3}},
        {L"127.0.0.1:1", ConnectTarget{L"127.0.0.1", 1}},
        {L"192.168.10.20::5901", ConnectTarget{L"192.168.10.20", 5901}},
        {L"localhost::5500", ConnectTarget{L"localhost", 5500}},
        {L"[fe80::1]:5501", ConnectTarget{L"fe80::1", 5501}},
        {L"[::1]::6000", ConnectTarget{L"::1", 6000}},
        {L"[::1]", ConnectTarget{L"::1", 5500}},
        {L"h:65535", ConnectTarget{L"h", 65535}},
        {L"h::65535", ConnectTarget{L"h", 65535}},
        {L"h:65536", std::nullopt},
        {L"h:0", std::nullopt},
        {L"h:", std::nullopt},
        {L"h:::1", std::nullopt},
        {L"h::0", std::nullopt},
        {L"h::65536", std::nullopt},
        {L"", std::nullopt},
        {L":1", std::nullopt},
        {L"[::1", std::nullopt},
        {L"[::1]x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.address));
        const auto target = ParseConnectAddress(c.address);
        // Fatal, so that the fields below are read only when both sides hold a target.
        ASSERT_EQ(target.has_value(), c.expected.has_value());
        if (!target) continue;
        EXPECT_EQ(target->host, c.expected->host);
        EXPECT_EQ(target->port, c.expected->port);
    }
}

TEST(ConnectAddress, LocalhostNames) {
    for (const wchar_t* name :
         {L"localhost", L"LocalHost", L"repeater.localhost", L"a.b.localhost", L"localhost."})
        EXPECT_TRUE(IsLocalhostName(name)) << testing::PrintToString(std::wstring(name));
    for (const wchar_t* name :
         {L"", L".localhost", L"localhost.example.com", L"mylocalhost", L"127.0.0.1"})
        EXPECT_FALSE(IsLocalhostName(name)) << testing::PrintToString(std::wstring(name));
}

// Fills a 16-byte address from its end and leaves the leading bytes zero: {1} gives ::1. The tail
// must not exceed 16 bytes, or the copy would start before the array.
std::array<uint8_t, 16> V6Bytes(std::initializer_list<uint8_t> tail) {
    std::array<uint8_t, 16> bytes{};
    std::copy(tail.begin(), tail.end(), bytes.end() - tail.size());
    return bytes;
}

// Tables may show an IPv4 peer as ::ffff:a.b.c.d, and it must equal the plain IPv4 address for the
// searches to match it. Only the ff ff marker makes it so: the same last four bytes after zeros
// stay an IPv6 address, as does ::1.
TEST(IpAddressTest, MappedIpv4IsTheIpv4Address) {
    EXPECT_EQ(IpAddress::V6(V6Bytes({0xff, 0xff, 10, 0, 0, 7})), IpAddress::V4(10, 0, 0, 7));
    EXPECT_NE(IpAddress::V6(V6Bytes({10, 0, 0, 7})), IpAddress::V4(10, 0, 0, 7));
    EXPECT_NE(IpAddress::V6(V6Bytes({1})), IpAddress::V4(0, 0, 0, 1));
}

const IpAddress kLoopback = IpAddress::V4(127, 0, 0, 1);
const IpAddress kTechnician = IpAddress::V4(203, 0, 113, 7);
// Eight bytes given, so they land in the lower half: this is ::2001:db8:0:7, not 2001:db8::7.
const IpAddress kTechnicianV6 = IpAddress::V6(V6Bytes({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 7}));
const IpAddress kHere = IpAddress::V4(192, 168, 1, 20);
constexpr uint32_t kServer = 4100;
constexpr uint32_t kBrowser = 5200;

// Takes the remote end first because the cases vary it most; TcpRow itself starts with the local
// end. The defaults describe an established connection from kHere, port 50001. Rows that must be
// told apart by SameConnection need another local port when their remote ends are equal.
TcpRow Row(IpAddress remote, uint16_t remotePort, uint32_t owner, uint32_t state = TcpEstablished,
           IpAddress local = kHere, uint16_t localPort = 50001) {
    return TcpRow{local, localPort, remote, remotePort, state, owner};
}

// A row is the session when it is established, its remote end has one of the endpoint's addresses
// and its port, and its owner is either a listed server process or 0. An endpoint without
// addresses matches nothing here.
TEST(SessionConnection, MatchesByAddressPortStateAndOwner) {
    const FollowedEndpoint technician{{kTechnician, kTechnicianV6}, 5500};
    const FollowedEndpoint onLoopback{{kLoopback}, 5501};
    // The matching case below uses a row with remote port 80, which ties this constant to that
    // number.
    const FollowedEndpoint repeater{{kLoopback}, RepeaterPort};
    struct Case {
        const char* name;
        FollowedEndpoint endpoint;
        std::vector<TcpRow> rows;
        std::optional<size_t> session;  // the index of the row that is the session
    };
    const Case cases[] = {
        {"owner known: the server's", technician, {Row(kTechnician, 5500, kServer)}, 0},
        {"owner unknown (Wine)", technician, {Row(kTechnician, 5500, 0)}, 0},
        {"another process to the same viewer",
         technician,
         {Row(kTechnician, 5500, kBrowser)},
         std::nullopt},
        {"other processes first, then the server's",
         technician,
         {Row(kTechnician, 5500, kBrowser), Row(kTechnician, 443, kServer),
          Row(kTechnician, 5500, kServer, TcpEstablished, kHere, 50002)},
         2},
        {"another port of the technician",
         technician,
         {Row(kTechnician, 5501, kServer)},
         std::nullopt},
        {"another host on the port", technician, {Row(kHere, 5500, kServer)}, std::nullopt},
        {"still connecting (SYN-SENT)",
         technician,
         {Row(kTechnician, 5500, kServer, 3)},
         std::nullopt},
        {"closed by the viewer (CLOSE-WAIT)",
         technician,
         {Row(kTechnician, 5500, 0, 8)},
         std::nullopt},
        {"IPv6 address of the technician", technician, {Row(kTechnicianV6, 5500, kServer)}, 0},
        {"IPv4 mapped into IPv6",
         technician,
         {Row(IpAddress::V6(V6Bytes({0xff, 0xff, 203, 0, 113, 7})), 5500, 0)},
         0},
        // Both ends of a loopback connection are in the table: only the one whose remote end is
        // the viewer's port is the server's.
        {"loopback: the viewer's end is not the session",
         onLoopback,
         {Row(kLoopback, 50007, 0, TcpEstablished, kLoopback, 5501)},
         std::nullopt},
        {"loopback: both ends",
         onLoopback,
         {Row(kLoopback, 50007, 0, TcpEstablished, kLoopback, 5501),
          Row(kLoopback, 5501, 0, TcpEstablished, kLoopback, 50007)},
         1},
        {"port 5501 is not port 5500", onLoopback, {Row(kLoopback, 5500, 0)}, std::nullopt},
        {"the repeater on port 80", repeater, {Row(kLoopback, 80, kServer)}, 0},
        {"the repeater's host on another port",
         repeater,
         {Row(kLoopback, 8080, kServer)},
         std::nullopt},
        {"nothing to follow",
         FollowedEndpoint{{}, 5500},
         {Row(kTechnician, 5500, 0)},
         std::nullopt},
        {"an empty table", technician, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Process 4101 is listed but owns no row, so the list may hold more processes than the
        // table shows. In the case with three rows, row 0 fails on owner 5200 and row 1 on port
        // 443, which leaves row 2.
        const auto found = FindSessionConnection(c.rows, c.endpoint, {kServer, 4101});
        ASSERT_EQ(found.has_value(), c.session.has_value());
        if (found) {
            // Compares the ends rather than an index, as the search returns a row. Row 2 of that
            // case has local port 50002 for this reason: with the default 50001 it would look the
            // same as row 0.
            EXPECT_TRUE(SameConnection(*found, c.rows[*c.session]));
        }
    }
}

// The list of server processes can be older than the table. Only a named owner that is missing
// from the list, on a row of the followed endpoint, calls for a new list: 7777 does on port 5500
// but not on port 80. Owner 0 does not, even with an empty list, since a new list could not name
// it.
TEST(SessionConnection, AnUnknownOwnerOnTheEndpointAsksForTheServerListAgain) {
    const FollowedEndpoint technician{{kTechnician}, 5500};
    EXPECT_TRUE(NeedsFreshServerList({Row(kTechnician, 5500, 7777)}, technician, {kServer}));
    EXPECT_FALSE(NeedsFreshServerList({Row(kTechnician, 5500, kServer)}, technician, {kServer}));
    EXPECT_FALSE(NeedsFreshServerList({Row(kTechnician, 5500, 0)}, technician, {}));
    EXPECT_FALSE(NeedsFreshServerList({Row(kTechnician, 80, 7777)}, technician, {kServer}));
}

TEST(SessionConnection, SameConnectionComparesBothEnds) {
    const TcpRow a = Row(kTechnician, 5500, 0, TcpEstablished, kHere, 50001);
    // State and owner differ here and must not count, because both can change or become known
    // while the connection stays the same.
    EXPECT_TRUE(SameConnection(a, Row(kTechnician, 5500, kServer, 8, kHere, 50001)));
    EXPECT_FALSE(SameConnection(a, Row(kTechnician, 5500, 0, TcpEstablished, kHere, 50002)));
    EXPECT_FALSE(SameConnection(a, Row(kTechnicianV6, 5500, 0, TcpEstablished, kHere, 50001)));
}

constexpr uint32_t kListen = 2;
constexpr uint32_t kSynSent = 3;
constexpr uint32_t kCloseWait = 8;

// Lists the established rows owned by a listed server process, less those of a followed endpoint.
// A row is also left out when its local end is the endpoint, which covers the viewer's end of a
// loopback session. Direction matters: the technician's address on remote port 50100 is listed, as
// it is not the followed port 5500. An endpoint without addresses matches by port alone, unlike in
// the search for the session.
TEST(OtherServerConnections, EveryEstablishedConnectionOfTheServerButTheFollowedOnes) {
    const IpAddress kStranger = IpAddress::V4(198, 51, 100, 4);
    const FollowedEndpoint technician{{kTechnician, kTechnicianV6}, 5500};
    const FollowedEndpoint repeater{{kLoopback}, 47080};
    struct Case {
        const char* name;
        std::vector<FollowedEndpoint> followed;
        std::vector<TcpRow> rows;
        std::vector<size_t> others;  // the indexes of the rows listed
    };
    const Case cases[] = {
        {"the session alone", {technician}, {Row(kTechnician, 5500, kServer)}, {}},
        {"the session over IPv6", {technician}, {Row(kTechnicianV6, 5500, kServer + 1)}, {}},
        {"incoming on the server's port",
         {technician},
         {Row(kTechnician, 5500, kServer),
          Row(kStranger, 51234, kServer, TcpEstablished, kHere, 5900)},
         {1}},
        {"out to another address", {technician}, {Row(kStranger, 5500, kServer)}, {0}},
        {"out to the technician on another port",
         {technician},
         {Row(kTechnician, 5900, kServer)},
         {0}},
        {"the technician coming in",
         {technician},
         {Row(kTechnician, 50100, kServer, TcpEstablished, kHere, 5900)},
         {0}},
        {"nothing followed: every connection", {}, {Row(kTechnician, 5500, kServer)}, {0}},
        {"two followed commands",
         {technician, repeater},
         {Row(kTechnician, 5500, kServer), Row(kLoopback, 47080, kServer),
          Row(kStranger, 80, kServer)},
         {2}},
        // Both ends of a loopback session are the server's when the viewer's process is counted
        // among the VNC processes: its end is the endpoint's.
        {"the viewer's end on this computer",
         {repeater},
         {Row(kLoopback, 47080, kServer, TcpEstablished, kLoopback, 50007),
          Row(kLoopback, 50007, kServer + 1, TcpEstablished, kLoopback, 47080)},
         {}},
        {"a host that did not resolve: its port",
         {FollowedEndpoint{{}, 5500}},
         {Row(kTechnician, 5500, kServer),
          Row(kStranger, 51234, kServer, TcpEstablished, kHere, 5900)},
         {1}},
        {"a listening socket",
         {technician},
         {Row(IpAddress::V4(0, 0, 0, 0), 0, kServer, kListen, IpAddress::V4(0, 0, 0, 0), 5900)},
         {}},
        {"not established yet, or closing",
         {technician},
         {Row(kStranger, 5500, kServer, kSynSent), Row(kStranger, 5500, kServer, kCloseWait)},
         {}},
        {"another program's", {technician}, {Row(kStranger, 443, kBrowser)}, {}},
        {"owner not named (Wine)",
         {technician},
         {Row(kStranger, 51234, 0, TcpEstablished, kHere, 5900)},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two processes are listed so that rows owned by kServer + 1 are judged as the server's
        // too.
        const auto others = OtherServerConnections(c.rows, c.followed, {kServer, kServer + 1});
        // The sizes must agree before the loop indexes both lists. The loop then also requires the
        // rows in table order.
        ASSERT_EQ(others.size(), c.others.size());
        for (size_t i = 0; i < others.size(); ++i)
            EXPECT_TRUE(SameConnection(others[i], c.rows[c.others[i]]));
    }
}

// An IPv6 address is put in brackets to keep its colons apart from the port, and a mapped IPv4
// address is written in dotted form. The longest run of at least two zero groups becomes a double
// colon: in 2001:db8:0:1:0:0:0:1 the run of three is shortened and the single zero stays, giving
// 2001:db8:0:1::1.
TEST(OtherServerConnections, RemoteEndAsWritten) {
    const std::pair<IpAddress, std::wstring> cases[] = {
        {IpAddress::V4(198, 51, 100, 4), L"198.51.100.4:51234"},
        {IpAddress::V6(V6Bytes({0xff, 0xff, 10, 0, 0, 7})), L"10.0.0.7:51234"},
        {kTechnicianV6, L"[::2001:db8:0:7]:51234"},
        {IpAddress::V6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}),
         L"[2001:db8::7]:51234"},
        {IpAddress::V6(V6Bytes({1})), L"[::1]:51234"},
        {IpAddress::V6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}),
         L"[2001:db8:0:1::1]:51234"},
        // One zero group stays; of two equal runs the first is shortened.
        {IpAddress::V6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}),
         L"[2001:db8:0:1:1:1:1:1]:51234"},
        {IpAddress::V6({0x20, 0x01, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0xab, 0xcd, 0, 1}),
         L"[2001::1:0:0:abcd:1]:51234"},
        {IpAddress::V6({0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), L"[fe80::]:51234"},
    };
    for (const auto& [address, text] : cases) {
        // Only the remote end is set, as the expected text is made of nothing else.
        TcpRow row;
        row.remoteAddress = address;
        row.remotePort = 51234;
        EXPECT_EQ(RemoteEndText(row), text);
    }
}

}  // namespace
