// Lookups on threads of their own, their answers handed over under a lock.
#include "app/HostLookups.h"

#include <windows.h>

#include <cstdlib>

#include "platform/Handles.h"
#include "vnc/TcpTable.h"

struct HostLookups::Shared {
    SRWLOCK lock = SRWLOCK_INIT;
    std::vector<session::HostLookup> finished;

    void Add(session::HostLookup done) {
        AcquireSRWLockExclusive(&lock);
        finished.push_back(std::move(done));
        ReleaseSRWLockExclusive(&lock);
    }
};

namespace {

struct Job {
    std::shared_ptr<HostLookups::Shared> shared;
    uint32_t lookup;
    std::wstring host;
};

// The test build lets its end-to-end tests play a slow name server: every lookup first waits
// KALVANE_TEST_LOOKUP_DELAY_MS. The customer's build asks the name server at once.
void WaitAsASlowNameServer() {
#ifdef KALVANE_TEST_LOOKUP_DELAY_FROM_ENVIRONMENT
    if (const wchar_t* text = _wgetenv(L"KALVANE_TEST_LOOKUP_DELAY_MS"); text && *text)
        Sleep(static_cast<DWORD>(std::wcstoul(text, nullptr, 10)));
#endif
}

DWORD WINAPI RunLookup(void* parameter) {
    const std::unique_ptr<Job> job(static_cast<Job*>(parameter));
    WaitAsASlowNameServer();
    job->shared->Add({job->lookup, vnc::ResolveHost(job->host)});
    return 0;
}

}  // namespace

HostLookups::HostLookups() : shared_(std::make_shared<Shared>()) {}

HostLookups::~HostLookups() = default;

void HostLookups::Start(uint32_t lookup, const std::wstring& host) {
    auto job = std::make_unique<Job>(Job{shared_, lookup, host});
    const platform::OwnedHandle thread(CreateThread(nullptr, 0, &RunLookup, job.get(), 0, nullptr));
    if (!thread) {
        shared_->Add({lookup, {}});
        return;
    }
    job.release();  // the thread owns it now; it runs on once its handle is closed
}

std::vector<session::HostLookup> HostLookups::TakeFinished() {
    std::vector<session::HostLookup> done;
    AcquireSRWLockExclusive(&shared_->lock);
    done.swap(shared_->finished);
    ReleaseSRWLockExclusive(&shared_->lock);
    return done;
}
