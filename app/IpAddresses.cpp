// Host lookup through the Windows Sockets 1.1 functions, imported from ws2_32.dll: a known
// DLL, always taken from the system folder, unlike wsock32.dll, which only forwards to it.
#include "app/IpAddresses.h"

#include <winsock2.h>

#include <cstdlib>
#include <cstring>

namespace {

// Windows Sockets, started for one lookup and cleaned up on every way out.
class WinsockSession {
  public:
    WinsockSession() {
        WSADATA data;
        started_ = WSAStartup(0x0101, &data) == 0;
    }
    ~WinsockSession() {
        if (started_) WSACleanup();
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    bool Started() const { return started_; }

  private:
    bool started_ = false;
};

}  // namespace

std::optional<std::vector<std::wstring>> LocalIpAddresses() {
    const WinsockSession session;
    // Without Windows Sockets there is no lookup to make: the same answer as a failed one.
    if (!session.Started()) return std::nullopt;
    char hostName[64] = {};
    gethostname(hostName, sizeof(hostName));
#ifdef KALVANE_TEST_HOST_NAME_FROM_ENVIRONMENT
    // The test build looks up KALVANE_TEST_HOST_NAME instead, so that its end-to-end tests can
    // meet a lookup that fails; the customer's build looks up its own name alone.
    if (const char* name = getenv("KALVANE_TEST_HOST_NAME"); name && *name)
        strncpy(hostName, name, sizeof(hostName) - 1);
#endif
    hostent* host = gethostbyname(hostName);
    if (!host) return std::nullopt;
    std::vector<std::wstring> addresses;
    for (char** entry = host->h_addr_list; *entry; ++entry) {
        in_addr address;
        memcpy(&address, *entry, sizeof(address));
        const char* text = inet_ntoa(address);
        addresses.emplace_back(text, text + strlen(text));
    }
    return addresses;
}
