// The main window TForm1: its controls, the event wiring, the log pane, the connection clock,
// the startup and shutdown sequences and the handlers of every button. Global state shared by
// the handlers lives beside the window instance, as unit-level variables.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/ImgButton.h"
#include "directory/DirectoryFile.h"
#include "ui/Form.h"
#include "watchdog/Shutdown.h"

class MediaPlayer;

class TForm1 : public ui::Form, private watchdog::WatchdogPort {
public:
    TForm1();
    ~TForm1() override;

    // Controls, named as on the form.
    ui::Panel* Panel3;
    ui::Image* Image1;
    ui::Label* entref_lbl;
    ui::Label* Label3;
    ui::Label* Label2;
    TImgBtn* live_btn;
    ui::PageControl* PageControl1;
    ui::TabSheet* Tab_zet;
    ui::ListBox* ListBox1;
    ui::CheckBox* chk_gardeconnection;
    ui::Panel* Panel2;
    TImgBtn* connect_quindo;
    TImgBtn* ImgBtn1;
    ui::TabSheet* tab_repeteur;
    ui::ListBox* id_display;
    TImgBtn* connect_rpeteur;
    ui::CheckBox* chk_gardeconnection2;
    ui::TabSheet* TabSheet1;
    ui::Label* Label1;
    TImgBtn* voir_ip;
    ui::Label* Label8;
    TImgBtn* imgbtn_1;
    ui::ListBox* list_process;
    ui::GroupBox* grp_1;
    ui::Memo* Memo2;
    ui::PushButton* Button1;
    ui::PushButton* Button3;
    Timer* Timer1;
    std::unique_ptr<MediaPlayer> MediaPlayer1;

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

    // Watchdog and directory update.
    bool ScanVncProcesses();
    void KillListedProcess(const std::wstring& entry);
    void FetchDirectory();

private:
    void LoadDirectory();
    void ReportLaunch(const std::wstring& file, const std::wstring& parameters);

    // WatchdogPort: the sequences' view of this window and of the system.
    void AppendLine(const std::wstring& line) override;
    void RequestServerStop() override;
    uint32_t Tick() override;
    void ProcessMessagesOnce() override;
    void WaitPumping(uint32_t boundMs) override;
    std::vector<std::wstring> ListedEntries() override;
    bool AskQuitAnyway() override;
    void ShowLeftoverMessage() override;

    watchdog::ShutdownGuard shutdown_;
};

// Unit-level state shared by the handlers.
extern std::wstring AppVersion;
extern std::wstring VncDir;
extern std::unique_ptr<directory::DirectoryFile> DirectoryIni;
extern double ConnectionStart;
extern TForm1* Form1;
