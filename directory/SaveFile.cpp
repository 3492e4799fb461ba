// Whole-file replacement of the directory file: temporary file, flush, then one atomic move.
#include "directory/SaveFile.h"

#include <windows.h>

#include "directory/TextCodec.h"
#include "platform/DecimalText.h"
#include "platform/Failure.h"
#include "platform/Handles.h"
#include "platform/SystemLibrary.h"

namespace directory {

namespace {

constexpr size_t kMaxPathLength = 260;  // MAX_PATH, terminating zero included

std::wstring SystemText(DWORD error) {
    std::wstring text = platform::SystemMessage(error);
    if (text.empty()) text = L"Erreur syst\u00e8me " + std::to_wstring(error);
    return text;
}

[[noreturn]] void FailCreate(const std::wstring& path, DWORD error) {
    throw platform::Failure(L"Impossible de cr\u00e9er le fichier \"" + path + L"\". " +
                            SystemText(error));
}

// The temporary name is longer than the target's: near the 260-character limit it needs the
// "\\?\" form, which Windows takes at any length (it wants a full path with backslashes).
std::wstring LongPathForm(const std::wstring& path) {
    if (path.size() < kMaxPathLength || path.starts_with(L"\\\\?\\")) return path;
    std::wstring full(32768, L'\0');
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) return path;
    full.resize(length);
    if (full.size() > 2 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return full;
}

// The temporary file beside the target, removed again unless Keep() is called.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::wstring path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!kept_) DeleteFileW(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::wstring& Path() const { return path_; }
    void Keep() { kept_ = true; }

  private:
    std::wstring path_;
    bool kept_ = false;
};

}  // namespace

void SaveTextFileUtf8(const std::wstring& path, const std::wstring& text) {
    if (path.size() >= kMaxPathLength)
        throw platform::Failure(L"Le chemin sp\u00e9cifi\u00e9 est trop long");

    // MoveFileEx replaces a read-only file under Wine; Windows refuses it. Refuse it everywhere.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) FailCreate(path, ERROR_ACCESS_DENIED);
        if (attributes & FILE_ATTRIBUTE_READONLY) FailCreate(path, ERROR_ACCESS_DENIED);
    }

    // Same folder, so the final move is a rename on one volume and happens in one step.
    const std::string bytes = EncodeUtf8(text);
    TemporaryFile temporary(
        LongPathForm(path + L".tmp-" + platform::DecimalText(GetCurrentProcessId())));
    {
        const platform::OwnedFile file(CreateFileW(temporary.Path().c_str(), GENERIC_WRITE, 0,
                                                   nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                                   nullptr));
        if (!file) FailCreate(path, GetLastError());
        DWORD written = 0;
        if (!bytes.empty() && (!WriteFile(file.Get(), bytes.data(),
                                          static_cast<DWORD>(bytes.size()), &written, nullptr) ||
                               written != bytes.size()))
            FailCreate(path, GetLastError());
        if (!FlushFileBuffers(file.Get())) FailCreate(path, GetLastError());
    }
    if (!MoveFileExW(temporary.Path().c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        FailCreate(path, GetLastError());
    temporary.Keep();  // it is the directory file now
}

}  // namespace directory
