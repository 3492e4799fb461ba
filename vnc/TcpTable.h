// The Windows side of following the session: the system's TCP table and the addresses of a
// host name.
#pragma once

#include <string>
#include <vector>

#include "vnc/Connection.h"

namespace vnc {

// The rows of the IPv4 and IPv6 TCP tables with their owners (GetExtendedTcpTable of
// iphlpapi.dll, loaded from the system folder at the first call). A table that cannot be read
// gives no rows.
std::vector<TcpRow> ReadTcpTable();

// The addresses of a host: a localhost name stands for the loopback addresses, an address
// stands for itself, a name is looked up (GetAddrInfoW). None when the lookup fails.
std::vector<IpAddress> ResolveHost(const std::wstring& host);

}  // namespace vnc
