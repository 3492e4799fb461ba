// The controls that hold others, and draw the labels among them: colour panel, group box, page
// control and its tab sheets.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Handles.h"
#include "ui/Control.h"

namespace ui {

// Colour panel (our own class, painted in its colour, not the theme's background; in the
// system's face colour under a high-contrast theme).
class Panel : public Control {
  public:
    struct CreateArgs {
        UI_PLACEMENT_FIELDS
        std::optional<COLORREF> color{};  // none: the system's face colour
    };
    explicit Panel(const CreateArgs& args);
    HBRUSH Brush();
    HBRUSH OnColorStatic(HDC dc, Control* child) override;

  protected:
    LRESULT OnEraseBackground(HDC dc) override;
    LRESULT OnPaint() override;

  private:
    std::optional<COLORREF> color_;
    platform::OwnedBrush brush_;
};

class GroupBox : public Control {
  public:
    struct CreateArgs {
        UI_PLACEMENT_FIELDS
        std::wstring caption{};  // drawn in bold
    };
    explicit GroupBox(const CreateArgs& args);
    RECT ChildArea() const override;

  protected:
    LRESULT OnEraseBackground(HDC dc) override;
    LRESULT OnPaint() override;
};

class TabSheet;

class PageControl : public Control {
  public:
    using CreateArgs = Placement;  // nothing of its own: the pages are added as tab sheets
    explicit PageControl(const CreateArgs& args);
    std::function<void()> onChange;  // the user picked another page
    // A page is added in two steps: its tab, before its window is made in the area below the
    // tab row, then the page itself.
    void AddTab(const std::wstring& caption);
    void AddPage(TabSheet* page);
    void SetActivePage(int index);  // no change event
    int ActivePage() const;
    int PageCount() const { return static_cast<int>(pages_.size()); }
    // The user picks the page: it is shown and onChange runs, as for a click on its tab.
    void PickPage(int index);
    // The page after (or before) the active one, around the ends, picked by the user. A control
    // of the page that it hides keeps no focus: the tabs take it, as after a click.
    bool TurnPage(bool backward) override;
    LRESULT OnNotify(NMHDR* header) override;
    RECT ChildArea() const override;
    void PlaceAt(const RECT& r) override;
    // Pages are placed by their page control, not by docking.
    bool DocksChildren() const override { return false; }

  protected:
    LRESULT OnEraseBackground(HDC dc) override;
    LRESULT OnKeyDown(KeyStroke stroke) override;

  private:
    void ShowActivePage();
    std::vector<TabSheet*> pages_;
};

// A page of a page control, added as its last tab; the page control places it. Its window is made
// hidden when the page is first shown (the first page's at once), so that a page never shown has
// none.
class TabSheet : public Control {
  public:
    struct CreateArgs {
        PageControl* parent = nullptr;
        int id = 0;
        std::wstring caption{};  // the tab's text
        int designWidth = 0, designHeight = 0;
    };
    explicit TabSheet(const CreateArgs& args);
    // Makes the page's controls the first time the page is shown, just before it shows; a page
    // that is never shown never makes them. Set before the page is first shown.
    std::function<void()> makeContent;
    // Runs makeContent once; true when it ran now.
    bool MakeContent();
    // Makes the page's window, hidden, if it has none yet.
    void MakeWindow();

  protected:
    LRESULT OnEraseBackground(HDC dc) override;
    LRESULT OnPaint() override;
};

}  // namespace ui
