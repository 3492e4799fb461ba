// The session core's system port on the real computer: the launcher, the clock, the TCP table, the
// host lookups, the process scan (the watchdog's system half, SystemWatchdogPort) and the
// directory file with its download. Each answer is a call or two; the rules are the core's
// (Session.h). It knows nothing of the main window: the download's window comes in as a function.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/HostLookups.h"
#include "app/Session.h"
#include "directory/Fetch.h"
#include "watchdog/SystemWatchdogPort.h"

class WindowsSessionSystem final : public session::SessionSystem,
                                   public session::DirectoryFiles,
                                   public watchdog::SystemWatchdogPort {
  public:
    // Downloads a URL with the window showing its progress (DirectoryDownload::Run): the text,
    // or nullopt when the user stopped it.
    using Download = std::function<std::optional<std::wstring>(const std::wstring& url,
                                                               const directory::BodyCheck& check)>;
    explicit WindowsSessionSystem(Download download) : download_(std::move(download)) {}

    // The computer and the server.
    std::wstring ProgramPath() override;
    std::wstring SystemBits() override;
    void WriteServerSettings(const std::wstring& serverFolder,
                             const std::vector<vnc::IniValue>& values) override;
    bool FileExists(const std::wstring& path) override;
    uint32_t Launch(const std::wstring& file, const std::wstring& parameters,
                    const std::wstring& folder) override;
    std::optional<std::vector<std::wstring>> LocalIpAddresses() override;
    std::wstring ReadIniString(const std::wstring& path, const std::wstring& section,
                               const std::wstring& key, const std::wstring& fallback) override;
    double TimeOfDay() override;
    std::wstring TimeSeparator() override;
    std::vector<vnc::TcpRow> ReadConnections() override;
    void StartLookup(uint32_t lookup, const std::wstring& host) override;
    std::vector<session::HostLookup> FinishedLookups() override;

    // The technician directory file.
    std::vector<std::wstring> DirectoryNames(const std::wstring& path) override;
    std::wstring DirectoryAddress(const std::wstring& path, const std::wstring& name) override;
    std::wstring DecryptAddress(const std::wstring& scrambled) override;
    std::optional<std::wstring> FetchDirectory(const std::wstring& path) override;
    void SaveDirectory(const std::wstring& path, const std::wstring& text) override;
    std::optional<std::wstring> DirectoryRefusal(const std::wstring& path) override;
    std::optional<std::wstring> SaveRefusal(const std::wstring& path,
                                            const std::wstring& text) override;

  private:
    Download download_;
    HostLookups lookups_;
};
