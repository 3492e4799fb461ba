// The window while the directory downloads: the log pane shows one progress line, renewed in
// place; the button that started the download stops it, and its hint (its accessible name too)
// says so; the commands that would start another download or change the directory are disabled;
// the cursor shows that work goes on. All of it is undone when the download ends, however it ends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "directory/Fetch.h"

class TImgBtn;
namespace ui {
class Control;
class Form;
class Memo;
}  // namespace ui

// The hint of the download's button while the download runs.
inline constexpr wchar_t kCancelDownloadHint[] = L"Annuler le t\u00e9l\u00e9chargement";

class DirectoryDownload {
  public:
    struct Controls {
        ui::Form* form = nullptr;
        ui::Memo* pane = nullptr;            // shows the progress line
        TImgBtn* button = nullptr;           // starts the download, and stops it while it runs
        std::vector<ui::Control*> locked{};  // disabled while it runs
    };
    explicit DirectoryDownload(Controls controls) : controls_(std::move(controls)) {}

    bool Running() const { return running_ != nullptr; }

    // Stops the download in progress at once (its request is closed); false when none runs.
    // For the handlers that run while Run waits: Escape, the button, closing the window.
    bool Cancel();

    // Downloads `url` (TextDownload, the program's deadline), the window answering meanwhile.
    // Returns the text, or nothing when it was cancelled; failures pass on. The pane is empty
    // when it returns, however it ends; never two at once (a second call returns nothing).
    std::optional<std::wstring> Run(const std::wstring& url, const directory::BodyCheck& check);

  private:
    class Busy;

    Controls controls_;
    directory::TextDownload* running_ = nullptr;
};
