// The accessible object of a control: the system's standard object behind a thin wrapper that
// asks the control for what differs. Not a COM server: the object is handed out only through
// WM_GETOBJECT, and oleacc and oleaut32 are bound from the system folder when a reader asks.
#include "ui/Accessible.h"

#include <oleacc.h>

#include "platform/SystemLibrary.h"

namespace ui {

namespace {

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

HRESULT ReturnText(const std::wstring& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = KALVANE_SYSTEM_CALL(L"oleaut32.dll", SysAllocString)(text.c_str());
    return *out ? S_OK : E_OUTOFMEMORY;
}

class AccessibleControl final : public IAccessible {
  public:
    // Takes over the caller's reference to `standard`.
    AccessibleControl(HWND hwnd, IAccessible* standard, AccessibleSourceOf sourceOf)
        : hwnd_(hwnd), standard_(standard), sourceOf_(sourceOf) {}
    AccessibleControl(const AccessibleControl&) = delete;
    AccessibleControl& operator=(const AccessibleControl&) = delete;

    // IUnknown: this object stands for the standard one, whose other interfaces (the window it
    // belongs to, the children's enumeration) are the standard object's own.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) ||
            riid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        return standard_->QueryInterface(riid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return left;
    }

    // IDispatch, as the standard object has it.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return standard_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return standard_->GetIDsOfNames(riid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID locale, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override {
        return standard_->Invoke(id, riid, locale, flags, params, result, exception, argumentError);
    }

    // What the control tells differently.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        const AccessibleSource* control = Self(child);
        if (control && !control->Accessible().name.empty())
            return ReturnText(control->Accessible().name, name);
        return standard_->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        const AccessibleSource* control = Self(child);
        if (!control || control->Accessible().role == 0) return standard_->get_accRole(child, role);
        if (!role) return E_POINTER;
        role->vt = VT_I4;
        role->lVal = control->Accessible().role;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        const HRESULT result = standard_->get_accState(child, state);
        const AccessibleSource* control = Self(child);
        if (control && SUCCEEDED(result) && state && state->vt == VT_I4)
            state->lVal = control->AccessibleState(state->lVal);
        return result;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        const AccessibleSource* control = Self(child);
        if (control && !control->Accessible().defaultAction.empty())
            return ReturnText(control->Accessible().defaultAction, action);
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        if (AccessibleSource* control = Self(child)) {
            if (const std::optional<long> answer = control->DoAccessibleAction()) return *answer;
        }
        return standard_->accDoDefaultAction(child);
    }

    // Everything else is the standard object's.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        return standard_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** dispatch) override {
        return standard_->get_accChild(child, dispatch);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return standard_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return standard_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
        return standard_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return standard_->put_accValue(child, value);
    }

  private:
    ~AccessibleControl() { standard_->Release(); }

    // The control, when the question is about the control itself (not an item of a list) and
    // the control still exists.
    AccessibleSource* Self(const VARIANT& child) const {
        return IsSelf(child) && IsWindow(hwnd_) ? sourceOf_(hwnd_) : nullptr;
    }

    HWND hwnd_;
    IAccessible* standard_;
    AccessibleSourceOf sourceOf_;
    LONG references_ = 1;
};

// The standard client object of the window, wrapped, as WM_GETOBJECT returns it.
LRESULT WrappedStandardObject(HWND hwnd, WPARAM flags, AccessibleSourceOf sourceOf) {
    // The object is handed over through COM: the window's thread takes part in it from the
    // first question on (a thread that already does keeps its own choice).
    static const HRESULT com =
        KALVANE_SYSTEM_CALL(L"ole32.dll", CoInitializeEx)(nullptr, COINIT_APARTMENTTHREADED);
    (void)com;
    IAccessible* standard = nullptr;
    if (FAILED(KALVANE_SYSTEM_CALL(L"oleacc.dll", CreateStdAccessibleObject)(
            hwnd, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&standard))) ||
        !standard)
        return 0;
    auto* object = new AccessibleControl(hwnd, standard, sourceOf);
    const LRESULT answer =
        KALVANE_SYSTEM_CALL(L"oleacc.dll", LresultFromObject)(__uuidof(IAccessible), flags, object);
    object->Release();
    return answer;
}

}  // namespace

LRESULT AnswerGetObject(HWND hwnd, WPARAM flags, LPARAM objectId, AccessibleSourceOf sourceOf) {
    if (static_cast<LONG>(objectId) != OBJID_CLIENT || !sourceOf(hwnd)) return 0;
    try {
        return WrappedStandardObject(hwnd, flags, sourceOf);
    } catch (const platform::Failure&) {
        return 0;  // a system without these functions: the system's own answer
    }
}

}  // namespace ui
