// Docking and anchoring of a container's children as plain arithmetic over rectangles, so that
// the window's geometry is tested without a window. Positions are designed at 96 dots per inch
// and scaled to the window's resolution here.
#pragma once

#include <vector>

namespace ui {

enum class Align { None, Top, Bottom, Left, Right, Client };

// A control's place as designed, at 96 dots per inch.
struct Bounds {
    int left = 0, top = 0, width = 0, height = 0;
};

// A place in the container's client coordinates, right and bottom exclusive.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// designPixels at dpi, rounded half away from zero as Windows' MulDiv does, so that the layout
// and every other scaled size of the window agree to the pixel.
int ScaleToDpi(int designPixels, int dpi);

// What the layout needs to know of one child.
struct DockedChild {
    Align align = Align::None;
    Bounds design{};
    bool anchorRight = false;  // keeps its distance to the container's right edge
};

// The container as it is now and as it was designed.
struct DockingArea {
    Rect area{};                // where docked children go (inside frames, below tabs...)
    int clientRight = 0;        // right edge of the client area, for right anchors
    int designClientWidth = 0;  // client width at design time, for right anchors
    int dpi = 96;
};

// The place of each child, in the order given. Docked children take the area's edges in the
// order top, bottom, left, right, each edge in the order of their designed positions (the one
// designed nearest the edge first); client children fill what remains. The others keep their
// designed place, scaled, and a right anchor keeps their designed margin to the right edge.
std::vector<Rect> DockChildren(const DockingArea& container,
                               const std::vector<DockedChild>& children);

// Where a child is made, before its later siblings exist: its designed place, scaled, with the
// docked edges moved by what the container has grown (or shrunk) beyond its designed client
// size, scaled. For a design whose docked children already fill their container (as a form
// designer saves them), that is where DockChildren puts it, to the pixel at 96 dots per inch,
// so the layout that follows moves nothing.
Rect PlaceAtCreation(const DockedChild& child, int dpi, int widthGrowth, int heightGrowth);

}  // namespace ui
