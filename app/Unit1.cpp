// The main window: layout and wiring first, then the handlers in the order of the window.
#include "app/Unit1.h"

#include <commctrl.h>

#include <cstdlib>
#include <cwchar>

#include "app/BandColours.h"
#include "app/ControlIds.h"
#include "app/MediaPlayer.h"
#include "app/Pictures.h"
#include "app/SessionSigns.h"
#include "app/SingleInstance.h"
#include "directory/Fetch.h"
#include "kalvane_settings.h"
#include "ui/Application.h"
#include "vnc/Launcher.h"
#include "vnc/ServerOptions.h"
#include "watchdog/Shutdown.h"

namespace {

constexpr COLORREF kNavy = RGB(0, 0, 128);
// The look that every action button of the window shares: a hand over it, its glyph on the
// face colour.
TImgBtn::CreateArgs ActionButton(TImgBtn::CreateArgs args) {
    args.cursor = LoadCursorW(nullptr, IDC_HAND);
    args.transparent = false;
    return args;
}

// The port on which the session counts the repeater's connection. The test build lets its
// end-to-end tests and the demo put the repeater on a free loopback port (the stand-in server
// takes the same variable); the customer's build follows port 80 alone.
uint16_t RepeaterPortToFollow() {
#ifdef KALVANE_TEST_REPEATER_PORT_FROM_ENVIRONMENT
    if (const wchar_t* text = _wgetenv(L"KALVANE_TEST_REPEATER_PORT"); text && *text) {
        const unsigned long port = std::wcstoul(text, nullptr, 10);
        if (port > 0 && port <= 65535) return static_cast<uint16_t>(port);
    }
#endif
    return vnc::RepeaterPort;
}

}  // namespace

TForm1::TForm1(std::wstring appVersion)
    : ui::Form(423, 292),
      AppVersion(std::move(appVersion)),
      system_([this](const std::wstring& url, const directory::BodyCheck& check) {
          return download_->Run(url, check);
      }),
      session_(
          *this, system_, system_,
          {AppVersion, settings::RepeaterHost, RepeaterPortToFollow(), vnc::BuildServerOptions()}) {
    // Shared: the window class keeps the icon for the program's life, and the system frees it.
    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON,
                                               0, 0, LR_DEFAULTSIZE | LR_SHARED));
    CreateWindowHandle(L"Kalvane vx.xx", icon);
    single_instance::MarkMainWindow(Handle());

    // Top band.
    Panel3 = Add<ui::Panel>({.parent = this,
                             .bounds = {0, 0, 423, 49},
                             .id = IDC_Panel3,
                             .align = ui::Align::Top,
                             .color = band_colours::Band});
    Image1 = Add<ui::Image>({.parent = Panel3,
                             .bounds = {3, 4, 148, 40},
                             .id = IDC_Image1,
                             .bitmap = LoadPictureResource(L"LOGO")});
    entref_lbl = Add<ui::Label>({.parent = Panel3,
                                 .bounds = {166, 4, 12, 13},
                                 .id = IDC_entref_lbl,
                                 .caption = L"...",
                                 .autoSize = true,
                                 .textColor = band_colours::Text});
    Label3 = Add<ui::Label>({.parent = Panel3,
                             .bounds = {166, 20, 105, 13},
                             .id = IDC_Label3,
                             .caption = L"Temps de connexion :",
                             .textColor = band_colours::Text});
    Label2 = Add<ui::Label>({.parent = Panel3,
                             .bounds = {172, 31, 44, 13},
                             .id = IDC_Label2,
                             .caption = L"00:00:00",
                             .textColor = band_colours::Text});
    // In place of "Temps de connexion :" once a session is asked for, above the clock, up to
    // the end button; a long technician name ends in "…".
    etat_lbl = Add<ui::Label>({.parent = Panel3,
                               .bounds = {166, 20, 170, 13},
                               .id = IDC_etat_lbl,
                               .textColor = band_colours::Text,
                               .endEllipsis = true,
                               .visible = false});
    // Right of the clock, up to the end button.
    fin_key_lbl = Add<ui::Label>({.parent = Panel3,
                                  .bounds = {222, 31, 114, 13},
                                  .id = IDC_fin_key_lbl,
                                  .caption = session::EndKeyBandHint,
                                  .textColor = band_colours::Text,
                                  .visible = false});
    MediaPlayer1 = std::make_unique<MediaPlayer>(Handle());
    live_btn = Add<TImgBtn>(ActionButton({.parent = Panel3,
                                          .bounds = {380, 11, 36, 28},
                                          .id = IDC_live_btn,
                                          .anchorRight = true,
                                          .glyph = LoadPictureResource(L"GLYPH_DOWNLOAD"),
                                          .hint = L"Mise \u00e0 jour"}));
    fin_session = Add<TImgBtn>(ActionButton({.parent = Panel3,
                                             .bounds = {340, 11, 36, 28},
                                             .id = IDC_fin_session,
                                             .anchorRight = true,
                                             .glyph = LoadPictureResource(L"GLYPH_END"),
                                             .hint = L"Terminer la session"}));
    // Usable only while a session is being made or runs.
    fin_session->SetEnabled(false);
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
    // The hidden pages make their controls when they are first shown.
    tab_repeteur->makeContent = [this] { MakeAdvancedPage(); };

    TabSheet1 = Add<ui::TabSheet>({.parent = PageControl1,
                                   .id = IDC_TabSheet1,
                                   .caption = L"Outils",
                                   .designWidth = 415,
                                   .designHeight = 94});
    TabSheet1->makeContent = [this] { MakeToolsPage(); };
    PageControl1->SetActivePage(0);
    // The lists have no label of their own: readers name them after what they list.
    ListBox1->SetAccessibleName(L"Techniciens");

    Timer1 = AddTimer(1000);
    // While the directory downloads, its button stops it; "S" and "x" wait for the end.
    download_ = std::make_unique<DirectoryDownload>(DirectoryDownload::Controls{
        .form = this, .pane = Memo2, .button = ImgBtn1, .locked = {Button3, Button1}});

    // Event wiring: every handler of the window, at one glance.
    onShow = [this] { FormShow(); };
    onCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    onClose = [this] { FormClose(); };
    onEscape = [this] { download_->Cancel(); };
    Image1->onClick = [this] { Image1Click(); };
    live_btn->onClick = [this] { live_btnClick(); };
    Button1->onClick = [this] { Button1Click(); };
    Button3->onClick = [this] { Button3Click(); };
    PageControl1->onChange = [this] { PageControl1Change(); };
    connect_quindo->onClick = [this] { connect_quindoClick(); };
    ImgBtn1->onClick = [this] { ImgBtn1Click(); };
    Timer1->onTimer = [this] { Timer1Timer(); };
    fin_session->onClick = [this] { fin_sessionClick(); };

    Relayout();
}

TForm1::~TForm1() = default;

void TForm1::MakeAdvancedPage() {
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
    id_display->SetAccessibleName(L"Canaux du r\u00e9p\u00e9teur");
    connect_rpeteur->onClick = [this] { connect_rpeteurClick(); };
}

void TForm1::MakeToolsPage() {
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
    list_process->SetAccessibleName(L"Processus VNC");
    voir_ip->onClick = [this] { voir_ipClick(); };
    imgbtn_1->onClick = [this] { imgbtn_1Click(); };
    list_process->onClick = [this] { list_processClick(); };
}

// ---- Log pane and session ---------------------------------------------------------------------

void TForm1::Button1Click() { Memo2->Clear(); }

void TForm1::Timer1Timer() { session_.Follow(); }

void TForm1::fin_sessionClick() { session_.End(); }

void TForm1::ShowFromIcon() {
    if (IsIconic(Handle())) ShowWindow(Handle(), SW_RESTORE);
    SetForegroundWindow(Handle());
}

// ---- Startup ------------------------------------------------------------------------------------

void TForm1::FormShow() { session_.Start(); }

// ---- Technician directory -----------------------------------------------------------------------

void TForm1::Button3Click() { session_.ConfirmAndSaveDirectory(); }

void TForm1::ImgBtn1Click() {
    // Clicked again while its download runs, the button stops it.
    if (download_->Cancel()) return;
    session_.FetchConfirmSaveDirectory();
}

// ---- Connections --------------------------------------------------------------------------------

namespace {

// The selected item's text, or nullopt when none is selected.
std::optional<std::wstring> Chosen(const ui::ListBox& list) {
    if (list.ItemIndex() < 0) return std::nullopt;
    return list.SelectedText();
}

}  // namespace

void TForm1::connect_quindoClick() {
    session_.ConnectStandard(Chosen(*ListBox1), chk_gardeconnection->Checked());
}

void TForm1::connect_rpeteurClick() {
    session_.ConnectAdvanced(Chosen(*id_display), chk_gardeconnection2->Checked());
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
        std::wstring(L"https://") + settings::ProgramDownloadHost + L"/_dl/fichiers/kalvane.exe",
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

bool TForm1::ScanVncProcesses() { return session_.ScanVncProcesses(); }

// The line's place, never its text: the scan that filled the list knows each line's process.
void TForm1::list_processClick() { session_.StopProcess(list_process->ItemIndex()); }

void TForm1::PageControl1Change() { ScanVncProcesses(); }

// ---- Shutdown -----------------------------------------------------------------------------------

void TForm1::FormCloseQuery(bool& canClose) {
    // A download in progress stops first; the close then goes on as usual.
    download_->Cancel();
    canClose = session_.Close();
}

void TForm1::FormClose() {
    single_instance::UnmarkMainWindow(Handle());
    // The session's icon goes and the end key is heard no more.
    if (endKey_) endKey_->SetActive(false);
    if (icon_) icon_->Remove();
}

// ---- What the session core shows and asks -----------------------------------------------------

void TForm1::AppendLine(const std::wstring& line) { Memo2->AppendLine(line); }

void TForm1::ShowProcesses(const std::vector<std::wstring>& lines) {
    // Until "Outils" is first shown there is no list: the page's own scan fills it then.
    if (list_process) list_process->SetItems(lines);
}

bool TForm1::AskQuitAnyway() {
    return ui::AskInformation(watchdog::ShutdownQuestion) == ui::Answer::Yes;
}

void TForm1::ShowLeftoverMessage() { ui::ShowMessage(watchdog::LeftoverMessage); }

void TForm1::ShowCaption(const std::wstring& caption) { SetText(caption); }

void TForm1::ShowFirstPage() { PageControl1->SetActivePage(0); }

void TForm1::ShowTechnicians(const std::vector<std::wstring>& names) {
    ListBox1->SetItems(names);
    ListBox1->SetItemIndex(0);
}

void TForm1::ShowClientCode(const std::wstring& line) { entref_lbl->SetCaption(line); }

void TForm1::ShowClock(const std::wstring& text) { Label2->SetCaption(text); }

void TForm1::ShowSessionState(session::Phase phase, const std::wstring& words,
                              const std::wstring& party) {
    // The words take the place of "Temps de connexion :": the clock below is then the session's.
    etat_lbl->SetCaption(words);
    etat_lbl->SetVisible(!words.empty());
    Label3->SetVisible(words.empty());
    if (icon_) icon_->ShowState(phase, words, party);
}

void TForm1::EnableEndButton(bool enabled) {
    fin_session->SetEnabled(enabled);
    // Whenever the button ends a session, so do the end key and the icon's menu.
    fin_key_lbl->SetVisible(enabled);
    if (enabled) MakeSessionSigns();
    if (!icon_) return;
    icon_->SetActive(enabled);
    endKey_->SetActive(enabled);
}

void TForm1::MakeSessionSigns() {
    if (icon_) return;
    // The same handler as the end button, under the same error boundary as its click.
    const auto end = [this] { fin_sessionClick(); };
    // Shared: loaded once with the program, freed by the system.
    const HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON",
                                                     IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                     GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    icon_ = std::make_unique<SessionIcon>(
        icon, SessionIcon::Handlers{.end = end, .show = [this] { ShowFromIcon(); }});
    endKey_ = std::make_unique<EndKeyHook>(end);
}

void TForm1::ShowMessage(const std::wstring& text) { ui::ShowMessage(text); }

bool TForm1::Confirm(const std::wstring& question, bool offerCancel) {
    return ui::Confirm(question, offerCancel) == ui::Answer::Yes;
}

std::wstring TForm1::LogText() { return Memo2->Text(); }

void TForm1::ShowLogText(const std::wstring& text) { Memo2->SetText(text); }

void TForm1::ClearLog() { Memo2->Clear(); }

void TForm1::FollowEverySecond(bool on) { Timer1->SetEnabled(on); }
