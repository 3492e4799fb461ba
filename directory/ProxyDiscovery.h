// The proxy of a download, found as the user's Windows programs find it, and the WinHTTP
// session that goes through it.
#pragma once

#include <windows.h>
// winhttp.h needs the types of windows.h first.
#include <winhttp.h>

#include <string>

namespace directory {

// What opening a session needs of the transfer it is for. The window may give up on a
// transfer at any time, from another thread: the transfer then closes every handle it holds and
// its worker must stop at its next step.
class SessionOwner {
  public:
    // Takes over a handle just opened and returns it; throws for a null handle (the last error),
    // and to stop an abandoned transfer (the handle is closed then).
    virtual HINTERNET Keep(HINTERNET handle) = 0;
    // Throws to stop an abandoned transfer; asked after each call that may have blocked.
    virtual void StopIfAbandoned() = 0;

  protected:
    ~SessionOwner() = default;
};

struct ProxiedSession {
    HINTERNET handle = nullptr;  // held by the owner
    std::wstring proxyName;      // the named proxy in use, if known, for the failure texts
};

// A new session for a download from `host`, with the proxy that the user's Windows programs use:
// Windows' own automatic choice where it has one (8.1 and later), else the user's Internet
// Options read here (a named proxy with its bypass list, a configuration script or detection),
// direct when none is set. Throws Failure when WinHTTP refuses.
ProxiedSession OpenProxiedSession(const std::wstring& host, bool secure, SessionOwner& owner);

}  // namespace directory
