// The main window: layout and wiring first, then the handlers in the order of the window.
#include "app/Unit1.h"

#include <commctrl.h>

#include <cstdlib>

#include "app/Clock.h"
#include "app/ControlIds.h"
#include "app/IpAddresses.h"
#include "app/MediaPlayer.h"
#include "app/Pictures.h"
#include "directory/AddressRule.h"
#include "directory/Crypt32.h"
#include "directory/DirectoryReader.h"
#include "directory/Fetch.h"
#include "directory/SaveFile.h"
#include "directory/SignatureCheck.h"
#include "kalvane_settings.h"
#include "platform/Failure.h"
#include "platform/Handles.h"
#include "platform/IniFile.h"
#include "platform/PathText.h"
#include "ui/Application.h"
#include "vnc/CommandLines.h"
#include "vnc/LaunchResult.h"
#include "vnc/Launcher.h"
#include "vnc/ServerSetup.h"
#include "watchdog/ProcessEntry.h"
#include "watchdog/ProcessScan.h"

namespace {

constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr wchar_t kTechnicians[] = L"techniciens";
constexpr wchar_t kNoTechnicianMessage[] =
    L"Le texte ne contient aucun technicien : le fichier INI n'a pas \u00e9t\u00e9 modifi\u00e9.";

// The look that every action button of the window shares: a hand over it, its glyph on the
// face colour.
TImgBtn::CreateArgs ActionButton(TImgBtn::CreateArgs args) {
    args.cursor = LoadCursorW(nullptr, IDC_HAND);
    args.transparentColor = RGB(82, 82, 82);
    args.transparent = false;
    return args;
}

// The directory file: the program's path with its extension replaced by ".ini".
std::wstring DirectoryPath() { return platform::WithExtension(ui::ExeName(), L".ini"); }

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

TForm1::TForm1(std::wstring appVersion) : ui::Form(423, 292), AppVersion(std::move(appVersion)) {
    // Shared: the window class keeps the icon for the program's life, and the system frees it.
    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON,
                                               0, 0, LR_DEFAULTSIZE | LR_SHARED));
    CreateWindowHandle(L"Kalvane vx.xx", icon);

    // Top band.
    Panel3 = Add<ui::Panel>({.parent = this,
                             .bounds = {0, 0, 423, 49},
                             .id = IDC_Panel3,
                             .align = ui::Align::Top,
                             .color = RGB(75, 75, 75)});
    Image1 = Add<ui::Image>({.parent = Panel3,
                             .bounds = {3, 4, 148, 40},
                             .id = IDC_Image1,
                             .bitmap = LoadPictureResource(L"LOGO")});
    entref_lbl = Add<ui::Label>({.parent = Panel3,
                                 .bounds = {166, 4, 12, 13},
                                 .id = IDC_entref_lbl,
                                 .caption = L"...",
                                 .autoSize = true});
    Label3 = Add<ui::Label>({.parent = Panel3,
                             .bounds = {166, 20, 105, 13},
                             .id = IDC_Label3,
                             .caption = L"Temps de connexion :"});
    Label2 = Add<ui::Label>(
        {.parent = Panel3, .bounds = {172, 31, 44, 13}, .id = IDC_Label2, .caption = L"00:00:00"});
    MediaPlayer1 = std::make_unique<MediaPlayer>(Handle());
    live_btn = Add<TImgBtn>(ActionButton({.parent = Panel3,
                                          .bounds = {380, 11, 36, 28},
                                          .id = IDC_live_btn,
                                          .anchorRight = true,
                                          .glyph = LoadPictureResource(L"GLYPH_DOWNLOAD"),
                                          .hint = L"Mise \u00e0 jour"}));
    // The band comes last in the keyboard order: the window opens with the focus in the log
    // pane.
    Panel3->SetKeyboardOrderLast();

    // The log area comes before the pages in the keyboard order.
    grp_1 = Add<ui::GroupBox>({.parent = this,
                               .bounds = {0, 171, 423, 121},
                               .id = IDC_grp_1,
                               .align = ui::Align::Client,
                               .caption = L"Boite de dialogue"});
    Memo2 = Add<ui::Memo>({.parent = grp_1,
                           .bounds = {2, 15, 419, 104},
                           .id = IDC_Memo2,
                           .align = ui::Align::Client,
                           .text = L"\r\n"});
    Button1 = Add<ui::PushButton>({.parent = grp_1,
                                   .bounds = {186, 4, 21, 13},
                                   .id = IDC_Button1,
                                   .caption = L"x",
                                   .bold = true});
    Button3 = Add<ui::PushButton>({.parent = grp_1,
                                   .bounds = {394, -1, 21, 17},
                                   .id = IDC_Button3,
                                   .caption = L"S",
                                   .bold = true});
    // Readers name the pane after its group, and the two small buttons after their hints.
    Memo2->SetAccessibleName(grp_1->Text());
    for (auto [button, hint] : {std::pair{Button1, L"Effacer le journal"},
                                std::pair{Button3, L"Enregistrer comme annuaire"}}) {
        AddTooltip(button->Handle(), hint);
        button->SetAccessibleName(hint);
    }

    // Pages.
    PageControl1 = Add<ui::PageControl>({.parent = this,
                                         .bounds = {0, 49, 423, 122},
                                         .id = IDC_PageControl1,
                                         .align = ui::Align::Top});

    Tab_zet = Add<ui::TabSheet>({.parent = PageControl1,
                                 .id = IDC_Tab_zet,
                                 .caption = L"Mode standard",
                                 .designWidth = 415,
                                 .designHeight = 94});
    ListBox1 = Add<ui::ListBox>({.parent = Tab_zet,
                                 .bounds = {0, 0, 354, 77},
                                 .id = IDC_ListBox1,
                                 .align = ui::Align::Client,
                                 .columns = 2,
                                 .itemHeight = 13});
    chk_gardeconnection = Add<ui::CheckBox>({.parent = Tab_zet,
                                             .bounds = {0, 77, 415, 17},
                                             .id = IDC_chk_gardeconnection,
                                             .align = ui::Align::Bottom,
                                             .caption = L"Garder la connexion"});
    Panel2 = Add<ui::Panel>({.parent = Tab_zet,
                             .bounds = {354, 0, 61, 77},
                             .id = IDC_Panel2,
                             .align = ui::Align::Right});
    connect_quindo = Add<TImgBtn>(ActionButton({.parent = Panel2,
                                                .bounds = {6, 0, 36, 28},
                                                .id = IDC_connect_quindo,
                                                .glyph = LoadPictureResource(L"GLYPH_TICK"),
                                                .hint = L"Lancer la kalvane"}));
    ImgBtn1 = Add<TImgBtn>(ActionButton({.parent = Panel2,
                                         .bounds = {6, 34, 36, 28},
                                         .id = IDC_ImgBtn1,
                                         .glyph = LoadPictureResource(L"GLYPH_REFRESH"),
                                         .hint = L"R\u00e9cup\u00e9rer liste \u00e0 jour"}));

    tab_repeteur = Add<ui::TabSheet>({.parent = PageControl1,
                                      .id = IDC_tab_repeteur,
                                      .caption = L"Mode avanc\u00e9",
                                      .designWidth = 415,
                                      .designHeight = 94});
    id_display = Add<ui::ListBox>({.parent = tab_repeteur,
                                   .bounds = {0, 0, 354, 77},
                                   .id = IDC_id_display,
                                   .align = ui::Align::Left,
                                   .columns = 2,
                                   .itemHeight = 13});
    std::vector<std::wstring> channels;
    for (int channel = 1; channel <= 10; ++channel)
        channels.push_back(L"Canal " + std::to_wstring(channel));
    id_display->SetItems(channels);
    chk_gardeconnection2 = Add<ui::CheckBox>({.parent = tab_repeteur,
                                              .bounds = {0, 77, 415, 17},
                                              .id = IDC_chk_gardeconnection2,
                                              .align = ui::Align::Bottom,
                                              .caption = L"Garder la connexion"});
    connect_rpeteur = Add<TImgBtn>(ActionButton({.parent = tab_repeteur,
                                                 .bounds = {376, 20, 36, 28},
                                                 .id = IDC_connect_rpeteur,
                                                 .glyph = LoadPictureResource(L"GLYPH_TICK"),
                                                 .hint = L"Lancer la kalvane"}));

    TabSheet1 = Add<ui::TabSheet>({.parent = PageControl1,
                                   .id = IDC_TabSheet1,
                                   .caption = L"Outils",
                                   .designWidth = 415,
                                   .designHeight = 94});
    list_process = Add<ui::ListBox>({.parent = TabSheet1,
                                     .bounds = {198, 3, 214, 88},
                                     .id = IDC_list_process,
                                     .columns = 1,
                                     .itemHeight = 13});
    Label1 = Add<ui::Label>({.parent = TabSheet1,
                             .bounds = {1, 5, 147, 13},
                             .id = IDC_Label1,
                             .caption = L"Verifier ma connexion internet ",
                             .textColor = kNavy});
    voir_ip = Add<TImgBtn>(ActionButton({.parent = TabSheet1,
                                         .bounds = {156, 3, 36, 28},
                                         .id = IDC_voir_ip,
                                         .glyph = LoadPictureResource(L"GLYPH_SIGNAL"),
                                         .hint = L"Tester la connexion internet"}));
    Label8 = Add<ui::Label>({.parent = TabSheet1,
                             .bounds = {3, 43, 100, 13},
                             .id = IDC_Label8,
                             .caption = L"Charger TeamViewer",
                             .textColor = kNavy});
    imgbtn_1 = Add<TImgBtn>(ActionButton({.parent = TabSheet1,
                                          .bounds = {156, 37, 36, 28},
                                          .id = IDC_imgbtn_1,
                                          .glyph = LoadPictureResource(L"GLYPH_WEB"),
                                          .hint = L"Acc\u00e8s au site TeamViewer"}));
    PageControl1->SetActivePage(0);
    // The lists have no label of their own: readers name them after what they list.
    ListBox1->SetAccessibleName(L"Techniciens");
    id_display->SetAccessibleName(L"Canaux du r\u00e9p\u00e9teur");
    list_process->SetAccessibleName(L"Processus VNC");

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

// ---- Startup ------------------------------------------------------------------------------------

void TForm1::FormShow() {
    SetText(L"Kalvane v" + AppVersion + L"  OS=" + vnc::GetSystemBits());
    PageControl1->SetActivePage(0);
    vnc::WriteServerSettings();
    VncDir = vnc::VncDirFor(ui::ExeFolder());
    watchdog::RemoveLeftoverVncProcesses(watchdog_);
    vnc::LaunchProgram(VncDir + L"WinVNC.exe", L"-run", VncDir, vnc::TLaunchShowState::lsNormal,
                       ui::ApplicationHandle());

    auto addresses = LocalIpAddresses();
    // A failed host lookup ends the start here without a word, as it always has: a PC that cannot
    // resolve its own name has no network a technician could reach it through. The server runs;
    // the list is loaded by the first confirmed save of the directory ("S", the update button).
    if (!addresses) return;
    for (const auto& address : *addresses) AppendLine(L"Adresse IP:" + address);

    LoadDirectory();

    platform::IniFile hostSettings(ui::ExeFolder() + L"..\\qorvel.ini");
    entref_lbl->SetCaption(L"Code Client:" +
                           hostSettings.ReadString(L"identification", L"ent_ref", L"000"));
}

// ---- Technician directory -----------------------------------------------------------------------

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
    if (ui::Confirm(L"\u00cates vous s\u00fbr de mettre \u00e0 jour le fichier INI?", true) !=
        ui::Answer::Yes)
        return;
    const std::wstring text = Memo2->Text();
    // One slip (a cleared pane, Enter on the question) must not wipe every technician: a text
    // without any never replaces a directory that has some.
    if (!directory::SavedTextNamesATechnician(text) &&
        !directory::DirectoryFile(DirectoryPath()).ReadSectionKeys(kTechnicians).empty())
        throw platform::Failure(kNoTechnicianMessage);
    directory::SaveTextFileUtf8(DirectoryPath(), text);
    LoadDirectory();
}

void TForm1::ImgBtn1Click() {
    FetchDirectory();
    Button3Click();
    Memo2->Clear();
    AppendLine(L"Mise \u00e0 jour du INI termin\u00e9!");
}

// ---- Connections --------------------------------------------------------------------------------

void TForm1::ReportLaunch(const std::wstring& file, const std::wstring& parameters) {
    AppendLine(vnc::LaunchReportLine(file, parameters));
    uint32_t result = vnc::LaunchProgram(file, parameters, VncDir, vnc::TLaunchShowState::lsNormal,
                                         ui::ApplicationHandle());
    AppendLine(vnc::DescribeLaunchResult(result));
}

void TForm1::connect_quindoClick() {
    // The clock restarts on every click, also when a check below stops without a launch.
    Timer1->SetEnabled(true);
    ConnectionStart = NowTimeOfDay();
    const std::wstring file = VncDir + L"WinVNC.exe";
    if (!FileExists(file)) {
        ui::ShowMessage(L"Impossible de lancer VNC je ne l'ai pas trouv\u00e9 la:" + VncDir +
                        L"\r" + L"R\u00e9installer le programme ");
        return;
    }
    const std::wstring technician = ListBox1->SelectedText();
    const std::wstring scrambled =
        DirectoryIni ? DirectoryIni->ReadString(kTechnicians, technician, L"") : L"";
    if (scrambled.empty()) {
        ui::ShowMessage(L"Technicien non configur\u00e9 !");
        return;
    }
    const std::wstring address = directory::DecryptAnsiString(
        scrambled, settings::DirectoryStartKey, settings::DirectoryKeyMultiplier,
        settings::DirectoryKeyAddend);
    // Text from a downloaded file must not add options of its own to the server's command line.
    if (!directory::IsAcceptableTechnicianAddress(address)) {
        ui::ShowMessage(directory::InvalidAddressMessage(address));
        return;
    }
    ReportLaunch(file, vnc::StandardModeParameters(address, chk_gardeconnection->Checked()));
}

void TForm1::connect_rpeteurClick() {
    const std::wstring file = VncDir + L"WinVNC.exe";
    if (!FileExists(file)) {
        ui::ShowMessage(
            L"Impossible de lancer VNC je ne l'ai pas trouv\u00e9 !!\rR\u00e9installer le "
            L"programme ");
        return;
    }
    const std::wstring channel = id_display->SelectedText();
    ReportLaunch(file, vnc::AdvancedModeParameters(channel, chk_gardeconnection2->Checked(),
                                                   settings::RepeaterHost));
}

// ---- Web shortcuts and alert sound --------------------------------------------------------------

void TForm1::voir_ipClick() {
    vnc::LaunchProgram(vnc::WindowsExplorer(), std::wstring(L"http://") + settings::IpCheckHost,
                       L"", vnc::TLaunchShowState::lsNormal, ui::ApplicationHandle());
}

void TForm1::imgbtn_1Click() {
    vnc::LaunchProgram(vnc::WindowsExplorer(),
                       std::wstring(L"http://") + settings::TeamViewerHost + L"/fr/index.aspx", L"",
                       vnc::TLaunchShowState::lsNormal, ui::ApplicationHandle());
}

void TForm1::live_btnClick() {
    vnc::LaunchProgram(
        vnc::WindowsExplorer(),
        std::wstring(L"http://") + settings::ProgramDownloadHost + L"/_dl/fichiers/kalvane.exe",
        L"", vnc::TLaunchShowState::lsNormal, ui::ApplicationHandle());
}

void TForm1::Image1Click() {
    // Only bit 7 of the low byte is ever set among bits 4 to 7: the key is down.
    if ((GetKeyState(VK_CONTROL) & 0xF0) == 0) return;
    AppendLine(L"Merci de me r\u00e9pondre ...");
    try {
        MediaPlayer1->FileName = ui::ExeFolder() + L"alerte.wav";
        MediaPlayer1->Open();
        MediaPlayer1->Play();
    } catch (const MciDeviceError& error) {
        ui::ShowErrorBox(L"Une erreur est survenue lors de l'ouverture du fichier : \r" +
                         error.Message());
    } catch (...) {
        // Every other failure of the sound is shown in the same box, never passed on.
        ui::ShowErrorBox(L"Une erreur inconnue est survenue.");
    }
}

// ---- Watchdog -----------------------------------------------------------------------------------

bool TForm1::ScanVncProcesses() {
    std::vector<std::wstring> entries = watchdog::SnapshotVncEntries();
    const bool found = !entries.empty();
    if (!found) entries.push_back(watchdog::NoVncProcessLine);
    list_process->SetItems(entries);
    return found;
}

void TForm1::list_processClick() {
    const std::wstring entry = list_process->SelectedText();
    if (ui::Confirm(watchdog::StopQuestion(entry), false) == ui::Answer::Yes)
        KillListedProcess(entry);
    ScanVncProcesses();
}

void TForm1::KillListedProcess(const std::wstring& entry) { watchdog_.KillListedProcess(entry); }

void TForm1::PageControl1Change() { ScanVncProcesses(); }

// ---- Shutdown -----------------------------------------------------------------------------------

void TForm1::FormCloseQuery(bool& canClose) { canClose = shutdown_.Run(watchdog_); }

void TForm1::FormClose() { DirectoryIni.reset(); }
