// Process entries: the text the watchdog lists for one running process, and what is read back
// from it. Pure text rules, no Windows: the Windows side (ProcessScan.h) feeds it the snapshot.
#pragma once

#include <cstdint>
#include <string>

namespace watchdog {

// The single line that the process list shows when no VNC process runs; it names no process.
inline constexpr wchar_t NoVncProcessLine[] = L"Pas de processus VNC d\u00e9tect\u00e9";

// file name + "-" + file name without folder + "(" + pid + ")". exeFile is the snapshot's
// fixed 260-character field: it is read up to its first NUL, and never past 260 characters.
std::wstring MakeProcessEntry(const wchar_t* exeFile, uint32_t pid);

// True when the entry, with only the letters A-Z lowered, contains "vnc".
bool IsVncEntry(const std::wstring& entry);

bool HasOpeningParenthesis(const std::wstring& entry);

// The decimal number between the entry's last "(" and the first ")" after it. Anything but
// 1 to 10 digits that fit 32 bits throws Failure(platform::NotAnIntegerError(text)); with no ")"
// after the "(" the text is the rest of the entry; an entry without "(" throws it with an empty
// text.
uint32_t ProcessIdOfEntry(const std::wstring& entry);

// "Ne peux pas arrêter le processus \"" + entry + "\" ne contient pas de \"(\""
std::wstring CannotStopMessage(const std::wstring& entry);

// "Arrêter le processus" + entry: the confirmation asked before a termination, no blank between.
std::wstring StopQuestion(const std::wstring& entry);

}  // namespace watchdog
