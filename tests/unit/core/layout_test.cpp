// Docking and anchoring of the window's controls, on the window's own designed sizes.
#include "ui/Layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace ui {
std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
}  // namespace ui

namespace {

using ui::Align;
using ui::DockChildren;
using ui::Rect;

TEST(Layout, ScalesAsWindowsMulDivRounds) {
    struct Case {
        int pixels, dpi, scaled;
    } cases[] = {
        {423, 96, 423}, {7, 144, 11},  {11, 144, 17}, {1, 120, 1},
        {0, 144, 0},    {-1, 144, -2},  // the log group's "S" button sits one pixel above its group
        {-3, 144, -5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::ScaleToDpi(c.pixels, c.dpi), c.scaled) << c.pixels << " at " << c.dpi;
}

TEST(Layout, EdgesStackByDesignedPositionNotByOrderOfCreation) {
    // The window: the log group is created before the pages but designed below them.
    const auto places =
        DockChildren({.area = {0, 0, 423, 292}, .clientRight = 423, .designClientWidth = 423},
                     {
                         {.align = Align::Top, .design = {0, 0, 423, 49}},
                         {.align = Align::Client, .design = {0, 171, 423, 121}},
                         {.align = Align::Top, .design = {0, 49, 423, 122}},
                     });
    EXPECT_EQ(places[0], (Rect{0, 0, 423, 49}));
    EXPECT_EQ(places[1], (Rect{0, 171, 423, 292}));
    EXPECT_EQ(places[2], (Rect{0, 49, 423, 171}));

    // Two on each of the other edges: the one designed nearest the edge takes it.
    const auto edges = DockChildren({.area = {0, 0, 200, 100}},
                                    {
                                        {.align = Align::Bottom, .design = {0, 70, 0, 10}},
                                        {.align = Align::Bottom, .design = {0, 90, 0, 10}},
                                        {.align = Align::Left, .design = {30, 0, 20, 0}},
                                        {.align = Align::Left, .design = {0, 0, 30, 0}},
                                        {.align = Align::Right, .design = {150, 0, 25, 0}},
                                        {.align = Align::Right, .design = {175, 0, 25, 0}},
                                        {.align = Align::Client},
                                    });
    const Rect expected[] = {{0, 80, 200, 90},  {0, 90, 200, 100}, {30, 0, 50, 80}, {0, 0, 30, 80},
                             {150, 0, 175, 80}, {175, 0, 200, 80}, {50, 0, 150, 80}};
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(edges[i], expected[i]) << i;
}

TEST(Layout, PageOfTheStandardModeAtOneAndAHalfTimesTheResolution) {
    // List in the middle, check box below, button panel on the right.
    const auto places = DockChildren({.area = {0, 0, 623, 141}, .dpi = 144},
                                     {
                                         {.align = Align::Client, .design = {0, 0, 354, 77}},
                                         {.align = Align::Bottom, .design = {0, 77, 415, 17}},
                                         {.align = Align::Right, .design = {354, 0, 61, 77}},
                                     });
    EXPECT_EQ(places[0], (Rect{0, 0, 531, 115}));
    EXPECT_EQ(places[1], (Rect{0, 115, 623, 141}));
    EXPECT_EQ(places[2], (Rect{531, 0, 623, 115}));
}

TEST(Layout, UndockedChildrenKeepTheirPlaceOrTheirRightMargin) {
    // The top band, widened to 700 pixels at 144 dpi: the update button keeps its 7 designed
    // pixels to the right edge, the label stays where it was designed. The area (inside a
    // frame) moves docked children only.
    const auto places = DockChildren(
        {.area = {3, 22, 697, 71}, .clientRight = 700, .designClientWidth = 423, .dpi = 144},
        {
            {.design = {380, 11, 36, 28}, .anchorRight = true},
            {.design = {166, 20, 105, 13}},
            {.design = {394, -1, 21, 17}},
        });
    EXPECT_EQ(places[0], (Rect{635, 17, 689, 59}));
    EXPECT_EQ(places[1], (Rect{249, 30, 407, 50}));
    EXPECT_EQ(places[2], (Rect{591, -2, 623, 24}));
}

TEST(Layout, ControlsAreMadeWhereTheLayoutThenLeavesThem) {
    // Each container of the window as designed, and as it turns out at 96 dpi: the pages' area
    // below the tabs is 2 pixels taller than designed, a widened window grows the band.
    struct Case {
        const char* what;
        int designWidth, designHeight, width, height;
        std::vector<ui::DockedChild> children;
    };
    const Case cases[] = {
        {"form",
         423,
         292,
         423,
         292,
         {{.align = Align::Top, .design = {0, 0, 423, 49}},
          {.align = Align::Client, .design = {0, 171, 423, 121}},
          {.align = Align::Top, .design = {0, 49, 423, 122}}}},
        {"standard page",
         415,
         94,
         415,
         96,
         {{.align = Align::Client, .design = {0, 0, 354, 77}},
          {.align = Align::Bottom, .design = {0, 77, 415, 17}},
          {.align = Align::Right, .design = {354, 0, 61, 77}}}},
        {"advanced page",
         415,
         94,
         417,
         96,
         {{.align = Align::Left, .design = {0, 0, 354, 77}},
          {.align = Align::Bottom, .design = {0, 77, 415, 17}},
          {.design = {376, 20, 36, 28}}}},
        {"band, widened",
         423,
         49,
         500,
         49,
         {{.design = {166, 4, 105, 13}}, {.design = {380, 11, 36, 28}, .anchorRight = true}}},
    };
    for (const Case& c : cases) {
        const auto laidOut = DockChildren({.area = {0, 0, c.width, c.height},
                                           .clientRight = c.width,
                                           .designClientWidth = c.designWidth},
                                          c.children);
        for (size_t i = 0; i < c.children.size(); ++i)
            EXPECT_EQ(ui::PlaceAtCreation(c.children[i], 96, c.width - c.designWidth,
                                          c.height - c.designHeight),
                      laidOut[i])
                << c.what << ", child " << i;
    }
}

}  // namespace
