// The safe form of a technician's address: the only text from the directory that may reach the
// server's command line, behind "-connect ".
#pragma once

#include <string>

namespace directory {

// One host (a DNS name, a dotted IPv4 address or a bracketed IPv6 address), optionally followed
// by ":" and a number (0 to 65535) or by "::" and a port (1 to 65535), and nothing else. The
// server takes either number as the port itself.
bool IsAcceptableTechnicianAddress(const std::wstring& address);

// The text with every control character (below 0x20, and 0x7F) written as \xNN.
std::wstring EscapeForMessage(const std::wstring& text);

// "Adresse du technicien invalide : " followed by the escaped address.
std::wstring InvalidAddressMessage(const std::wstring& address);

}  // namespace directory
