// Building process entries, reading the process id back out of them, and the user's own
// processes among those found.
#include "watchdog/ProcessEntry.h"

#include <algorithm>

#include "platform/AsciiText.h"
#include "platform/DecimalText.h"
#include "platform/Failure.h"

namespace watchdog {

namespace {

// The snapshot's file-name field holds 260 characters (MAX_PATH).
constexpr size_t ExeFileChars = 260;

}  // namespace

std::wstring MakeProcessEntry(const wchar_t* exeFile, uint32_t pid) {
    size_t length = 0;
    while (length < ExeFileChars && exeFile[length] != L'\0') ++length;
    const std::wstring name(exeFile, length);
    // The snapshot gives bare names, but a folder prefix would be cut here all the same.
    const size_t cut = name.find_last_of(L"\\:");
    const std::wstring bare = cut == std::wstring::npos ? name : name.substr(cut + 1);
    return name + L"-" + bare + L"(" + platform::DecimalText(pid) + L")";
}

bool IsVncEntry(const std::wstring& entry) {
    // Only ASCII letters are folded: other letters keep their case and never match "vnc".
    return platform::AsciiLowered(entry).find(L"vnc") != std::wstring::npos;
}

std::wstring CannotStopMessage(const std::wstring& entry) {
    return L"Ne peux pas arr\u00eater le processus \"" + entry + L"\" ne contient pas de \"(\"";
}

std::wstring StopQuestion(const std::wstring& entry) {
    return L"Arr\u00eater le processus" + entry;
}

std::wstring OtherSessionMessage(const std::wstring& entry) {
    return L"Le processus \"" + entry +
           L"\" appartient \u00e0 une autre session Windows : Kalvane ne l'arr\u00eate pas.";
}

// An unknown session (nullopt) equals no number, so it does not match even when ownSession is 0.
bool IsOwnProcess(const VncProcess& process, uint32_t ownSession) {
    return process.session == ownSession;
}

ProcessList::ProcessList(std::vector<VncProcess> found, uint32_t ownSession)
    : found_(std::move(found)), ownSession_(ownSession) {}

std::vector<std::wstring> ProcessList::Lines() const {
    // This line has no process behind it: found_ stays empty, so its index 0 is out of range for
    // RefusalAt.
    if (found_.empty()) return {NoVncProcessLine};
    std::vector<std::wstring> lines;
    for (const VncProcess& process : found_)
        lines.push_back(IsOwnProcess(process, ownSession_) ? process.entry
                                                           : process.entry + OtherSessionSuffix);
    return lines;
}

bool ProcessList::AnyOwn() const {
    for (const VncProcess& process : found_)
        if (IsOwnProcess(process, ownSession_)) return true;
    return false;
}

std::vector<VncProcess> ProcessList::OwnProcesses() const {
    std::vector<VncProcess> own;
    for (const VncProcess& process : found_)
        if (IsOwnProcess(process, ownSession_)) own.push_back(process);
    return own;
}

// Same filter and order as OwnEntries, so the ids and entries of one scan match by position.
std::vector<uint32_t> ProcessList::OwnIds() const {
    std::vector<uint32_t> ids;
    for (const VncProcess& process : found_)
        if (IsOwnProcess(process, ownSession_)) ids.push_back(process.pid);
    return ids;
}

bool ProcessList::ListsOwn(const VncProcess& process) const {
    return std::any_of(found_.begin(), found_.end(), [&](const VncProcess& p) {
        return p.pid == process.pid && p.entry == process.entry && IsOwnProcess(p, ownSession_);
    });
}

std::wstring ProcessList::LineAt(int index) const {
    const std::vector<std::wstring> lines = Lines();
    if (index < 0 || size_t(index) >= lines.size())
        throw platform::Failure(platform::ListIndexError(index));
    return lines[size_t(index)];
}

std::optional<VncProcess> ProcessList::ProcessAt(int index) const {
    if (index < 0 || size_t(index) >= found_.size()) return std::nullopt;
    return found_[size_t(index)];
}

std::optional<std::wstring> ProcessList::RefusalAt(int index) const {
    // The index is a position in found_, which works because Lines gives one line per process in
    // the same order. The sign is tested before the cast to size_t, so a negative index is never
    // used as a position.
    if (index < 0 || size_t(index) >= found_.size()) return std::nullopt;
    if (IsOwnProcess(found_[size_t(index)], ownSession_)) return std::nullopt;
    return OtherSessionMessage(found_[size_t(index)].entry);
}

}  // namespace watchdog
