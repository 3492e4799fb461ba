// The main window TForm1: its controls, the event wiring, and the handlers, which hand each
// action to the session core (app/Session.h). The window is the core's view (privately: only the
// core calls it so); the core reaches the computer through WindowsSessionSystem.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/DirectoryDownload.h"
#include "app/EndKeyHook.h"
#include "app/Session.h"
#include "app/SessionIcon.h"
#include "app/WindowsSessionSystem.h"
#include "controls/ImgButton.h"
#include "ui/Containers.h"
#include "ui/Form.h"
#include "ui/LeafControls.h"

class MediaPlayer;

class TForm1 : public ui::Form, private session::SessionView {
  public:
    // `appVersion` is shown in the caption.
    explicit TForm1(std::wstring appVersion);
    ~TForm1() override;

    // Controls, named as on the form, in the order of the window: the top band, the log
    // group, then the pages. The controls of "Mode avancé" and "Outils" are made when their page
    // is first shown: null until then.
    ui::Panel* Panel3;        // the dark band at the top
    ui::Image* Image1;        // the logo; Ctrl+click plays the alert sound
    ui::Label* entref_lbl;    // "Code Client:" and the client code from qorvel.ini
    ui::Label* Label3;        // "Temps de connexion :"
    ui::Label* Label2;        // the connection clock
    ui::Label* etat_lbl;      // what goes on with the session, in words, in Label3's place
    ui::Label* fin_key_lbl;   // beside the clock during a session: the key that ends it
    TImgBtn* fin_session;     // "Terminer la session": ends the session at once
    TImgBtn* live_btn;        // downloads the newest program
    ui::GroupBox* grp_1;      // the log group, "Boite de dialogue"
    ui::Memo* Memo2;          // the log pane, also the editor of the directory file
    ui::PushButton* Button1;  // "x": clears the log pane
    ui::PushButton* Button3;  // "S": saves the log pane as the directory file
    ui::PageControl* PageControl1;
    ui::TabSheet* Tab_zet;  // "Mode standard"
    ui::ListBox* ListBox1;  // the technicians of the directory
    ui::CheckBox* chk_gardeconnection;
    ui::Panel* Panel2;                  // the buttons beside the technicians
    TImgBtn* connect_quindo;            // connects to the chosen technician
    TImgBtn* ImgBtn1;                   // downloads the directory and saves it
    ui::TabSheet* tab_repeteur;         // "Mode avancé"
    ui::ListBox* id_display = nullptr;  // the repeater's channels
    ui::CheckBox* chk_gardeconnection2 = nullptr;
    TImgBtn* connect_rpeteur = nullptr;   // connects through the repeater on the chosen channel
    ui::TabSheet* TabSheet1;              // "Outils"
    ui::ListBox* list_process = nullptr;  // the VNC processes found; a click offers to stop one
    ui::Label* Label1 = nullptr;          // "Verifier ma connexion internet "
    TImgBtn* voir_ip = nullptr;           // opens the internet connection test in the browser
    ui::Label* Label8 = nullptr;          // "Charger TeamViewer"
    TImgBtn* imgbtn_1 = nullptr;          // opens the TeamViewer site in the browser
    Timer* Timer1;  // once a second while a session is being made or runs: follows it
    std::unique_ptr<MediaPlayer> MediaPlayer1;  // plays alerte.wav

    // Event handlers.
    void FormShow();
    void FormCloseQuery(bool& canClose);
    void FormClose();
    void Image1Click();
    void live_btnClick();
    void Button1Click();
    void Button3Click();
    void PageControl1Change();
    void connect_quindoClick();
    void ImgBtn1Click();
    void connect_rpeteurClick();
    void voir_ipClick();
    void imgbtn_1Click();
    void list_processClick();
    void Timer1Timer();
    void fin_sessionClick();
    // "Afficher Kalvane" in the session icon's menu: the window, restored, in front.
    void ShowFromIcon();

    // Refills list_process; true when one of the user's own VNC processes runs.
    bool ScanVncProcesses();

    std::wstring AppVersion;  // "2.06": the window's caption

  protected:
    const wchar_t* ClassName() const override { return L"TForm1"; }

  private:
    // ---- What the session core shows and asks (SessionView).
    void AppendLine(const std::wstring& line) override;
    void ShowProcesses(const std::vector<std::wstring>& lines) override;
    bool AskQuitAnyway() override;
    void ShowLeftoverMessage() override;
    void ShowCaption(const std::wstring& caption) override;
    void ShowFirstPage() override;
    void ShowTechnicians(const std::vector<std::wstring>& names) override;
    void ShowClientCode(const std::wstring& line) override;
    void ShowClock(const std::wstring& text) override;
    void ShowSessionState(session::Phase phase, const std::wstring& words,
                          const std::wstring& party) override;
    void EnableEndButton(bool enabled) override;
    void ShowMessage(const std::wstring& text) override;
    bool Confirm(const std::wstring& question, bool offerCancel) override;
    std::wstring LogText() override;
    void ShowLogText(const std::wstring& text) override;
    void ClearLog() override;
    void FollowEverySecond(bool on) override;

    // The hidden pages' controls, made when the page is first shown.
    void MakeAdvancedPage();
    void MakeToolsPage();
    // The signs of a session away from the window, made at the first session.
    void MakeSessionSigns();

    std::unique_ptr<DirectoryDownload> download_;  // the window during a directory download
    WindowsSessionSystem system_;                  // the computer, as the session core asks it
    // The state that the handlers share (VncDir, DirectoryIni, ConnectionStart, the session)
    // and the rules that change it.
    session::Session session_;
    std::unique_ptr<SessionIcon> icon_;   // the session's icon in the notification area
    std::unique_ptr<EndKeyHook> endKey_;  // the customer's own end key
};
