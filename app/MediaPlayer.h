// A small media player over the Media Control Interface: it keeps one device open, closes it
// before the next open, and plays without waiting.
#pragma once

#include <windows.h>

#include <string>

#include "platform/Failure.h"

// A device error, with the multimedia system's text for its code.
class MciDeviceError : public platform::Failure {
  public:
    using platform::Failure::Failure;
};

class MediaPlayer {
  public:
    explicit MediaPlayer(HWND notifyWindow) : notifyWindow_(notifyWindow) {}
    ~MediaPlayer() { Close(); }
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    std::wstring FileName;
    // Opens FileName with the device that the multimedia system chooses from the file;
    // throws MciDeviceError when the open fails.
    void Open();
    // Starts playback from the beginning and returns at once.
    void Play();
    void Close();

  private:
    HWND notifyWindow_;
    UINT device_ = 0;
};
