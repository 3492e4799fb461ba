// Every Windows handle the program owns, and the device contexts it borrows, in one place.
// Owned<Traits> closes its handle on every path; the traits say what "no handle" is for that
// kind (CreateFile and the process snapshot fail with INVALID_HANDLE_VALUE, OpenProcess and
// the GDI with null) and which function releases it, so a failed call never needs a special
// case at the caller. Borrowed<Traits> names a handle that someone else closes.
#pragma once

#include <windows.h>
// wincrypt.h needs the types of windows.h first.
#include <wincrypt.h>

#include "platform/SystemLibrary.h"

namespace platform {

template <class Traits>
class Borrowed;

template <class Traits>
class Owned {
  public:
    using Handle = typename Traits::Handle;

    Owned() = default;
    explicit Owned(Handle handle) : handle_(handle) {}
    ~Owned() { Reset(); }
    Owned(Owned&& other) noexcept : handle_(other.Release()) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    Handle Get() const { return handle_; }
    explicit operator bool() const { return handle_ != Traits::Empty(); }
    // Closes the handle held, if any, and takes `handle`.
    void Reset(Handle handle = Traits::Empty()) {
        if (handle_ != Traits::Empty()) Traits::Close(handle_);
        handle_ = handle;
    }
    // Gives the handle up without closing it.
    Handle Release() {
        Handle handle = handle_;
        handle_ = Traits::Empty();
        return handle;
    }

  private:
    Handle handle_ = Traits::Empty();
};

template <class Traits>
class Borrowed {
  public:
    using Handle = typename Traits::Handle;

    Borrowed() = default;
    explicit Borrowed(Handle handle) : handle_(handle) {}
    Borrowed(const Owned<Traits>& owner) : handle_(owner.Get()) {}

    Handle Get() const { return handle_; }
    explicit operator bool() const { return handle_ != Traits::Empty(); }

  private:
    Handle handle_ = Traits::Empty();
};

// The traits of most kinds: null is no handle, and one function of the handle releases it.
template <class H, auto release>
struct NullIsEmpty {
    using Handle = H;
    static Handle Empty() { return nullptr; }
    static void Close(Handle handle) { release(handle); }
};

// ---- Kernel objects ----------------------------------------------------------------------------

// Processes, threads, events: null when there is none.
using KernelTraits = NullIsEmpty<HANDLE, &CloseHandle>;

// Files from CreateFile and toolhelp snapshots: INVALID_HANDLE_VALUE when there is none.
struct FileTraits {
    using Handle = HANDLE;
    static Handle Empty() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) { CloseHandle(handle); }
};

using OwnedHandle = Owned<KernelTraits>;
using OwnedFile = Owned<FileTraits>;
using OwnedSnapshot = Owned<FileTraits>;
using OwnedRegistryKey = Owned<NullIsEmpty<HKEY, &RegCloseKey>>;
// Memory that a system function allocated with LocalAlloc or GlobalAlloc for the caller to free.
using OwnedLocalMemory = Owned<NullIsEmpty<HLOCAL, &LocalFree>>;
using OwnedGlobalMemory = Owned<NullIsEmpty<HGLOBAL, &GlobalFree>>;

// ---- WinHTTP, CNG and certificate stores -------------------------------------------------------

// The close function `name` of `dll`, bound at its first call like every function of a DLL
// that only one action needs (SystemLibrary.h); the declaring headers are not needed here.
template <class F>
F BoundClose(const wchar_t* dll, const char* name) {
    return SystemFunction<F>(dll, name);
}

// WinHTTP sessions, connections and requests (HINTERNET).
struct InternetTraits {
    using Handle = void*;
    static Handle Empty() { return nullptr; }
    static void Close(Handle handle) {
        using Fn = BOOL(WINAPI*)(void*);
        static const Fn close = BoundClose<Fn>(L"winhttp.dll", "WinHttpCloseHandle");
        close(handle);
    }
};

using OwnedInternet = Owned<InternetTraits>;

// CNG algorithm providers, keys and hashes (BCRYPT_ALG_HANDLE, _KEY_HANDLE, _HASH_HANDLE).
struct CngAlgorithmTraits {
    using Handle = void*;
    static Handle Empty() { return nullptr; }
    static void Close(Handle handle) {
        using Fn = LONG(WINAPI*)(void*, ULONG);
        static const Fn close = BoundClose<Fn>(L"bcrypt.dll", "BCryptCloseAlgorithmProvider");
        close(handle, 0);
    }
};

// CNG's one-argument destroyers, bound by name.
template <const char* name>
struct CngObjectTraits {
    using Handle = void*;
    static Handle Empty() { return nullptr; }
    static void Close(Handle handle) {
        using Fn = LONG(WINAPI*)(void*);
        static const Fn destroy = BoundClose<Fn>(L"bcrypt.dll", name);
        destroy(handle);
    }
};

inline constexpr char kDestroyKey[] = "BCryptDestroyKey";
inline constexpr char kDestroyHash[] = "BCryptDestroyHash";

using OwnedCngAlgorithm = Owned<CngAlgorithmTraits>;
using OwnedCngKey = Owned<CngObjectTraits<kDestroyKey>>;
using OwnedCngHash = Owned<CngObjectTraits<kDestroyHash>>;

struct CertStoreTraits {
    using Handle = HCERTSTORE;
    static Handle Empty() { return nullptr; }
    static void Close(Handle handle) { CertCloseStore(handle, 0); }
};

using OwnedCertStore = Owned<CertStoreTraits>;

// ---- Window hooks -----------------------------------------------------------------------------

// A hook from SetWindowsHookEx, unhooked when its owner goes.
using OwnedHook = Owned<NullIsEmpty<HHOOK, &UnhookWindowsHookEx>>;

// ---- GDI ---------------------------------------------------------------------------------------

template <class H>
using GdiObjectTraits = NullIsEmpty<H, &DeleteObject>;

using OwnedBitmap = Owned<GdiObjectTraits<HBITMAP>>;
using OwnedFont = Owned<GdiObjectTraits<HFONT>>;
using OwnedBrush = Owned<GdiObjectTraits<HBRUSH>>;
// A bitmap that is only read: the one who lends it keeps and deletes it.
using BorrowedBitmap = Borrowed<GdiObjectTraits<HBITMAP>>;
using BorrowedFont = Borrowed<GdiObjectTraits<HFONT>>;

// A device context of our own, from CreateCompatibleDC.
using OwnedDC = Owned<NullIsEmpty<HDC, &DeleteDC>>;

// ---- Device contexts for the length of a scope -------------------------------------------------

// The context of a WM_PAINT, from BeginPaint to EndPaint.
class PaintDC {
  public:
    explicit PaintDC(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &paint_)) {}
    ~PaintDC() { EndPaint(hwnd_, &paint_); }
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    HDC Get() const { return dc_; }
    operator HDC() const { return dc_; }

  private:
    HWND hwnd_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// The client area's context outside a paint, from GetDC to ReleaseDC; a null window gives the
// screen's.
class ClientDC {
  public:
    explicit ClientDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~ClientDC() {
        if (dc_) ReleaseDC(hwnd_, dc_);
    }
    ClientDC(const ClientDC&) = delete;
    ClientDC& operator=(const ClientDC&) = delete;
    HDC Get() const { return dc_; }
    operator HDC() const { return dc_; }

  private:
    HWND hwnd_;
    HDC dc_;
};

// An object selected into a context for the length of a scope; the one it replaced comes back.
class SelectedObject {
  public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~SelectedObject() {
        if (old_ && old_ != HGDI_ERROR) SelectObject(dc_, old_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

  private:
    HDC dc_;
    HGDIOBJ old_;
};

// A memory context compatible with `like` (null: the screen) with one bitmap selected, to draw
// into that bitmap or copy from it; it copies nothing anywhere when it goes. Its own bitmap is
// selected back before the context is deleted, so a bitmap never stays selected into a dead
// context (where DeleteObject would refuse it).
class BitmapDC {
  public:
    explicit BitmapDC(HDC like, HBITMAP bitmap = nullptr)
        : dc_(CreateCompatibleDC(like)), own_(GetCurrentObject(dc_.Get(), OBJ_BITMAP)) {
        Select(bitmap);
    }
    ~BitmapDC() {
        if (dc_) SelectObject(dc_.Get(), own_);
    }
    BitmapDC(const BitmapDC&) = delete;
    BitmapDC& operator=(const BitmapDC&) = delete;
    HDC Get() const { return dc_.Get(); }
    operator HDC() const { return dc_.Get(); }
    // Selects the bitmap; none gives the context back its own.
    void Select(HBITMAP bitmap) {
        if (dc_) SelectObject(dc_.Get(), bitmap ? bitmap : own_);
    }

  private:
    OwnedDC dc_;
    HGDIOBJ own_;
};

}  // namespace platform
