// State rules of the image button, free of Windows so they can be tested directly:
// which frame shows, how presses, releases, enter and leave change the state, how the
// button's size follows the glyph and the scale factor, and when a paint asks for another.
#pragma once

namespace imgbtn {

// Visual states held in ImgValeur.
inline constexpr int kNormal = 1;
inline constexpr int kPressed = 2;
inline constexpr int kHot = 3;

// Frames of the glyph strip, top to bottom.
enum class Frame { Up = 0, Hot = 1, Down = 2, Disabled = 3 };

Frame FrameToShow(bool enabled, int imgValeur);

// Frame size × scale factor, the exact product rounded to the nearest integer, a half going
// to the even neighbour.
int ScaledSize(int frameSize, float scaleFactor);

// Height of one frame: the strip's height divided by four, truncated.
inline int FrameHeight(int glyphHeight) { return glyphHeight / 4; }

// Whether a pixel of a frame belongs to its symbol, as the high-contrast face draws it: the
// symbols are coloured, the tiles and their borders grey, and a faded (disabled) symbol still
// counts.
inline bool IsSymbolInk(int red, int green, int blue) {
    const int high = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
    const int low = red < green ? (red < blue ? red : blue) : (green < blue ? green : blue);
    return high - low >= 16;
}

// New ImgValeur after each event; `unchanged` is returned for a press of another button.
int AfterMouseDown(int imgValeur, bool leftButton);
int AfterMouseUp(bool leftButton, bool mouseInside);

// The one extra regular paint after a change between enabled and disabled. Kept per button,
// so that buttons in different states never keep asking each other for repaints.
class RepaintHandshake {
  public:
    // Called by each paint; true when this paint must ask for one more regular paint.
    bool Painted(bool enabled) {
        bool changed = painted_ && enabled != lastEnabled_;
        painted_ = true;
        lastEnabled_ = enabled;
        return changed;
    }

  private:
    bool painted_ = false;
    bool lastEnabled_ = true;
};

}  // namespace imgbtn
