// Host lookup through the Windows Sockets 1.1 functions, imported from ws2_32.dll: a known
// DLL, always taken from the system folder, unlike wsock32.dll, which only forwards to it.
#include "app/IpAddresses.h"

#include <winsock2.h>

std::optional<std::vector<std::wstring>> LocalIpAddresses() {
    WSADATA data;
    WSAStartup(0x0101, &data);
    char hostName[64] = {};
    gethostname(hostName, sizeof(hostName));
    hostent* host = gethostbyname(hostName);
    if (!host) return std::nullopt;
    std::vector<std::wstring> addresses;
    for (char** entry = host->h_addr_list; *entry; ++entry) {
        in_addr address;
        memcpy(&address, *entry, sizeof(address));
        const char* text = inet_ntoa(address);
        addresses.emplace_back(text, text + strlen(text));
    }
    WSACleanup();
    return addresses;
}
