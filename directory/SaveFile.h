// Writing the directory file: the whole new text or nothing, never a half-written file.
#pragma once

#include <string>

namespace directory {

// Writes `text` to `path` as UTF-8 without byte-order mark, through a temporary file in the
// same folder that then replaces `path` in one step. Throws Failure with
// "Le chemin spécifié est trop long" for a path of 260 characters or more, and with
// "Impossible de créer le fichier \"<path>\". <reason>" when the file cannot be written or
// replaced (a read-only file included); the old file then keeps every byte and no temporary
// file is left behind.
void SaveTextFileUtf8(const std::wstring& path, const std::wstring& text);

}  // namespace directory
