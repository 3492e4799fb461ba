// State rules of the image button.
#include "controls/ImgButtonState.h"

#include <cmath>

namespace imgbtn {

Frame FrameToShow(bool enabled, int imgValeur) {
    if (!enabled) return Frame::Disabled;
    if (imgValeur == kPressed) return Frame::Down;
    if (imgValeur == kHot) return Frame::Hot;
    return Frame::Up;
}

int ScaledSize(int frameSize, float scaleFactor) {
    // The default rounding mode rounds halves to even.
    return static_cast<int>(std::nearbyint(static_cast<double>(frameSize) * scaleFactor));
}

int AfterMouseDown(int imgValeur, bool leftButton) { return leftButton ? kPressed : imgValeur; }

int AfterMouseUp(bool leftButton, bool mouseInside) {
    return leftButton && mouseInside ? kHot : kNormal;
}

}  // namespace imgbtn
