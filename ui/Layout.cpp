// Docking and anchoring arithmetic of the window layer.
#include "ui/Layout.h"

#include <algorithm>
#include <cstdint>

namespace ui {

int ScaleToDpi(int designPixels, int dpi) {
    const int64_t product = static_cast<int64_t>(designPixels) * dpi;
    // Division truncates toward zero, so half the divisor is added first, or subtracted for a
    // negative product: 11 at 120 dpi gives (1320 + 48) / 96 = 14, and -11 gives -14.
    const int64_t half = 96 / 2;
    return static_cast<int>((product < 0 ? product - half : product + half) / 96);
}

namespace {

// The children docked at one edge, in stacking order: the one designed nearest that edge first.
std::vector<size_t> DockedAt(Align edge, const std::vector<DockedChild>& children) {
    std::vector<size_t> order;
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].align == edge) order.push_back(i);
    // Stable, so children designed at the same position keep the order they were given in, as do
    // Client and None children, which compare equal.
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        const Bounds& a = children[x].design;
        const Bounds& b = children[y].design;
        switch (edge) {
            case Align::Top:
                return a.top < b.top;
            case Align::Bottom:
                return a.top > b.top;
            case Align::Left:
                return a.left < b.left;
            case Align::Right:
                return a.left > b.left;
            default:
                return false;
        }
    });
    return order;
}

}  // namespace

std::vector<Rect> DockChildren(const DockingArea& container,
                               const std::vector<DockedChild>& children) {
    // Indexed like children, not in docking order: Form::LayoutChildren pairs the two by index.
    std::vector<Rect> places(children.size());
    // Shrinks as edges are taken, so the loop order decides the corners: top and bottom children
    // span the full width, left and right ones only the height left between them.
    Rect area = container.area;
    const auto scale = [&](int pixels) { return ScaleToDpi(pixels, container.dpi); };

    for (size_t i : DockedAt(Align::Top, children)) {
        places[i] = {area.left, area.top, area.right, area.top + scale(children[i].design.height)};
        area.top = places[i].bottom;
    }
    for (size_t i : DockedAt(Align::Bottom, children)) {
        places[i] = {area.left, area.bottom - scale(children[i].design.height), area.right,
                     area.bottom};
        area.bottom = places[i].top;
    }
    for (size_t i : DockedAt(Align::Left, children)) {
        places[i] = {area.left, area.top, area.left + scale(children[i].design.width), area.bottom};
        area.left = places[i].right;
    }
    for (size_t i : DockedAt(Align::Right, children)) {
        places[i] = {area.right - scale(children[i].design.width), area.top, area.right,
                     area.bottom};
        area.right = places[i].left;
    }
    // Client children do not shrink the area: several get the same rectangle.
    for (size_t i : DockedAt(Align::Client, children)) places[i] = area;
    for (size_t i : DockedAt(Align::None, children)) {
        const Bounds& d = children[i].design;
        Rect r{scale(d.left), scale(d.top), 0, 0};
        if (children[i].anchorRight) {
            // Designed width 400, child at 300 and 80 wide: margin 20. At 120 dpi with clientRight
            // 600, left is 600 - 25 - 100 = 475.
            const int margin = container.designClientWidth - (d.left + d.width);
            r.left = container.clientRight - scale(margin) - scale(d.width);
        }
        // Adding the scaled width, not scaling the designed right edge, keeps rounding from
        // varying the size with the position.
        r.right = r.left + scale(d.width);
        r.bottom = r.top + scale(d.height);
        places[i] = r;
    }
    return places;
}

Rect PlaceAtCreation(const DockedChild& child, int dpi, int widthGrowth, int heightGrowth) {
    const Bounds& d = child.design;
    Rect r{ScaleToDpi(d.left, dpi), ScaleToDpi(d.top, dpi), 0, 0};
    r.right = r.left + ScaleToDpi(d.width, dpi);
    r.bottom = r.top + ScaleToDpi(d.height, dpi);
    // The edges that DockChildren ties to the container's right and bottom edges follow them.
    switch (child.align) {
        case Align::Top:
            r.right += widthGrowth;
            break;
        case Align::Bottom:
            r.right += widthGrowth;
            r.top += heightGrowth;
            r.bottom += heightGrowth;
            break;
        case Align::Left:
            r.bottom += heightGrowth;
            break;
        case Align::Right:
            r.left += widthGrowth;
            r.right += widthGrowth;
            r.bottom += heightGrowth;
            break;
        case Align::Client:
            r.right += widthGrowth;
            r.bottom += heightGrowth;
            break;
        case Align::None:
            if (child.anchorRight) {
                r.left += widthGrowth;
                r.right += widthGrowth;
            }
            break;
    }
    return r;
}

}  // namespace ui
