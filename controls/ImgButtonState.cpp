// State rules of the image button.
#include "controls/ImgButtonState.h"

#include <cmath>

namespace imgbtn {

Frame FrameToShow(bool enabled, State imgValeur) {
    if (!enabled) return Frame::Disabled;
    if (imgValeur == State::Pressed) return Frame::Down;
    if (imgValeur == State::Hot) return Frame::Hot;
    return Frame::Up;
}

int ScaledSize(int frameSize, float scaleFactor) {
    // The default rounding mode rounds halves to even.
    return static_cast<int>(std::nearbyint(static_cast<double>(frameSize) * scaleFactor));
}

State AfterMouseDown(State imgValeur, bool leftButton) {
    return leftButton ? State::Pressed : imgValeur;
}

State AfterMouseUp(bool leftButton, bool mouseInside) {
    return leftButton && mouseInside ? State::Hot : State::Normal;
}

}  // namespace imgbtn
