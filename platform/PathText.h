// The parts of a Windows file name, as text: no file system is asked. A folder ends at the
// last "\", "/" or ":" (so "C:name" is "name" in folder "C:").
#pragma once

#include <string>

namespace platform {

// The folder with its trailing separator; empty when the name has none.
std::wstring FolderOf(const std::wstring& path);

// The name after the folder, extension included.
std::wstring FileNameOf(const std::wstring& path);

// The path with the extension of its file name (from its last ".") replaced by `extension`
// (which brings its own "."); a file name without extension gets it appended.
std::wstring WithExtension(const std::wstring& path, const std::wstring& extension);

}  // namespace platform
