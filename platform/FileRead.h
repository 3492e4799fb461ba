// A whole file read through Windows, for the few files the program reads byte for byte.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The file's bytes, or nothing when it is missing or cannot be opened or read. Others may read
// and write the file meanwhile, as with the C run-time's file functions.
std::optional<std::string> ReadWholeFile(const std::wstring& path);

}  // namespace platform
