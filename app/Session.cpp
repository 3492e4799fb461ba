// The launcher's use cases over the session's ports.
#include "app/Session.h"

#include <algorithm>

#include "app/Clock.h"
#include "directory/AddressRule.h"
#include "directory/DirectoryReader.h"
#include "directory/DownloadProgress.h"
#include "platform/Failure.h"
#include "platform/PathText.h"
#include "platform/Wait.h"
#include "vnc/CommandLines.h"
#include "vnc/LaunchResult.h"
#include "watchdog/ProcessEntry.h"

namespace session {

namespace {

constexpr wchar_t kSaveQuestion[] =
    L"\u00cates vous s\u00fbr de mettre \u00e0 jour le fichier INI?";
constexpr wchar_t kNoTechnicianMessage[] =
    L"Le texte ne contient aucun technicien : le fichier INI n'a pas \u00e9t\u00e9 modifi\u00e9.";

}  // namespace

Session::Session(SessionView& view, SessionSystem& system, DirectoryFiles& directory,
                 SessionSettings settings)
    : view_(view), system_(system), directory_(directory), settings_(std::move(settings)) {}

// ---- Start ----------------------------------------------------------------------------------

void Session::Start() {
    const std::wstring programFolder = platform::FolderOf(system_.ProgramPath());
    const std::wstring bits = system_.SystemBits();
    // The server folder, absolute, before anything can fail: no later command may name a bare
    // "WinVNC.exe", which the shell would take from the working folder (a Downloads folder).
    vncDir_ = programFolder + bits + L"\\";
    serverFolderNamed_ = !bits.empty();
    view_.ShowCaption(L"Kalvane v" + settings_.appVersion + L"  OS=" + bits);
    view_.ShowFirstPage();
    // Without its server the start stops here, as at a failed step, and says where it looked.
    if (SaysServerMissing()) return;
    system_.WriteServerSettings(vncDir_, vnc::ServerSettingValues(settings_.server, bits));
    const uint32_t closes = closesBegun_;
    watchdog::RemoveLeftoverVncProcesses(watchdog_);
    // A close let in by the cleanup's waits has stopped everything: nothing starts behind it.
    if (closesBegun_ != closes) return;
    system_.Launch(ServerFile(), L"-run", vncDir_);

    const auto addresses = system_.LocalIpAddresses();
    // A failed host lookup ends the start here without a word: a PC that cannot resolve its own
    // name has no network a technician could reach it through. The server runs; the directory is
    // loaded by the first confirmed save ("S", the update button).
    if (!addresses) return;
    for (const auto& address : *addresses) view_.AppendLine(L"Adresse IP:" + address);

    LoadDirectory();
    view_.ShowClientCode(L"Code Client:" + system_.ReadIniString(programFolder + L"..\\qorvel.ini",
                                                                 L"identification", L"ent_ref",
                                                                 L"000"));
}

// ---- Technician directory ---------------------------------------------------------------------

std::wstring Session::DirectoryPath() {
    return platform::WithExtension(system_.ProgramPath(), L".ini");
}

void Session::LoadDirectory() {
    directoryIni_ = DirectoryPath();
    if (const auto refusal = directory_.DirectoryRefusal(*directoryIni_))
        view_.AppendLine(*refusal);
    view_.ShowTechnicians(directory_.DirectoryNames(*directoryIni_));
}

void Session::ConfirmAndSaveDirectory() {
    // The pane is the directory until it is saved: the session's lines wait till then.
    HeldLines::Hold hold(lines_);
    if (!view_.Confirm(kSaveQuestion, true)) return;
    const std::wstring text = view_.LogText();
    // Under signed directories a text that would not load again is never saved; the pane keeps it.
    if (const auto refusal = directory_.SaveRefusal(DirectoryPath(), text))
        throw platform::Failure(*refusal);
    // One slip (a cleared pane, Enter on the question) must not wipe every technician: a text
    // without any never replaces a directory that has some.
    if (!directory::SavedTextNamesATechnician(text) &&
        !directory_.DirectoryNames(DirectoryPath()).empty())
        throw platform::Failure(kNoTechnicianMessage);
    directory_.SaveDirectory(DirectoryPath(), text);
    LoadDirectory();
}

void Session::FetchConfirmSaveDirectory() {
    // From the download on, the pane is the directory: the session's lines follow the closing
    // line.
    HeldLines::Hold hold(lines_);
    view_.ClearLog();
    const std::optional<std::wstring> text = directory_.FetchDirectory(DirectoryPath());
    if (!text) {
        view_.AppendLine(directory::kDownloadCancelledLine);
        return;
    }
    view_.ShowLogText(*text);
    ConfirmAndSaveDirectory();
    view_.ClearLog();
    view_.AppendLine(L"Mise \u00e0 jour du INI termin\u00e9!");
}

// ---- Connections ------------------------------------------------------------------------------

std::optional<std::wstring> Session::PluginFile() {
    return vnc::RequiredPluginFile(settings_.server, system_.SystemBits(), vncDir_);
}

bool Session::EncryptionReady() {
    const auto plugin = PluginFile();
    if (!plugin || system_.FileExists(*plugin)) return true;
    view_.ShowMessage(vnc::MissingPluginMessage(*plugin));
    return false;
}

bool Session::HasServer() const { return serverFolderNamed_ && system_.FileExists(ServerFile()); }

bool Session::SaysServerMissing() {
    if (HasServer()) return false;
    view_.ShowMessage(L"Impossible de lancer VNC je ne l'ai pas trouv\u00e9 la:" + vncDir_ + L"\r" +
                      L"R\u00e9installer le programme ");
    return true;
}

bool Session::ReportLaunch(const std::wstring& file, const std::wstring& parameters) {
    lines_.AppendLine(vnc::LaunchReportLine(file, parameters));
    const uint32_t result = system_.Launch(file, parameters, vncDir_);
    lines_.AppendLine(vnc::DescribeLaunchResult(result));
    return result > 32;
}

bool Session::MayConnect() {
    // The window is closing: the close stops the server, and nobody waits for an answer.
    if (Closing()) return false;
    // The end stops the server and starts it again: a connect sent now would reach the one
    // being stopped, and the end's record would then be written over the new attempt.
    if (ending_) {
        view_.ShowMessage(EndUnderWayMessage);
        return false;
    }
    return true;
}

void Session::ConnectStandard(const std::optional<std::wstring>& technician, bool keepConnection) {
    if (!MayConnect()) return;
    const std::wstring file = ServerFile();
    if (SaysServerMissing()) return;
    if (!EncryptionReady()) return;
    if (!technician) {
        view_.ShowMessage(NoTechnicianChosenMessage);
        return;
    }
    const std::wstring scrambled =
        directoryIni_ ? directory_.DirectoryAddress(*directoryIni_, *technician) : L"";
    if (scrambled.empty()) {
        view_.ShowMessage(L"Technicien non configur\u00e9 !");
        return;
    }
    const std::wstring address = directory_.DecryptAddress(scrambled);
    // Text from a downloaded file must not add options of its own to the server's command line.
    if (!directory::IsAcceptableTechnicianAddress(address)) {
        view_.ShowMessage(directory::InvalidAddressMessage(address));
        return;
    }
    if (ReportLaunch(file, vnc::StandardModeParameters(address, keepConnection)))
        BeginFollowing(L"\u00e0 " + *technician, vnc::ParseConnectAddress(address), keepConnection);
}

void Session::ConnectAdvanced(const std::optional<std::wstring>& channel, bool keepConnection) {
    if (!MayConnect()) return;
    const std::wstring file = ServerFile();
    if (SaysServerMissing()) return;
    if (!EncryptionReady()) return;
    if (!channel) {
        view_.ShowMessage(NoChannelChosenMessage);
        return;
    }
    if (ReportLaunch(file,
                     vnc::AdvancedModeParameters(*channel, keepConnection, settings_.repeaterHost)))
        BeginFollowing(L"au r\u00e9p\u00e9teur, canal " + vnc::ChannelNumber(*channel),
                       vnc::ConnectTarget{settings_.repeaterHost, settings_.repeaterPort},
                       keepConnection);
}

// ---- Following the session ---------------------------------------------------------------------

void Session::BeginFollowing(const std::wstring& who,
                             const std::optional<vnc::ConnectTarget>& target, bool keep) {
    party_ = who;
    Attempt attempt;
    attempt.who = who;
    attempt.keep = keep;
    attempt.since = system_.Tick();
    if (target) {
        attempt.endpoint.port = target->port;
        if (vnc::IsLocalhostName(target->host))
            attempt.endpoint.addresses = vnc::LoopbackAddresses();
        else
            attempt.host = target->host;
    }
    // The same command again replaces the attempt that waits for it. A kept one stays kept: the
    // server goes on reconnecting by itself, whatever the new command says.
    const auto replaced = [&](const Attempt& a) {
        return !a.connection && a.who == attempt.who && a.endpoint.port == attempt.endpoint.port;
    };
    for (const Attempt& a : attempts_) {
        if (!replaced(a)) continue;
        attempt.keep = attempt.keep || a.keep;
        if (attempt.endpoint.addresses.empty()) attempt.endpoint.addresses = a.endpoint.addresses;
    }
    std::erase_if(attempts_, replaced);
    if (!attempt.host.empty()) LookUp(attempt);
    attempts_.push_back(std::move(attempt));
    // A session that runs goes on being shown; the new command is followed beside it.
    if (phase_ != Phase::Connected) {
        view_.ShowClock(ZeroClock);
        SetPhase(Phase::Connecting, ConnectingText);
    }
    view_.EnableEndButton(true);
    if (!following_) {
        following_ = true;
        // The server may have been started again since the last session (an end's "-run").
        serverListRead_ = false;
        view_.FollowEverySecond(true);
    }
}

std::optional<vnc::TcpRow> Session::FindConnection(const std::vector<vnc::TcpRow>& rows,
                                                   const Attempt& attempt) {
    // Where Windows names the owners, a server started since the last look (its "-run" after an
    // end) is not known yet: look again before passing its connection over.
    if (vnc::NeedsFreshServerList(rows, attempt.endpoint, serverPids_)) RefreshServerList();
    return vnc::FindSessionConnection(rows, attempt.endpoint, serverPids_);
}

void Session::RefreshServerList() {
    if (serverListReadThisLook_) return;
    serverPids_ = system_.ScanProcesses().OwnIds();
    serverListRead_ = serverListReadThisLook_ = true;
}

bool Session::AccountForOtherConnections(const std::vector<vnc::TcpRow>& rows, double now) {
    std::vector<vnc::FollowedEndpoint> followed;
    for (const Attempt& attempt : attempts_) followed.push_back(attempt.endpoint);
    std::vector<vnc::TcpRow> others = vnc::OtherServerConnections(rows, followed, serverPids_);
    // A process id of the list may belong to another program by now: only what a fresh list
    // confirms is the server's.
    if (!others.empty() && !serverListReadThisLook_) {
        RefreshServerList();
        others = vnc::OtherServerConnections(rows, followed, serverPids_);
    }
    const auto among = [](const std::vector<vnc::TcpRow>& list, const vnc::TcpRow& row) {
        return std::any_of(list.begin(), list.end(),
                           [&](const vnc::TcpRow& r) { return vnc::SameConnection(r, row); });
    };
    const bool wereShown = !otherConnections_.empty();
    std::erase_if(otherConnections_, [&](const vnc::TcpRow& row) { return !among(others, row); });
    std::wstring band;
    for (const vnc::TcpRow& row : others) {
        if (among(otherConnections_, row)) continue;
        otherConnections_.push_back(row);
        band = OtherConnectionPrefix + vnc::RemoteEndText(row);
        lines_.AppendLine(band + Stamp(now));
    }
    if (band.empty()) {
        // Gone: the band speaks of the session again.
        if (wereShown && otherConnections_.empty())
            view_.ShowSessionState(phase_, phaseWords_, party_);
        return false;
    }
    // AllowIncomingConnections: what the company lets in is told, not ended.
    if (settings_.server.allowIncoming) {
        view_.ShowSessionState(phase_, band, party_);
        return false;
    }
    // Nobody asked for it: the session ends at once, as "Terminer la session" ends it, and the
    // band keeps saying why.
    End();
    view_.ShowSessionState(phase_, band, party_);
    return true;
}

void Session::Follow() {
    if (!following_ || ending_ || Closing()) return;
    const uint32_t tick = system_.Tick();
    const double now = system_.TimeOfDay();
    const std::vector<vnc::TcpRow> rows = system_.ReadConnections();
    FollowLookups(tick, now);
    serverListReadThisLook_ = false;
    // Where Windows names the owners, the server's processes are read once a session, so that
    // its other connections are told from the first look.
    if (!serverListRead_ && std::any_of(rows.begin(), rows.end(),
                                        [](const vnc::TcpRow& row) { return row.ownerPid != 0; }))
        RefreshServerList();
    if (AccountForOtherConnections(rows, now)) return;

    // The running session: still there, or ended.
    for (Attempt& attempt : attempts_) {
        if (!attempt.connection) continue;
        const bool stillUp = std::any_of(rows.begin(), rows.end(), [&](const vnc::TcpRow& row) {
            return vnc::SameConnection(row, *attempt.connection) &&
                   vnc::GoesTo(row, attempt.endpoint);
        });
        if (stillUp) {
            view_.ShowClock(Duration());
            return;
        }
        ConnectionEnded(attempt, now);
        attempt.since = tick;
    }
    std::erase_if(attempts_, [](const Attempt& a) { return a.over; });

    // A new connection: the latest command first.
    for (auto it = attempts_.rbegin(); it != attempts_.rend(); ++it) {
        const auto connection = FindConnection(rows, *it);
        if (!connection) continue;
        it->connection = connection;
        connectionStart_ = tick;
        lines_.AppendLine(ConnectedPrefix + it->who + Stamp(now));
        view_.ShowClock(ZeroClock);
        SetPhase(Phase::Connected, (PluginFile() ? EncryptedPrefix : ConnectedPrefix) + it->who);
        return;
    }

    // Commands that nobody answered, and that the server does not repeat, are given up.
    std::erase_if(attempts_, [&](const Attempt& a) {
        return !a.keep && platform::TickElapsed(a.since, tick) > GiveUpMs;
    });
    if (attempts_.empty()) {
        if (phase_ == Phase::Connecting) {
            lines_.AppendLine(NoAnswerText + Stamp(now));
            SetPhase(Phase::NoAnswer, NoAnswerText);
        }
        StopFollowing();
    }
}

void Session::ConnectionEnded(Attempt& attempt, double now) {
    const std::wstring record = StampWithDuration(now);
    attempt.connection.reset();
    if (attempt.keep) {
        // The server connects again by itself: the next connection is a new one, and its clock
        // starts from zero.
        lines_.AppendLine(DroppedText + record);
        view_.ShowClock(ZeroClock);
        SetPhase(Phase::Connecting, ReconnectingText);
        // It may come back from another address: the name is looked up again.
        if (!attempt.host.empty() && !attempt.lookup) LookUp(attempt);
        return;
    }
    lines_.AppendLine(EndedText + record);
    // The clock keeps the ended session's duration.
    view_.ShowClock(Duration());
    SetPhase(Phase::Ended, EndedText);
    attempt.over = true;  // the server does not connect again by itself
}

void Session::LookUp(Attempt& attempt) {
    if (++lastLookup_ == 0) ++lastLookup_;  // 0 means none
    attempt.lookup = lastLookup_;
    system_.StartLookup(attempt.lookup, attempt.host);
}

void Session::FollowLookups(uint32_t tick, double now) {
    for (const HostLookup& done : system_.FinishedLookups()) {
        // An attempt given up or replaced meanwhile has no use for its lookup.
        const auto it = std::find_if(attempts_.begin(), attempts_.end(),
                                     [&](const Attempt& a) { return a.lookup == done.lookup; });
        if (it == attempts_.end()) continue;
        it->lookup = 0;
        it->lookedUp = tick;
        if (!done.addresses.empty()) {
            it->endpoint.addresses = done.addresses;
            if (it->notFound && phase_ == Phase::Connecting)
                SetPhase(Phase::Connecting, ConnectingText);
            it->notFound = false;
            continue;
        }
        // Addresses found earlier are kept: a name server may fail for a moment. Said once, until
        // a lookup finds the name again.
        if (it->notFound) continue;
        it->notFound = true;
        const std::wstring words = NotFoundPrefix + it->host;
        lines_.AppendLine(words + Stamp(now));
        if (phase_ != Phase::Connected) SetPhase(Phase::Connecting, words);
    }
    // A name not found may be found a moment later; a kept connection may come back from
    // another address while the server reconnects.
    for (Attempt& attempt : attempts_) {
        if (attempt.host.empty() || attempt.lookup || attempt.connection) continue;
        if ((attempt.notFound || attempt.keep) &&
            platform::TickElapsed(attempt.lookedUp, tick) >= LookUpAgainMs)
            LookUp(attempt);
    }
}

void Session::StopFollowing() {
    attempts_.clear();
    otherConnections_.clear();
    view_.EnableEndButton(false);
    if (following_) {
        following_ = false;
        view_.FollowEverySecond(false);
    }
}

void Session::End() {
    // A close under way stops the server already; its waits let this click in.
    if (!following_ || ending_ || Closing()) return;
    if (SaysServerMissing()) return;
    ending_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{ending_};
    const bool connected = phase_ == Phase::Connected;
    const uint32_t closes = closesBegun_;
    const auto closeCame = [&] { return closesBegun_ != closes; };
    // Nothing more to follow: the ticks stop before the waits below let them in.
    StopFollowing();
    // A close let in by the waits wins: it stopped the server and had the last word, so the end
    // gives up its own polling, starts no server behind it, and writes nothing to a window
    // that goes.
    watchdog::StopVncProcesses(lines_, closeCame);
    if (closed_) return;
    if (!closeCame()) system_.Launch(ServerFile(), L"-run", vncDir_);
    const double now = system_.TimeOfDay();
    lines_.AppendLine(EndedText + (connected ? StampWithDuration(now) : Stamp(now)));
    if (connected) view_.ShowClock(Duration());
    SetPhase(Phase::Ended, EndedText);
}

void Session::SetPhase(Phase phase, const std::wstring& words) {
    phase_ = phase;
    phaseWords_ = words;
    view_.ShowSessionState(phase, words, party_);
}

std::wstring Session::TimeText(double timeOfDay) {
    return clock_text::ElapsedText(0, timeOfDay, system_.TimeSeparator());
}

std::wstring Session::Duration() {
    // From the tick counter: a clock change or the end of summer time must not move it.
    return clock_text::DurationText(platform::TickElapsed(connectionStart_, system_.Tick()),
                                    system_.TimeSeparator());
}

std::wstring Session::Stamp(double now) { return L" (" + TimeText(now) + L")"; }

std::wstring Session::StampWithDuration(double now) {
    return L" (" + TimeText(now) + L", dur\u00e9e " + Duration() + L")";
}

// ---- Watchdog and close -------------------------------------------------------------------------

void Session::StopProcess(int index) {
    const watchdog::ProcessList& listed = watchdog_.Listed();
    const std::wstring line = listed.LineAt(index);
    // Taken before the question, whose box lets a rescan in: the process of the line clicked.
    const std::optional<watchdog::VncProcess> process = listed.ProcessAt(index);
    // Another session's process is only shown: stopping it is not offered.
    if (const auto refusal = listed.RefusalAt(index)) {
        view_.ShowMessage(*refusal);
    } else if (view_.Confirm(watchdog::StopQuestion(line), false)) {
        if (process)
            watchdog_.KillListedProcess(*process);
        else
            view_.ShowMessage(watchdog::CannotStopMessage(line));  // the line names no process
    }
    watchdog_.ScanVncProcesses();
}

bool Session::Close() {
    ++closesBegun_;
    const bool mayClose = shutdown_.Run(watchdog_);
    if (mayClose) closed_ = true;
    return mayClose;
}

void Session::SendServerStop() {
    // Not reported: the close's polling sees the server's processes either way.
    if (HasServer()) system_.Launch(ServerFile(), L"-kill", vncDir_);
}

}  // namespace session
