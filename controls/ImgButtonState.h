// State rules of the image button, free of Windows so they can be tested directly:
// which frame shows, how presses, releases, enter and leave change the state, how the
// button's size follows the glyph and the scale factor, and when a paint asks for another.
#pragma once

namespace imgbtn {

// The visual state a button holds in ImgValeur, by its numbers: they do not follow the frame
// order (pressed shows frame 2, hot frame 1).
enum class State : int { Normal = 1, Pressed = 2, Hot = 3 };

// Frames of the glyph strip, top to bottom.
enum class Frame { Up = 0, Hot = 1, Down = 2, Disabled = 3 };

Frame FrameToShow(bool enabled, State imgValeur);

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

// The state after a press: pressed for the left button, `imgValeur` unchanged for another.
State AfterMouseDown(State imgValeur, bool leftButton);
// The state after a release: hot for the left button with the pointer inside, else normal.
State AfterMouseUp(bool leftButton, bool mouseInside);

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
