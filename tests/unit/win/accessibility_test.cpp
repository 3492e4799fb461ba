// What a screen reader reads of the main window, through MSAA as readers call it
// (AccessibleObjectFromWindow). It runs inside the window's own process: Wine answers such
// calls only there.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include <optional>
#include <string>

#include "app/ControlIds.h"
#include "app/Unit1.h"

namespace {

// The control's accessible object; null when the system gives none.
IAccessible* ObjectOf(HWND hwnd) {
    IAccessible* object = nullptr;
    // OBJID_CLIENT asks for the control's own client object; OBJID_WINDOW would describe the
    // window with its frame instead.
    if (FAILED(AccessibleObjectFromWindow(hwnd, OBJID_CLIENT, __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object))))
        return nullptr;
    // The caller owns this reference and must call Release on it.
    return object;
}

// MSAA calls take a child id in a VARIANT; CHILDID_SELF, as a VT_I4, means the object itself and
// not one of its children, such as a list's items.
VARIANT Self() {
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

// Taking the getter as a member pointer lets one helper read both the name and the default action.
std::optional<std::wstring> Text(HRESULT (STDMETHODCALLTYPE IAccessible::*read)(VARIANT, BSTR*),
                                 IAccessible* o) {
    BSTR text = nullptr;
    // Testing for S_OK and not with FAILED matters: S_FALSE is a success code by which MSAA
    // reports that the object has no such text.
    if ((o->*read)(Self(), &text) != S_OK) return std::nullopt;
    // S_OK with a null BSTR counts as an empty text, distinct from nullopt. The string is copied
    // before the BSTR, which the caller of the getter must free, is released.
    std::wstring value = text ? std::wstring(text, SysStringLen(text)) : L"";
    SysFreeString(text);
    return value;
}

// Gives -1 when the call fails or the answer is not a VT_I4; no role compared below is negative,
// so a failed read cannot match one.
long Number(HRESULT (STDMETHODCALLTYPE IAccessible::*read)(VARIANT, VARIANT*),
            IAccessible* object) {
    VARIANT value;
    VariantInit(&value);
    if (FAILED((object->*read)(Self(), &value)) || value.vt != VT_I4) return -1;
    return value.lVal;
}

struct AccessibleMainWindow : ::testing::Test {
    static void SetUpTestSuite() {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // The standard and tab control classes are registered once for the suite, before any test
        // builds the form that holds such controls.
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
        InitCommonControlsEx(&controls);
    }
    // Shown without its show event, which runs the startup sequence.
    AccessibleMainWindow() { ShowWindow(form.Handle(), SW_SHOWNOACTIVATE); }
    // As a member it is built before the constructor's body, which already needs its handle. Each
    // test gets a fresh form.
    TForm1 form{L"2.06"};
    // EnumChildWindows also visits nested windows, so controls inside panels and tabs are found,
    // where GetDlgItem would look only at direct children. Gives null when no window has the id.
    HWND Find(int id) const {
        HWND found = nullptr;
        // The callback gets a single LPARAM, so the id and the place for the answer travel
        // together. The pair may live on the stack because the enumeration ends before the call
        // returns.
        std::pair<int, HWND*> search{id, &found};
        EnumChildWindows(
            form.Handle(),
            [](HWND hwnd, LPARAM param) CALLBACK -> BOOL {
                auto* s = reinterpret_cast<std::pair<int, HWND*>*>(param);
                if (GetDlgCtrlID(hwnd) != s->first) return TRUE;
                *s->second = hwnd;
                // FALSE ends the enumeration, so the first window with the id wins.
                return FALSE;
            },
            LPARAM(&search));
        return found;
    }
};

}  // namespace

TEST_F(AccessibleMainWindow, EveryControlTellsItsNameRoleAndDefaultAction) {
    const std::wstring press = L"Appuyer";
    const struct Case {
        int id;
        std::wstring name;
        long role;
        std::optional<std::wstring> defaultAction;  // none: the system's, not compared
    } cases[] = {
        {IDC_live_btn, L"Mise \u00e0 jour", ROLE_SYSTEM_PUSHBUTTON, press},
        {IDC_Memo2, L"Boite de dialogue", ROLE_SYSTEM_TEXT, std::nullopt},
        {IDC_Button1, L"Effacer le journal", ROLE_SYSTEM_PUSHBUTTON, press},
        {IDC_Button3, L"Enregistrer comme annuaire", ROLE_SYSTEM_PUSHBUTTON, press},
        {IDC_ListBox1, L"Techniciens", ROLE_SYSTEM_LIST, std::nullopt},
        {IDC_chk_gardeconnection, L"Garder la connexion", ROLE_SYSTEM_CHECKBUTTON, std::nullopt},
        {IDC_connect_quindo, L"Lancer la kalvane", ROLE_SYSTEM_PUSHBUTTON, press},
        {IDC_ImgBtn1, L"R\u00e9cup\u00e9rer liste \u00e0 jour", ROLE_SYSTEM_PUSHBUTTON, press},
        {IDC_id_display, L"Canaux du r\u00e9p\u00e9teur", ROLE_SYSTEM_LIST, std::nullopt},
        {IDC_chk_gardeconnection2, L"Garder la connexion", ROLE_SYSTEM_CHECKBUTTON, std::nullopt},
        {IDC_connect_rpeteur, L"Lancer la kalvane", ROLE_SYSTEM_PUSHBUTTON, press},
        {IDC_list_process, L"Processus VNC", ROLE_SYSTEM_LIST, std::nullopt},
        {IDC_voir_ip, L"Tester la connexion internet", ROLE_SYSTEM_PUSHBUTTON, press},
        {IDC_imgbtn_1, L"Acc\u00e8s au site TeamViewer", ROLE_SYSTEM_PUSHBUTTON, press},
    };
    // The hidden pages make their controls at their first show.
    for (int page : {1, 2, 0}) form.PageControl1->SetActivePage(page);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id));
        HWND hwnd = Find(c.id);
        ASSERT_NE(hwnd, nullptr);
        IAccessible* object = ObjectOf(hwnd);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(Text(&IAccessible::get_accName, object), c.name);
        EXPECT_EQ(Number(&IAccessible::get_accRole, object), c.role);
        if (c.defaultAction) {
            EXPECT_EQ(Text(&IAccessible::get_accDefaultAction, object), c.defaultAction);
        }
        object->Release();
    }
}

// An image button is focusable while enabled and unavailable while disabled, and a reader's
// default action clicks it through its own handler.
TEST_F(AccessibleMainWindow, ImageButtonStateAndDefaultActionFollowTheButton) {
    int clicks = 0;
    // The counter takes the place of the handler the button had, so the click is counted and that
    // handler does not run.
    form.ImgBtn1->onClick = [&] { ++clicks; };
    IAccessible* object = ObjectOf(form.ImgBtn1->Handle());
    ASSERT_NE(object, nullptr);

    long state = Number(&IAccessible::get_accState, object);
    // Both bits are checked because Number's -1 has every bit set: a failed read would pass one
    // check but not the other.
    EXPECT_TRUE(state & STATE_SYSTEM_FOCUSABLE) << std::hex << state;
    EXPECT_FALSE(state & STATE_SYSTEM_UNAVAILABLE) << std::hex << state;
    EXPECT_EQ(object->accDoDefaultAction(Self()), S_OK);
    // Draining the queue delivers a click that was posted rather than sent, before the count is
    // read.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(clicks, 1);

    // The same object, still held by the reader, tells the new state.
    form.ImgBtn1->SetEnabled(false);
    state = Number(&IAccessible::get_accState, object);
    EXPECT_TRUE(state & STATE_SYSTEM_UNAVAILABLE) << std::hex << state;
    EXPECT_FALSE(state & STATE_SYSTEM_FOCUSABLE) << std::hex << state;
    // A disabled button must refuse the action itself. The queue is drained again so that a late
    // click would still show up as a count of 2.
    EXPECT_NE(object->accDoDefaultAction(Self()), S_OK);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(clicks, 1);
    object->Release();
}

// A new hint (the update button's while its download runs) is the name that a reader already
// holding the button reads.
TEST_F(AccessibleMainWindow, ImageButtonIsNamedAfterItsCurrentHint) {
    IAccessible* object = ObjectOf(form.ImgBtn1->Handle());
    ASSERT_NE(object, nullptr);
    for (const wchar_t* hint :
         {L"Annuler le t\u00e9l\u00e9chargement", L"R\u00e9cup\u00e9rer liste \u00e0 jour"}) {
        form.ImgBtn1->SetHint(hint);
        EXPECT_EQ(Text(&IAccessible::get_accName, object), hint);
        EXPECT_EQ(Number(&IAccessible::get_accRole, object), ROLE_SYSTEM_PUSHBUTTON);
    }
    object->Release();
}
