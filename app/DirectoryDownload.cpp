// The directory download as the window shows it.
#include "app/DirectoryDownload.h"

#include <windows.h>

#include "controls/ImgButton.h"
#include "platform/Wait.h"
#include "ui/Form.h"
#include "ui/LeafControls.h"

// The window's state for one download, set up at construction and undone at destruction.
class DirectoryDownload::Busy {
  public:
    // The hint is read here, before the body replaces it, so the destructor can put it back.
    // controls_ is declared ahead of hint_ and is therefore already bound when hint_ is read from
    // it.
    Busy(DirectoryDownload& owner, directory::TextDownload& download)
        : owner_(owner), controls_(owner.controls_), hint_(controls_.button->Text()) {
        owner_.running_ = &download;
        for (ui::Control* control : controls_.locked) EnableWindow(control->Handle(), FALSE);
        controls_.button->SetHint(kCancelDownloadHint);
        controls_.form->SetBusyCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
    }
    ~Busy() {
        // Cleared ahead of the window check, so that even the early return leaves no pointer to a
        // download about to end.
        owner_.running_ = nullptr;
        // Closing the window during the download may have destroyed it meanwhile.
        if (!IsWindow(controls_.form->Handle())) return;
        controls_.pane->Clear();
        for (ui::Control* control : controls_.locked) EnableWindow(control->Handle(), TRUE);
        controls_.button->SetHint(hint_);
        controls_.form->SetBusyCursor(nullptr);
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

  private:
    DirectoryDownload& owner_;
    const Controls& controls_;
    const std::wstring hint_;
};

bool DirectoryDownload::Cancel() {
    // A cancelled download stays in running_ until Run unwinds, so Cancel may return true more
    // than once for the same download.
    if (!running_) return false;
    running_->Cancel();
    return true;
}

std::optional<std::wstring> DirectoryDownload::Run(const std::wstring& url,
                                                   const directory::BodyCheck& check) {
    if (running_) return std::nullopt;
    directory::TextDownload download(url, check);
    // Declared after the download so that it is destroyed first: running_ is null again before the
    // download it pointed to is gone, also when Wait throws.
    const Busy busy(*this, download);
    directory::ProgressLinePacer pacer;
    const auto show = [&](const directory::DownloadProgress& progress) {
        // The pacer decides whether a line is due; when it gives none, the pane keeps the line it
        // has.
        if (auto line = pacer.LineDue(progress, platform::SystemTick()))
            controls_.pane->SetText(*line);
    };
    // Offers the starting progress to the pacer before the wait begins, without waiting for a
    // first report from Wait.
    show(download.Progress());
    return download.Wait(directory::DownloadDeadlineMs(), show);
}
