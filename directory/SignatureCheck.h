// The check of a directory's signature with Windows' own cryptography (CNG): a download, the
// file in place, a text saved with "S".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "directory/Signature.h"

namespace directory {

// True when `signature` (64 bytes, r||s) is an ECDSA P-256 / SHA-256 signature of `message` by
// `publicKey` (the 65-byte uncompressed point). bcrypt.dll is loaded at the first call. Throws
// Failure only when the system has no such algorithm.
bool VerifyP256Signature(const std::string& publicKey, const std::string& message,
                         const std::string& signature);

// Throws Failure with the refusal's message when `body` (after gzip, before decoding) must not
// be offered: see RefusalOfDownload. `directoryPath` is the directory file in place.
void CheckDownloadedDirectory(const std::string& body, const std::vector<std::string>& publicKeys,
                              const std::wstring& directoryPath);

// Why "S" must not save `text` as the directory file `directoryPath`: see RefusalOfSavedText.
std::optional<std::wstring> RefusalOfSave(const std::wstring& text,
                                          const std::vector<std::string>& publicKeys,
                                          const std::wstring& directoryPath);

}  // namespace directory
