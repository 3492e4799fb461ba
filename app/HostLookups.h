// Host name lookups away from the window's thread: each runs on a thread of its own, and its
// addresses wait here until the session picks them up on its next look. The window never waits
// for a name server.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Session.h"

class HostLookups {
  public:
    HostLookups();
    // Lookups still running finish on their own threads; their answers are dropped.
    ~HostLookups();
    HostLookups(const HostLookups&) = delete;
    HostLookups& operator=(const HostLookups&) = delete;

    // Starts looking `host` up (vnc::ResolveHost). A thread that cannot start is a lookup that
    // found nothing.
    void Start(uint32_t lookup, const std::wstring& host);
    // The lookups finished since the last call.
    std::vector<session::HostLookup> TakeFinished();

    struct Shared;  // the answers, shared with the threads, which may outlive this object

  private:
    std::shared_ptr<Shared> shared_;
};
