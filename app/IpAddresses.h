// The computer's IPv4 addresses, by a Windows Sockets 1.1 lookup of its own host name.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Dotted addresses in the lookup's order; nullopt when the lookup returns no host entry, in
// which case Windows Sockets is left started, as the start-up expects.
std::optional<std::vector<std::wstring>> LocalIpAddresses();
