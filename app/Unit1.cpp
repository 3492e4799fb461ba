// The main window: layout and wiring first, then the handlers in the order of the window.
#include "app/Unit1.h"

#include <commctrl.h>

#include <cstdlib>

#include "app/Clock.h"
#include "app/ControlIds.h"
#include "app/IpAddresses.h"
#include "app/MediaPlayer.h"
#include "directory/AddressRule.h"
#include "directory/Crypt32.h"
#include "directory/Fetch.h"
#include "directory/SaveFile.h"
#include "directory/SignatureCheck.h"
#include "kalvane_settings.h"
#include "platform/Failure.h"
#include "platform/Handles.h"
#include "platform/IniFile.h"
#include "platform/PathText.h"
#include "platform/Wait.h"
#include "ui/Application.h"
#include "vnc/CommandLines.h"
#include "vnc/LaunchResult.h"
#include "vnc/Launcher.h"
#include "vnc/ServerSetup.h"
#include "watchdog/ProcessEntry.h"
#include "watchdog/ProcessScan.h"

std::wstring AppVersion;
std::wstring VncDir;
std::unique_ptr<directory::DirectoryFile> DirectoryIni;
double ConnectionStart = 0;
TForm1* Form1 = nullptr;

namespace {

constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr wchar_t kTechnicians[] = L"techniciens";

HBITMAP LoadBitmapResource(const wchar_t* name) {
    return static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

TImgBtn* MakeImageButton(ui::Form& form, ui::Control* parent, ui::Bounds b, int id,
                         const wchar_t* hint, HBITMAP glyph) {
    auto* button = form.Add<TImgBtn>(parent, b, id);
    button->SetCursor(LoadCursorW(nullptr, IDC_HAND));
    const platform::OwnedBitmap strip(glyph);  // the button keeps a copy of its own
    button->SetGlyph(strip.Get());
    button->SetTransparentColor(RGB(82, 82, 82));
    button->SetTransparent(false);
    button->SetHint(hint);
    return button;
}

// The directory file: the program's path with its extension replaced by ".ini".
std::wstring DirectoryPath() { return platform::WithExtension(app::ExeName(), L".ini"); }

bool FileExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

double NowTimeOfDay() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return clock_text::TimeOfDay(t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

std::wstring TimeSeparator() {
    wchar_t separator[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIME, separator, 8) > 1) return separator;
    return L":";
}

}  // namespace

TForm1::TForm1() : ui::Form(423, 292) {
    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON,
                                               0, 0, LR_DEFAULTSIZE));
    CreateWindowHandle(L"Kalvane vx.xx", icon);

    // Top band.
    Panel3 = Add<ui::Panel>(this, ui::Bounds{0, 0, 423, 49}, IDC_Panel3, RGB(75, 75, 75), true);
    Panel3->align = ui::Align::Top;
    Image1 = Add<ui::Image>(Panel3, ui::Bounds{3, 4, 148, 40}, IDC_Image1, LoadBitmapResource(L"LOGO"));
    entref_lbl = Add<ui::Label>(Panel3, ui::Bounds{166, 4, 12, 13}, IDC_entref_lbl, L"...", true);
    Label3 = Add<ui::Label>(Panel3, ui::Bounds{166, 20, 105, 13}, IDC_Label3, L"Temps de connexion :");
    Label2 = Add<ui::Label>(Panel3, ui::Bounds{172, 31, 44, 13}, IDC_Label2, L"00:00:00");
    MediaPlayer1 = std::make_unique<MediaPlayer>(Handle());
    live_btn = MakeImageButton(*this, Panel3, ui::Bounds{380, 11, 36, 28}, IDC_live_btn,
                               L"Mise \u00e0 jour", LoadBitmapResource(L"GLYPH_REFRESH"));
    live_btn->anchorRight = true;

    // The log area comes before the pages in the keyboard order.
    grp_1 = Add<ui::GroupBox>(this, ui::Bounds{0, 171, 423, 121}, IDC_grp_1, L"Boite de dialogue");
    grp_1->align = ui::Align::Client;
    Memo2 = Add<ui::Memo>(grp_1, ui::Bounds{2, 15, 419, 104}, IDC_Memo2);
    Memo2->align = ui::Align::Client;
    Memo2->SetText(L"\r\n");
    Button1 = Add<ui::PushButton>(grp_1, ui::Bounds{186, 4, 21, 13}, IDC_Button1, L"x");
    Button1->boldFont = true;
    Button3 = Add<ui::PushButton>(grp_1, ui::Bounds{394, -1, 21, 17}, IDC_Button3, L"S");
    Button3->boldFont = true;

    // Pages.
    PageControl1 = Add<ui::PageControl>(this, ui::Bounds{0, 49, 423, 122}, IDC_PageControl1);
    PageControl1->align = ui::Align::Top;

    Tab_zet = Add<ui::TabSheet>(PageControl1, IDC_Tab_zet, 415, 94);
    PageControl1->AddPage(Tab_zet, L"Mode standard");
    ListBox1 = Add<ui::ListBox>(Tab_zet, ui::Bounds{0, 0, 354, 77}, IDC_ListBox1, 2, 13);
    ListBox1->align = ui::Align::Client;
    chk_gardeconnection = Add<ui::CheckBox>(Tab_zet, ui::Bounds{0, 77, 415, 17},
                                            IDC_chk_gardeconnection, L"Garder la connexion");
    chk_gardeconnection->align = ui::Align::Bottom;
    Panel2 = Add<ui::Panel>(Tab_zet, ui::Bounds{354, 0, 61, 77}, IDC_Panel2, 0, false);
    Panel2->align = ui::Align::Right;
    connect_quindo = MakeImageButton(*this, Panel2, ui::Bounds{6, 0, 36, 28}, IDC_connect_quindo,
                                     L"Lancer la kalvane", LoadBitmapResource(L"GLYPH_TICK"));
    ImgBtn1 = MakeImageButton(*this, Panel2, ui::Bounds{6, 34, 36, 28}, IDC_ImgBtn1,
                              L"R\u00e9cup\u00e9rer liste \u00e0 jour", LoadBitmapResource(L"GLYPH_GLOBE"));

    tab_repeteur = Add<ui::TabSheet>(PageControl1, IDC_tab_repeteur, 415, 94);
    PageControl1->AddPage(tab_repeteur, L"Mode avanc\u00e9");
    id_display = Add<ui::ListBox>(tab_repeteur, ui::Bounds{0, 0, 354, 77}, IDC_id_display, 2, 13);
    id_display->align = ui::Align::Left;
    std::vector<std::wstring> channels;
    for (int channel = 1; channel <= 10; ++channel) channels.push_back(L"Canal " + std::to_wstring(channel));
    id_display->SetItems(channels);
    chk_gardeconnection2 = Add<ui::CheckBox>(tab_repeteur, ui::Bounds{0, 77, 415, 17},
                                             IDC_chk_gardeconnection2, L"Garder la connexion");
    chk_gardeconnection2->align = ui::Align::Bottom;
    connect_rpeteur = MakeImageButton(*this, tab_repeteur, ui::Bounds{376, 20, 36, 28}, IDC_connect_rpeteur,
                                      L"Lancer la kalvane", LoadBitmapResource(L"GLYPH_TICK"));

    TabSheet1 = Add<ui::TabSheet>(PageControl1, IDC_TabSheet1, 415, 94);
    PageControl1->AddPage(TabSheet1, L"Outils");
    list_process = Add<ui::ListBox>(TabSheet1, ui::Bounds{198, 3, 214, 88}, IDC_list_process, 1, 13);
    Label1 = Add<ui::Label>(TabSheet1, ui::Bounds{1, 5, 147, 13}, IDC_Label1,
                            L"Verifier ma connexion internet ");
    Label1->textColor = kNavy;
    voir_ip = MakeImageButton(*this, TabSheet1, ui::Bounds{156, 3, 36, 28}, IDC_voir_ip,
                              L"Tester la connexion internet", LoadBitmapResource(L"GLYPH_GLOBE"));
    Label8 = Add<ui::Label>(TabSheet1, ui::Bounds{3, 43, 100, 13}, IDC_Label8, L"Charger TeamViewer");
    Label8->textColor = kNavy;
    imgbtn_1 = MakeImageButton(*this, TabSheet1, ui::Bounds{156, 37, 36, 28}, IDC_imgbtn_1,
                               L"Acc\u00e8s au site TeamViewer", LoadBitmapResource(L"GLYPH_CROSS"));
    PageControl1->SetActivePage(0);

    Timer1 = AddTimer(1000);

    // Event wiring: every handler of the window, at one glance.
    onShow = [this] { FormShow(); };
    onCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    onClose = [this] { FormClose(); };
    Image1->onClick = [this] { Image1Click(); };
    live_btn->onClick = [this] { live_btnClick(); };
    Button1->onClick = [this] { Button1Click(); };
    Button3->onClick = [this] { Button3Click(); };
    PageControl1->onChange = [this] { PageControl1Change(); };
    connect_quindo->onClick = [this] { connect_quindoClick(); };
    ImgBtn1->onClick = [this] { ImgBtn1Click(); };
    connect_rpeteur->onClick = [this] { connect_rpeteurClick(); };
    voir_ip->onClick = [this] { voir_ipClick(); };
    imgbtn_1->onClick = [this] { imgbtn_1Click(); };
    list_process->onClick = [this] { list_processClick(); };
    Timer1->onTimer = [this] { Timer1Timer(); };

    Relayout();
}

TForm1::~TForm1() = default;

// ---- Log pane and clock -------------------------------------------------------------------------

void TForm1::AppendLine(const std::wstring& line) { Memo2->AppendLine(line); }

void TForm1::Button1Click() { Memo2->Clear(); }

void TForm1::Timer1Timer() {
    Label2->SetCaption(clock_text::ElapsedText(ConnectionStart, NowTimeOfDay(), TimeSeparator()));
}

// ---- Startup ----------------------------------------------------------------------------------------

void TForm1::FormShow() {
    SetText(L"Kalvane v" + AppVersion + L"  OS=" + vnc::GetSystemBits());
    PageControl1->SetActivePage(0);
    vnc::WriteServerSettings();
    VncDir = vnc::VncDirFor(app::ExeFolder());
    watchdog::RemoveLeftoverVncProcesses(*this);
    vnc::LaunchProgram(VncDir + L"WinVNC.exe", L"-run", VncDir, vnc::TLaunchShowState::lsNormal);

    auto addresses = LocalIpAddresses();
    if (!addresses) return;  // the host lookup failed: the sequence ends here, silently
    for (const auto& address : *addresses) AppendLine(L"Adresse IP:" + address);

    LoadDirectory();

    platform::IniFile hostSettings(app::ExeFolder() + L"..\\qorvel.ini");
    entref_lbl->SetCaption(L"Code Client:" + hostSettings.ReadString(L"identification", L"ent_ref", L"000"));
}

// ---- Technician directory -------------------------------------------------------------------------

void TForm1::LoadDirectory() {
    DirectoryIni.reset();
    DirectoryIni = std::make_unique<directory::DirectoryFile>(DirectoryPath());
    ListBox1->SetItems(DirectoryIni->ReadSectionKeys(kTechnicians));
    ListBox1->SetItemIndex(0);
}

namespace {

// The test build lets its end-to-end tests point the download elsewhere (a server on a free
// port, a host that only a proxy reaches); the customer's build downloads from its setting alone.
std::wstring DirectoryDownloadUrl() {
#ifdef KALVANE_TEST_DIRECTORY_URL_FROM_ENVIRONMENT
    if (const wchar_t* url = _wgetenv(L"KALVANE_TEST_DIRECTORY_URL"); url && *url) return url;
#endif
    return settings::DirectoryUrl;
}

}  // namespace

void TForm1::FetchDirectory() {
    Memo2->Clear();
    Memo2->SetText(directory::DownloadText(DirectoryDownloadUrl(), [](const std::string& body) {
        directory::CheckDownloadedDirectory(body, directory::DirectoryPublicKeys(),
                                            DirectoryPath());
    }));
}

void TForm1::Button3Click() {
    if (app::Confirm(L"\u00cates vous s\u00fbr de mettre \u00e0 jour le fichier INI?", true) != app::Answer::Yes)
        return;
    directory::SaveTextFileUtf8(DirectoryPath(), Memo2->Text());
    LoadDirectory();
}

void TForm1::ImgBtn1Click() {
    FetchDirectory();
    Button3Click();
    Memo2->Clear();
    AppendLine(L"Mise \u00e0 jour du INI termin\u00e9!");
}

// ---- Connections ------------------------------------------------------------------------------------

void TForm1::ReportLaunch(const std::wstring& file, const std::wstring& parameters) {
    AppendLine(vnc::LaunchReportLine(file, parameters));
    uint32_t result = vnc::LaunchProgram(file, parameters, VncDir, vnc::TLaunchShowState::lsNormal);
    AppendLine(vnc::DescribeLaunchResult(result));
}

void TForm1::connect_quindoClick() {
    // The clock restarts on every click, also when a check below stops without a launch.
    Timer1->SetEnabled(true);
    ConnectionStart = NowTimeOfDay();
    const std::wstring file = VncDir + L"WinVNC.exe";
    if (!FileExists(file)) {
        app::ShowMessage(L"Impossible de lancer VNC je ne l'ai pas trouv\u00e9 la:" + VncDir + L"\r" +
                         L"R\u00e9installer le programme ");
        return;
    }
    const std::wstring technician = ListBox1->SelectedText();
    const std::wstring scrambled =
        DirectoryIni ? DirectoryIni->ReadString(kTechnicians, technician, L"") : L"";
    if (scrambled.empty()) {
        app::ShowMessage(L"Technicien non configur\u00e9 !");
        return;
    }
    const std::wstring address = directory::DecryptAnsiString(
        scrambled, settings::DirectoryStartKey, settings::DirectoryKeyMultiplier,
        settings::DirectoryKeyAddend);
    // Text from a downloaded file must not add options of its own to the server's command line.
    if (!directory::IsAcceptableTechnicianAddress(address)) {
        app::ShowMessage(directory::InvalidAddressMessage(address));
        return;
    }
    ReportLaunch(file, vnc::StandardModeParameters(address, chk_gardeconnection->Checked()));
}

void TForm1::connect_rpeteurClick() {
    const std::wstring file = VncDir + L"WinVNC.exe";
    if (!FileExists(file)) {
        app::ShowMessage(L"Impossible de lancer VNC je ne l'ai pas trouv\u00e9 !!\rR\u00e9installer le programme ");
        return;
    }
    const std::wstring channel = id_display->SelectedText();
    ReportLaunch(file, vnc::AdvancedModeParameters(channel, chk_gardeconnection2->Checked(),
                                                   settings::RepeaterHost));
}

// ---- Web shortcuts and alert sound ----------------------------------------------------------------

void TForm1::voir_ipClick() {
    vnc::LaunchProgram(L"explorer.exe", std::wstring(L"http://") + settings::IpCheckHost, L"",
                       vnc::TLaunchShowState::lsNormal);
}

void TForm1::imgbtn_1Click() {
    vnc::LaunchProgram(L"explorer.exe",
                       std::wstring(L"http://") + settings::TeamViewerHost + L"/fr/index.aspx", L"",
                       vnc::TLaunchShowState::lsNormal);
}

void TForm1::live_btnClick() {
    vnc::LaunchProgram(
        L"explorer.exe",
        std::wstring(L"http://") + settings::ProgramDownloadHost + L"/_dl/fichiers/kalvane.exe",
        L"", vnc::TLaunchShowState::lsNormal);
}

void TForm1::Image1Click() {
    // Only bit 7 of the low byte is ever set among bits 4 to 7: the key is down.
    if ((GetKeyState(VK_CONTROL) & 0xF0) == 0) return;
    AppendLine(L"Merci de me r\u00e9pondre ...");
    try {
        MediaPlayer1->FileName = app::ExeFolder() + L"alerte.wav";
        MediaPlayer1->Open();
        MediaPlayer1->Play();
    } catch (const MciDeviceError& error) {
        app::ShowErrorBox(L"Une erreur est survenue lors de l'ouverture du fichier : \r" + error.Message());
    } catch (...) {
        // Every other failure of the sound is shown in the same box, never passed on.
        app::ShowErrorBox(L"Une erreur inconnue est survenue.");
    }
}

// ---- Watchdog -------------------------------------------------------------------------------------

bool TForm1::ScanVncProcesses() {
    std::vector<std::wstring> entries = watchdog::SnapshotVncEntries();
    const bool found = !entries.empty();
    if (!found) entries.push_back(watchdog::NoVncProcessLine);
    list_process->SetItems(entries);
    return found;
}

void TForm1::KillListedProcess(const std::wstring& entry) { watchdog::KillListedProcess(entry); }

void TForm1::list_processClick() {
    const std::wstring entry = list_process->SelectedText();
    if (app::Confirm(watchdog::StopQuestion(entry), false) == app::Answer::Yes)
        KillListedProcess(entry);
    ScanVncProcesses();
}

void TForm1::PageControl1Change() { ScanVncProcesses(); }

// ---- Shutdown -------------------------------------------------------------------------------------

void TForm1::FormCloseQuery(bool& canClose) { canClose = shutdown_.Run(*this); }

void TForm1::FormClose() { DirectoryIni.reset(); }

void TForm1::RequestServerStop() {
    vnc::LaunchProgram(VncDir + L"WinVNC.exe", L"-kill", VncDir, vnc::TLaunchShowState::lsNormal);
}

uint32_t TForm1::Tick() { return platform::SystemTick(); }

void TForm1::ProcessMessagesOnce() { platform::ProcessMessagesOnce(); }

void TForm1::WaitPumping(uint32_t boundMs) { platform::WaitPumpingMessages(boundMs); }

std::vector<std::wstring> TForm1::ListedEntries() { return list_process->Items(); }

bool TForm1::AskQuitAnyway() {
    return app::AskInformation(watchdog::ShutdownQuestion) == app::Answer::Yes;
}

void TForm1::ShowLeftoverMessage() { app::ShowMessage(watchdog::LeftoverMessage); }
