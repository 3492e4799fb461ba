// The computer's IPv4 addresses, by a Windows Sockets 1.1 lookup of its own host name.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Dotted addresses in the lookup's order; nullopt when Windows Sockets cannot start or the
// lookup returns no host entry. Windows Sockets is cleaned up again either way.
std::optional<std::vector<std::wstring>> LocalIpAddresses();
