// The session core's port on the main window and the real system: the window's controls and
// message boxes, the launcher, the clock, the TCP table, the process scan and the directory
// file. Each answer is a call or two; the rules are the core's (Session.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/EndKeyHook.h"
#include "app/HostLookups.h"
#include "app/Session.h"
#include "app/SessionIcon.h"

class TForm1;

class FormSessionPort final : public session::SessionPort {
  public:
    explicit FormSessionPort(TForm1& form);
    ~FormSessionPort();

    // The window closes: the session's icon goes and the end key is heard no more.
    void RemoveSessionSigns();

    // The watchdog's questions.
    void AppendLine(const std::wstring& line) override;
    void RequestServerStop() override;
    uint32_t Tick() override;
    void ProcessMessagesOnce() override;
    void WaitPumping(uint32_t boundMs) override;
    bool ScanVncProcesses() override;
    std::vector<std::wstring> ListedEntries() override;
    void KillListedProcess(const std::wstring& entry) override;
    void ShowCannotStop(const std::wstring& entry) override;
    bool AskQuitAnyway() override;
    void ShowLeftoverMessage() override;

    // The window.
    void ShowCaption(const std::wstring& caption) override;
    void ShowFirstPage() override;
    void ShowTechnicians(const std::vector<std::wstring>& names) override;
    void ShowClientCode(const std::wstring& line) override;
    void ShowClock(const std::wstring& text) override;
    void ShowSessionState(const std::wstring& text) override;
    void EnableEndButton(bool enabled) override;
    void ShowMessage(const std::wstring& text) override;
    bool Confirm(const std::wstring& question, bool offerCancel) override;
    std::wstring LogText() override;
    void ClearLog() override;
    void FollowEverySecond(bool on) override;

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
    std::vector<uint32_t> ServerProcessIds() override;

    // The technician directory file.
    std::vector<std::wstring> DirectoryNames(const std::wstring& path) override;
    std::wstring DirectoryAddress(const std::wstring& path, const std::wstring& name) override;
    std::wstring DecryptAddress(const std::wstring& scrambled) override;
    bool FetchDirectory() override;
    void SaveDirectory(const std::wstring& path, const std::wstring& text) override;
    std::optional<std::wstring> DirectoryRefusal(const std::wstring& path) override;
    std::optional<std::wstring> SaveRefusal(const std::wstring& path,
                                            const std::wstring& text) override;

  private:
    // The signs of a session away from the window, made at the first session.
    void MakeSessionSigns();

    TForm1& form_;
    std::unique_ptr<SessionIcon> icon_;
    std::unique_ptr<EndKeyHook> endKey_;
    HostLookups lookups_;
};
