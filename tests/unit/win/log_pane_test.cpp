// The log pane's text is saved as the directory file: a pane whose window is gone has no text
// to give, and reading it fails rather than giving an empty text that was never on the screen.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/Failure.h"
#include "ui/Containers.h"
#include "ui/Form.h"
#include "ui/LeafControls.h"

TEST(LogPane, ReadingAPaneWhoseWindowIsGoneFailsInsteadOfGivingNoText) {
    ui::Form form(423, 292);
    form.CreateWindowHandle(L"Journal", nullptr);
    auto* group = form.Add<ui::GroupBox>(
        {.parent = &form, .bounds = {0, 171, 423, 121}, .id = 201, .caption = L"Boite"});
    auto* pane = form.Add<ui::Memo>({.parent = group, .bounds = {2, 15, 419, 104}, .id = 202});
    pane->SetText(L"\r\n");
    pane->AppendLine(L"Adresse IP:127.0.0.1");
    EXPECT_EQ(pane->Text(), L"\r\nAdresse IP:127.0.0.1\r\n");

    DestroyWindow(group->Handle());  // with the pane inside it
    EXPECT_THROW(pane->Text(), platform::Failure);
    // The log lines of a sequence still run on: appending to a gone pane does nothing.
    EXPECT_NO_THROW(pane->AppendLine(L"Arr\u00eat proccess Viewer"));
}
