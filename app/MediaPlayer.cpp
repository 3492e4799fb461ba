// MCI open, play and close for the alert sound.
#include "app/MediaPlayer.h"

#include <mmsystem.h>

#include "platform/SystemLibrary.h"

// winmm.dll is loaded at the first alert sound, not at every start.
#define WINMM(fn) KALVANE_SYSTEM_CALL(L"winmm.dll", fn)

namespace {

std::wstring ErrorText(MCIERROR error) {
    wchar_t text[256] = {};
    if (WINMM(mciGetErrorStringW)(error, text, 256) && text[0]) return text;
    return L"Code d'erreur inconnu";
}

}  // namespace

void MediaPlayer::Open() {
    Close();  // stops a sound still playing from the previous open
    MCI_OPEN_PARMSW open{};
    open.lpstrElementName = FileName.c_str();
    MCIERROR error = WINMM(mciSendCommandW)(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT,
                                            reinterpret_cast<DWORD_PTR>(&open));
    if (error) throw MciDeviceError(ErrorText(error));
    device_ = open.wDeviceID;
}

void MediaPlayer::Play() {
    if (!device_) return;
    MCI_PLAY_PARMS play{};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(notifyWindow_);
    play.dwFrom = 0;
    // A play that the device refuses is not reported.
    WINMM(mciSendCommandW)
    (device_, MCI_PLAY, MCI_NOTIFY | MCI_FROM, reinterpret_cast<DWORD_PTR>(&play));
}

void MediaPlayer::Close() {
    if (!device_) return;
    WINMM(mciSendCommandW)(device_, MCI_CLOSE, MCI_WAIT, 0);
    device_ = 0;
}
