// Child-window identifiers of the main window's controls. Automation (and our end-to-end
// tests) find a control by its identifier; the image buttons also carry their hint as text.
#pragma once

enum ControlId : int {
    IDC_Panel3 = 1001,
    IDC_Image1,
    IDC_entref_lbl,
    IDC_Label3,
    IDC_Label2,
    IDC_live_btn,
    IDC_PageControl1,
    IDC_Tab_zet,
    IDC_ListBox1,
    IDC_chk_gardeconnection,
    IDC_Panel2,
    IDC_connect_quindo,
    IDC_ImgBtn1,
    IDC_tab_repeteur,
    IDC_id_display,
    IDC_connect_rpeteur,
    IDC_chk_gardeconnection2,
    IDC_TabSheet1,
    IDC_Label1,
    IDC_voir_ip,
    IDC_Label8,
    IDC_imgbtn_1,
    IDC_list_process,
    IDC_grp_1,
    IDC_Memo2,
    IDC_Button1,
    IDC_Button3,
};
