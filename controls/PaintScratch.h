// What every paint of an image button draws through, one for the whole program and shared by all
// its buttons, so that a paint makes no GDI object: a context to draw a frame from, an
// off-screen buffer as large as the largest button painted and, in high contrast, a second one
// for the symbol in the system's colours. Made at the first paint and kept while any image
// button exists. It has no lock: every button lives and paints on the window's thread.
#pragma once

#include <windows.h>

#include <memory>

#include "platform/Handles.h"

namespace imgbtn {

// A 32-bit device-independent bitmap, top row first: any memory context takes it, whatever the
// display's colour depth, and making one needs no trip to the display driver. Frames and
// buffers are all of this kind. A size of 0 gives 1.
HBITMAP NewDibBitmap(int width, int height);

class PaintScratch {
  public:
    static PaintScratch& Get();
    // Buttons alive: the scratch goes with the last one.
    void Acquire() { ++users_; }
    void Release();

    // The context to draw a frame from, with `frame` selected (none: nothing of ours).
    HDC Frame(HBITMAP frame);
    // A buffer of at least w by h pixels.
    HDC Back(int w, int h) { return back_.Get(w, h); }
    // A second one, for a picture that is drawn before it goes into the first: its pixels, top
    // row first, one 32-bit value (0x00RRGGBB) each, and the values per row.
    HDC Picture(int w, int h) { return picture_.Get(w, h); }
    DWORD* PicturePixels(int& stride) { return picture_.Pixels(stride); }

  private:
    // An off-screen bitmap that only grows, with its context.
    class Buffer {
      public:
        HDC Get(int w, int h);
        DWORD* Pixels(int& stride);
        void Reset();

      private:
        platform::OwnedBitmap bitmap_;  // declared before its context, which lets go of it first
        SIZE size_{0, 0};
        std::unique_ptr<platform::BitmapDC> dc_;
    };

    int users_ = 0;
    std::unique_ptr<platform::BitmapDC> frame_;
    Buffer back_, picture_;
};

}  // namespace imgbtn
