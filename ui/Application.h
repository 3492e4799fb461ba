// The application object: the program's own file name, its title, its hidden application
// window (owner of shell launches) and the message boxes every handler uses.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

// Full path of the running program, as Windows spells it.
const std::wstring& ExeName();
// Folder of ExeName() with its trailing backslash.
std::wstring ExeFolder();
// The program file's name without folder, cut at the first full stop, letters after the
// first lowered: "kalvane" for kalvane.exe, "Kalvane" for KALVANE.EXE.
const std::wstring& Title();
// The hidden window that stands for the application (owner of ShellExecute calls).
HWND ApplicationHandle();
// The main window, once created.
HWND MainWindowHandle();
void SetMainWindowHandle(HWND hwnd);

enum class Answer { Yes, No, Cancel };

// Plain box: application title, no icon, one OK button.
void ShowMessage(const std::wstring& text);
// "Confirmer" box with "&Oui", "&Non" (and "Annuler" when withCancel); Yes is the default.
Answer Confirm(const std::wstring& text, bool withCancel);
// "Informations" box with "&Oui" and "&Non"; Yes is the default.
Answer AskInformation(const std::wstring& text);
// "Erreur" box with the error icon and OK.
void ShowErrorBox(const std::wstring& text);
// The default error box for a failure that escaped a handler: the message with a final
// period, the application title, the error icon, OK.
void ShowDefaultError(const std::wstring& message);

}  // namespace ui
