// The session core's questions answered by the main window, its message boxes and the system.
#include "app/FormSessionPort.h"

#include <windows.h>

#include "app/Clock.h"
#include "app/IpAddresses.h"
#include "app/Unit1.h"
#include "directory/Crypt32.h"
#include "directory/DirectoryFile.h"
#include "directory/SaveFile.h"
#include "directory/SignatureCheck.h"
#include "kalvane_settings.h"
#include "platform/IniFile.h"
#include "platform/Wait.h"
#include "ui/Application.h"
#include "vnc/Launcher.h"
#include "vnc/ServerSetup.h"
#include "vnc/TcpTable.h"
#include "watchdog/ProcessEntry.h"
#include "watchdog/ProcessScan.h"
#include "watchdog/SystemWatchdogPort.h"

namespace {

// The section of the directory file whose keys are the technicians' names and whose values are
// their scrambled addresses.
constexpr wchar_t kTechnicians[] = L"techniciens";

}  // namespace

FormSessionPort::FormSessionPort(TForm1& form) : form_(form) {}

FormSessionPort::~FormSessionPort() = default;

// Makes the icon and the end key together, once; later sessions find icon_ set and reuse both.
// EnableEndButton relies on this pairing when it uses endKey_ after testing only icon_.
void FormSessionPort::MakeSessionSigns() {
    if (icon_) return;
    // The same handler as the end button, under the same error boundary as its click.
    const auto end = [this] { form_.fin_sessionClick(); };
    // Shared: loaded once with the program, freed by the system.
    const HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON",
                                                     IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                     GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    // The handlers capture this object, which owns both the icon and the end key.
    icon_ = std::make_unique<SessionIcon>(
        icon, SessionIcon::Handlers{.end = end, .show = [this] { form_.ShowFromIcon(); }});
    endKey_ = std::make_unique<EndKeyHook>(end);
}

// Switches both signs off but keeps the objects, so MakeSessionSigns would not build them again
// afterwards. The null tests cover a window closed before any session was made.
void FormSessionPort::RemoveSessionSigns() {
    if (endKey_) endKey_->SetActive(false);
    if (icon_) icon_->Remove();
}

// ---- The watchdog's questions -----------------------------------------------------------------

void FormSessionPort::AppendLine(const std::wstring& line) { form_.Memo2->AppendLine(line); }

// Goes back to the session, which sends the stop itself; FormWatchdogPort launches the server's
// program for the same question.
void FormSessionPort::RequestServerStop() { form_.Session().SendServerStop(); }

uint32_t FormSessionPort::Tick() { return platform::SystemTick(); }

void FormSessionPort::ProcessMessagesOnce() { platform::ProcessMessagesOnce(); }

void FormSessionPort::WaitPumping(uint32_t boundMs) { platform::WaitPumpingMessages(boundMs); }

bool FormSessionPort::ScanVncProcesses() { return form_.ScanVncProcesses(); }

// Gives only what OwnEntries selects from the listed processes, whereas FormWatchdogPort hands
// over every item of the window's list.
std::vector<std::wstring> FormSessionPort::ListedEntries() {
    return form_.ListedProcesses().OwnEntries();
}

// Passes this object as the port, so whatever the routine asks while it kills and waits is
// answered by the overrides here.
void FormSessionPort::KillListedProcess(const std::wstring& entry) {
    watchdog::KillListedProcessAndWait(*this, form_.ListedProcesses(), entry);
}

void FormSessionPort::ShowCannotStop(const std::wstring& entry) {
    ui::ShowMessage(watchdog::CannotStopMessage(entry));
}

// Any answer other than Yes counts as a refusal to quit.
bool FormSessionPort::AskQuitAnyway() {
    return ui::AskInformation(watchdog::ShutdownQuestion) == ui::Answer::Yes;
}

void FormSessionPort::ShowLeftoverMessage() { ui::ShowMessage(watchdog::LeftoverMessage); }

// ---- The window --------------------------------------------------------------------------------

void FormSessionPort::ShowCaption(const std::wstring& caption) { form_.SetText(caption); }

void FormSessionPort::ShowFirstPage() { form_.PageControl1->SetActivePage(0); }

void FormSessionPort::ShowTechnicians(const std::vector<std::wstring>& names) {
    form_.ListBox1->SetItems(names);
    // Selects the first name, so a new list never keeps the previous selection. The call is made
    // for an empty list too.
    form_.ListBox1->SetItemIndex(0);
}

void FormSessionPort::ShowClientCode(const std::wstring& line) {
    form_.entref_lbl->SetCaption(line);
}

void FormSessionPort::ShowClock(const std::wstring& text) { form_.Label2->SetCaption(text); }

void FormSessionPort::ShowSessionState(const std::wstring& text) {
    // The words take the place of "Temps de connexion :": the clock below is then the session's.
    form_.etat_lbl->SetCaption(text);
    // Exactly one of the two labels is visible: a text such as a session's state hides Label3, and
    // an empty text brings it back.
    form_.etat_lbl->SetVisible(!text.empty());
    form_.Label3->SetVisible(text.empty());
    // State and party are read from the session at this moment, so the session must have updated
    // them before it calls here. Before the first session there is no icon to tell.
    if (icon_) icon_->ShowState(form_.Session().State(), text, form_.Session().Party());
}

void FormSessionPort::EnableEndButton(bool enabled) {
    form_.fin_session->SetEnabled(enabled);
    // Whenever the button ends a session, so do the end key and the icon's menu.
    form_.fin_key_lbl->SetVisible(enabled);
    // The signs are made only when the button is first enabled. Disabling it before that finds no
    // icon and returns below, so a program that never runs a session installs no keyboard hook.
    if (enabled) MakeSessionSigns();
    if (!icon_) return;
    // From here on both signs follow the button in either direction, which also takes the keyboard
    // hook off when the session can no longer be ended.
    icon_->SetActive(enabled);
    endKey_->SetActive(enabled);
}

void FormSessionPort::ShowMessage(const std::wstring& text) { ui::ShowMessage(text); }

// The caller can't tell No from Cancel: both come back as false, even when offerCancel is set.
bool FormSessionPort::Confirm(const std::wstring& question, bool offerCancel) {
    return ui::Confirm(question, offerCancel) == ui::Answer::Yes;
}

std::wstring FormSessionPort::LogText() { return form_.Memo2->Text(); }

void FormSessionPort::ClearLog() { form_.Memo2->Clear(); }

void FormSessionPort::FollowEverySecond(bool on) { form_.Timer1->SetEnabled(on); }

// ---- The computer and the server ---------------------------------------------------------------

std::wstring FormSessionPort::ProgramPath() { return ui::ExeName(); }

std::wstring FormSessionPort::SystemBits() { return vnc::GetSystemBits(); }

void FormSessionPort::WriteServerSettings(const std::wstring& serverFolder,
                                          const std::vector<vnc::IniValue>& values) {
    vnc::WriteServerSettings(serverFolder, values);
}

// A folder at that path counts as no file, and so does a path whose attributes can't be read, for
// instance for lack of access.
bool FormSessionPort::FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

uint32_t FormSessionPort::Launch(const std::wstring& file, const std::wstring& parameters,
                                 const std::wstring& folder) {
    return vnc::LaunchProgram(file, parameters, folder, vnc::TLaunchShowState::lsNormal,
                              ui::ApplicationHandle());
}

std::optional<std::vector<std::wstring>> FormSessionPort::LocalIpAddresses() {
    // The leading colons reach the free function; without them this method would call itself
    // without end.
    return ::LocalIpAddresses();
}

std::wstring FormSessionPort::ReadIniString(const std::wstring& path, const std::wstring& section,
                                            const std::wstring& key, const std::wstring& fallback) {
    return platform::IniFile(path).ReadString(section, key, fallback);
}

double FormSessionPort::TimeOfDay() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    // A fraction of the local day, so 18:00 gives 0.75. It carries no date and falls back to 0 at
    // midnight, which is why ElapsedText brings a negative difference into one day.
    return clock_text::TimeOfDay(t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

std::wstring FormSessionPort::TimeSeparator() {
    wchar_t separator[8] = {};
    // The count returned includes the closing null: 0 means failure and 1 an empty separator, so
    // only 2 or more brings a usable text. Otherwise the colon stands in.
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIME, separator, 8) > 1) return separator;
    return L":";
}

std::vector<vnc::TcpRow> FormSessionPort::ReadConnections() { return vnc::ReadTcpTable(); }

// Returns without the answer, which a thread of its own fetches. The number in lookup comes back
// with the answer, so the caller can match the two in FinishedLookups.
void FormSessionPort::StartLookup(uint32_t lookup, const std::wstring& host) {
    lookups_.Start(lookup, host);
}

// Empties the store as it reads, so each answer is handed over once and the caller must keep what
// it needs. The result is empty while nothing has finished.
std::vector<session::HostLookup> FormSessionPort::FinishedLookups() {
    return lookups_.TakeFinished();
}

std::vector<uint32_t> FormSessionPort::ServerProcessIds() {
    // Scans the processes anew instead of using the list the window holds, so the ids are those of
    // this moment.
    return watchdog::ScanProcessList().OwnIds();
}

// ---- The technician directory file -------------------------------------------------------------

std::vector<std::wstring> FormSessionPort::DirectoryNames(const std::wstring& path) {
    // Each question about the directory makes its own DirectoryFile with the public keys; the port
    // keeps nothing of the file between calls.
    return directory::DirectoryFile(path, directory::DirectoryPublicKeys())
        .ReadSectionKeys(kTechnicians);
}

// Gives the address as the file stores it, still scrambled; DecryptAddress makes it readable. A
// name that isn't in the section gives an empty string.
std::wstring FormSessionPort::DirectoryAddress(const std::wstring& path, const std::wstring& name) {
    return directory::DirectoryFile(path, directory::DirectoryPublicKeys())
        .ReadString(kTechnicians, name, L"");
}

// The three settings must equal those the addresses were scrambled with; changing one makes the
// addresses in existing directories unreadable.
std::wstring FormSessionPort::DecryptAddress(const std::wstring& scrambled) {
    return directory::DecryptAnsiString(scrambled, settings::DirectoryStartKey,
                                        settings::DirectoryKeyMultiplier,
                                        settings::DirectoryKeyAddend);
}

bool FormSessionPort::FetchDirectory() { return form_.FetchDirectory(); }

void FormSessionPort::SaveDirectory(const std::wstring& path, const std::wstring& text) {
    directory::SaveTextFileUtf8(path, text);
}

std::optional<std::wstring> FormSessionPort::DirectoryRefusal(const std::wstring& path) {
    return directory::DirectoryFile(path, directory::DirectoryPublicKeys()).Refusal();
}

// Judges a text before it is written to path, whereas DirectoryRefusal judges the file already
// there. It must therefore be asked ahead of SaveDirectory.
std::optional<std::wstring> FormSessionPort::SaveRefusal(const std::wstring& path,
                                                         const std::wstring& text) {
    return directory::RefusalOfSave(text, directory::DirectoryPublicKeys(), path);
}
