// The launcher's core, free of Windows: the start, the two connections and the following of
// the session they make, its end, the directory's update, stopping a VNC process and the close.
// It keeps the state that the window's handlers share (the server folder, the directory, the
// session and its clock base, the server's processes) and reaches the world through three small
// ports by role: what it shows and asks (SessionView, the window), the computer and the server
// (SessionSystem), the directory file (DirectoryFiles). Each call goes one way and gets its answer
// back, so that the states and transitions run against a fake window, clock and network in tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/HeldLines.h"
#include "vnc/Connection.h"
#include "vnc/ServerOptions.h"
#include "watchdog/Shutdown.h"
#include "watchdog/Watchdog.h"

namespace session {

// A host name's lookup once it finished: its number and the addresses (none when it failed).
struct HostLookup {
    uint32_t lookup = 0;
    std::vector<vnc::IpAddress> addresses;
};

// Where the session stands, as the band shows it.
enum class Phase {
    Idle,        // no session asked for since the start
    Connecting,  // a connect command was sent; no connection yet (or again, when kept)
    Connected,   // the server's connection is established: the clock runs
    Ended,       // the last session ended: the clock keeps its duration
    NoAnswer,    // the connect command went unanswered
};

// What the core shows and asks: the window (TForm1 privately). Calls that wait keep the window's
// messages flowing, so handlers may run nested.
struct SessionView : watchdog::WatchdogView {
    virtual void ShowCaption(const std::wstring& caption) = 0;
    virtual void ShowFirstPage() = 0;
    // Fills the technician list and selects its first name.
    virtual void ShowTechnicians(const std::vector<std::wstring>& names) = 0;
    virtual void ShowClientCode(const std::wstring& line) = 0;
    // The connection clock, "hh:mm:ss".
    virtual void ShowClock(const std::wstring& text) = 0;
    // What goes on, in words, beside the clock; empty before the first connection. The phase and
    // with whom the latest connect command connects ("à Alice Martin") come along for the
    // session's signs away from the window.
    virtual void ShowSessionState(Phase phase, const std::wstring& words,
                                  const std::wstring& party) = 0;
    // "Terminer la session": usable while a session is being made or runs; so are the end key
    // and the session's icon.
    virtual void EnableEndButton(bool enabled) = 0;
    // A plain message box: the application's title, OK.
    virtual void ShowMessage(const std::wstring& text) = 0;
    // The "Confirmer" question, Yes being the default; true for Yes.
    virtual bool Confirm(const std::wstring& question, bool offerCancel) = 0;
    // The log pane's whole text, what the user typed included.
    virtual std::wstring LogText() = 0;
    // The log pane's whole text replaced (a downloaded directory).
    virtual void ShowLogText(const std::wstring& text) = 0;
    virtual void ClearLog() = 0;
    // Calls Follow() about once a second from now on, or no more. Nothing runs while off.
    virtual void FollowEverySecond(bool on) = 0;
};

// What the core asks of the computer and the server (Windows only: WindowsSessionSystem). The
// watchdog's system half comes with it.
struct SessionSystem : virtual watchdog::WatchdogSystem {
    // The program's own full file name.
    virtual std::wstring ProgramPath() = 0;
    // "64" or "32" for the Windows it runs on, "" when Windows does not tell.
    virtual std::wstring SystemBits() = 0;
    // Writes these values into UltraVNC.ini beside the server; throws the write's failure.
    virtual void WriteServerSettings(const std::wstring& serverFolder,
                                     const std::vector<vnc::IniValue>& values) = 0;
    virtual bool FileExists(const std::wstring& path) = 0;
    // Starts a program (LaunchProgram, shown normally) and returns the shell's result code.
    virtual uint32_t Launch(const std::wstring& file, const std::wstring& parameters,
                            const std::wstring& folder) = 0;
    // The computer's IPv4 addresses by a lookup of its own name; nullopt when that fails.
    virtual std::optional<std::vector<std::wstring>> LocalIpAddresses() = 0;
    // One value of an INI file, `fallback` when it has none.
    virtual std::wstring ReadIniString(const std::wstring& path, const std::wstring& section,
                                       const std::wstring& key, const std::wstring& fallback) = 0;
    // The local time of day as a fraction of a day (clock_text::TimeOfDay).
    virtual double TimeOfDay() = 0;
    // The user's time separator.
    virtual std::wstring TimeSeparator() = 0;
    // The rows of the computer's TCP tables.
    virtual std::vector<vnc::TcpRow> ReadConnections() = 0;
    // Starts looking a host name up away from the window's thread, which never waits for a name
    // server; the addresses come back later through FinishedLookups, under `lookup`.
    virtual void StartLookup(uint32_t lookup, const std::wstring& host) = 0;
    // The lookups finished since the last call.
    virtual std::vector<HostLookup> FinishedLookups() = 0;
};

// The technician directory file, by the path the core gives.
struct DirectoryFiles {
    virtual ~DirectoryFiles() = default;
    virtual std::vector<std::wstring> DirectoryNames(const std::wstring& path) = 0;
    // A technician's scrambled address; empty when the key is missing or empty.
    virtual std::wstring DirectoryAddress(const std::wstring& path, const std::wstring& name) = 0;
    // The plain address (Crypt32 with the directory's keys); throws on a damaged value.
    virtual std::wstring DecryptAddress(const std::wstring& scrambled) = 0;
    // Downloads the current directory, checked against the file at `path`, the window showing
    // its progress and answering meanwhile; throws on failure. nullopt when the user stopped it.
    virtual std::optional<std::wstring> FetchDirectory(const std::wstring& path) = 0;
    virtual void SaveDirectory(const std::wstring& path, const std::wstring& text) = 0;
    // Why the directory file lists nobody though it has content (under signed directories, its
    // signature fails), in one line; nullopt otherwise. DirectoryNames and DirectoryAddress then
    // read nothing from it.
    virtual std::optional<std::wstring> DirectoryRefusal(const std::wstring& path) = 0;
    // Why `text`, saved as the directory file, would not load again (under signed directories:
    // it carries no valid signature of its own); nullopt when it may be saved.
    virtual std::optional<std::wstring> SaveRefusal(const std::wstring& path,
                                                    const std::wstring& text) = 0;
};

struct SessionSettings {
    std::wstring appVersion;    // shown in the caption
    std::wstring repeaterHost;  // RepeaterHost
    uint16_t repeaterPort = vnc::RepeaterPort;
    vnc::ServerOptions server;  // what UltraVNC.ini gets, and the encryption a connect needs
};

// Texts of the band and of the log pane.
inline constexpr wchar_t ConnectingText[] = L"Connexion en cours\u2026";
inline constexpr wchar_t ReconnectingText[] = L"Reconnexion en cours\u2026";
inline constexpr wchar_t ConnectedPrefix[] = L"Connect\u00e9 ";  // + "à <name>" or "au répéteur…"
// The band's words for a session that the encryption plug-in protects: kept short, before the
// name, which the band cuts off when it is long.
inline constexpr wchar_t EncryptedPrefix[] = L"Connect\u00e9 (chiffr\u00e9) ";
inline constexpr wchar_t EndedText[] = L"Session termin\u00e9e";
inline constexpr wchar_t DroppedText[] = L"Connexion perdue, reconnexion en cours\u2026";
inline constexpr wchar_t NoAnswerText[] = L"Pas de r\u00e9ponse";
// + the remote end: a connection of the server that is not the chosen technician's session.
inline constexpr wchar_t OtherConnectionPrefix[] = L"Connexion inattendue : ";
inline constexpr wchar_t NotFoundPrefix[] = L"Adresse introuvable : ";  // + the host name
inline constexpr wchar_t ZeroClock[] = L"00:00:00";
inline constexpr wchar_t NoTechnicianChosenMessage[] =
    L"Choisissez d'abord un technicien dans la liste.";
inline constexpr wchar_t NoChannelChosenMessage[] = L"Choisissez d'abord un canal dans la liste.";
// A connect while "Terminer la session" waits for the server to stop: it would reach that server.
inline constexpr wchar_t EndUnderWayMessage[] =
    L"Fin de session en cours : r\u00e9essayez dans un instant.";

// A connect command that went unanswered this long, without "Garder la connexion", is given up.
inline constexpr uint32_t GiveUpMs = 30000;
// A name whose lookup failed, or that a kept connection waits for, is looked up again this often.
inline constexpr uint32_t LookUpAgainMs = 10000;

class Session {
  public:
    Session(SessionView& view, SessionSystem& system, DirectoryFiles& directory,
            SessionSettings settings);

    // ---- Use cases, one per action of the window.
    // The start-up sequence: caption, page, server settings and folder, leftover VNC processes,
    // "-run", the address lines, the directory, the client code. A failure stops it there.
    void Start();
    // "Lancer la kalvane" on the standard page, for the chosen technician (none: nullopt).
    void ConnectStandard(const std::optional<std::wstring>& technician, bool keepConnection);
    // "Lancer la kalvane" on the advanced page, for the chosen channel (none: nullopt).
    void ConnectAdvanced(const std::optional<std::wstring>& channel, bool keepConnection);
    // Once a second while a session is being made or runs: looks at the server's connections,
    // the session's and every other one.
    void Follow();
    // "Terminer la session": stops the server and its processes, starts it again.
    void End();
    // "S": asks, then saves the log pane's text as the directory and loads it.
    void ConfirmAndSaveDirectory();
    // "Récupérer liste à jour": downloads, then as ConfirmAndSaveDirectory, then a closing line.
    void FetchConfirmSaveDirectory();
    // The process list's scan (the page change, the rescan after a click); true when one of the
    // user's own VNC processes runs.
    bool ScanVncProcesses() { return watchdog_.ScanVncProcesses(); }
    // A click on line `index` of the process list: asks, stops the process that the last scan
    // found there, lists the processes again. A line of another session's process is refused; the
    // line that names none is told. No line (-1): the list's index error.
    void StopProcess(int index);
    // Whether the window may close, after stopping the server (the shutdown sequence). Once it
    // has begun, the server gets no command but its "-kill"; once it said yes, none at all.
    bool Close();
    // The close's "-kill": sent to the program's own server only, and only when it is there.
    void SendServerStop();

    // ---- What the handlers share.
    Phase State() const { return phase_; }
    // VncDir: the server's folder with its trailing backslash, absolute (the program's own
    // folder + "64\" or "32\"); empty until the start's first step sets it.
    const std::wstring& VncDir() const { return vncDir_; }
    // Whether WinVNC.exe lies in VncDir. The server is run from there or not at all.
    bool HasServer() const;
    // DirectoryIni: the directory file's path once loaded.
    const std::optional<std::wstring>& DirectoryIni() const { return directoryIni_; }

  private:
    // A connect command being followed.
    struct Attempt {
        std::wstring who;  // "à Alice Martin", "au répéteur, canal 3"
        vnc::FollowedEndpoint endpoint;
        bool keep = false;                      // the server reconnects by itself
        uint32_t since = 0;                     // tick of the command, or of the last drop
        std::optional<vnc::TcpRow> connection;  // while established
        bool over = false;                      // ended, and not to be made again
        std::wstring host;                      // the name looked up; empty for none
        uint32_t lookup = 0;                    // the lookup under way, 0 for none
        uint32_t lookedUp = 0;                  // tick the last lookup ended
        bool notFound = false;                  // the last lookup found nothing
    };

    std::wstring ServerFile() const { return vncDir_ + L"WinVNC.exe"; }
    // A close runs (its waits let other handlers in) or said yes (the window goes).
    bool Closing() const { return closed_ || shutdown_.Running(); }
    // Whether a connect command may be sent now; tells the user when not.
    bool MayConnect();
    // The encryption plug-in this build asks for, beside the server, when it is; nullopt when
    // sessions go in the clear.
    std::optional<std::wstring> PluginFile();
    // False, after saying so, when the build encrypts and the plug-in is missing: no session
    // in the clear then.
    bool EncryptionReady();
    // Shows the missing server's message when it is missing; true then.
    bool SaysServerMissing();
    std::wstring DirectoryPath();
    void LoadDirectory();
    // The launch report of a connect command; true when the launch succeeded.
    bool ReportLaunch(const std::wstring& file, const std::wstring& parameters);
    void BeginFollowing(const std::wstring& who, const std::optional<vnc::ConnectTarget>& target,
                        bool keep);
    std::optional<vnc::TcpRow> FindConnection(const std::vector<vnc::TcpRow>& rows,
                                              const Attempt& attempt);
    // Reads the list of the server's processes, at most once a look.
    void RefreshServerList();
    // Tells the server's new other connections; unless incoming connections are allowed, ends
    // the session then. True when it ended it.
    bool AccountForOtherConnections(const std::vector<vnc::TcpRow>& rows, double now);
    void ConnectionEnded(Attempt& attempt, double now);
    void LookUp(Attempt& attempt);
    // Takes the finished lookups in, and starts those that are due again.
    void FollowLookups(uint32_t tick, double now);
    void StopFollowing();
    void SetPhase(Phase phase, const std::wstring& words);
    std::wstring TimeText(double timeOfDay);
    // The running (or last) connection's duration so far, "hh:mm:ss".
    std::wstring Duration();
    // What a log line of the session ends with: " (hh:mm:ss)" at `now`, or with the connection's
    // duration " (hh:mm:ss, durée hh:mm:ss)".
    std::wstring Stamp(double now);
    std::wstring StampWithDuration(double now);

    SessionView& view_;
    SessionSystem& system_;
    DirectoryFiles& directory_;
    // The process list and the watchdog's sequences; the server's stop is the core's own.
    watchdog::Watchdog watchdog_{view_, system_, [this] { SendServerStop(); }};
    HeldLines lines_{watchdog_};  // the session's lines, which wait while the pane is a directory
    SessionSettings settings_;
    std::wstring vncDir_;
    bool serverFolderNamed_ = false;  // Windows told the bits: VncDir is a server folder
    std::optional<std::wstring> directoryIni_;
    // ConnectionStart: the tick at which the running (or last) connection was established; its
    // duration counts from it (a clock change or the end of summer time must not move it).
    uint32_t connectionStart_ = 0;
    std::wstring party_;
    Phase phase_ = Phase::Idle;
    std::vector<Attempt> attempts_;
    uint32_t lastLookup_ = 0;
    std::vector<uint32_t> serverPids_;  // the VNC processes last found
    bool serverListRead_ = false;       // since the following began
    bool serverListReadThisLook_ = false;
    std::vector<vnc::TcpRow> otherConnections_;  // the server's other connections, told
    std::wstring phaseWords_;                    // what the band says of the phase
    bool following_ = false;
    bool ending_ = false;  // End() runs: its waits let ticks in, which must not record the end
    watchdog::ShutdownGuard shutdown_;
    // Closes begun so far: a use case whose wait let one in sees it by the count.
    uint32_t closesBegun_ = 0;
    bool closed_ = false;  // a close said yes
};

}  // namespace session
