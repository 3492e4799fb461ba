// Signed technician directories: the signature line that the directory tool puts first in a
// directory file, and the rules by which a download, the file in place and a text saved with "S"
// are refused. Pure C++, no Windows, no cryptography of its own: the check itself is handed in
// (Windows CNG, OpenSSL in kalvdir).
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "directory/TextCodec.h"  // EncodeBase64 and DecodeBase64 of the key and signature texts

namespace directory {

// The public key texts of the build settings' DirectoryPublicKeys; empty: downloads are not
// asked for a signature. Each program defines it in a file generated from its settings, so
// that a test variant of the program can carry test keys.
const std::vector<std::string>& DirectoryPublicKeys();

// A signed directory starts with this comment line, then CR LF and the directory itself:
//   ;kalvane-signature 2026-12-17T08:40:00Z <base64 of the 64-byte ECDSA P-256 r||s>
// The profile functions ignore it (it lies before any section).
inline constexpr std::string_view kSignatureTag = ";kalvane-signature ";
inline constexpr size_t kPublicKeyBytes = 65;  // uncompressed point: 0x04, X, Y
inline constexpr size_t kSignatureBytes = 64;  // r, s, 32 bytes each, big-endian

struct SignatureLine {
    enum class Kind {
        None,       // the first line is no signature line
        Malformed,  // it is one, but its time or signature cannot be read
        Present,
    };
    Kind kind = Kind::None;
    std::string time;       // "YYYY-MM-DDTHH:MM:SSZ" in UTC: such times compare as text
    std::string signature;  // kSignatureBytes bytes
    std::string message;    // the bytes the signature covers (SignedMessage)
    std::string_view rest;  // the directory after the line
};

// Reads the signature line at the start of `file` (views into `file` stay valid with it).
SignatureLine ReadSignatureLine(std::string_view file);

// What a signature covers: the signature line without its signature (tag, time, CR LF), then
// every byte after the line. The time is covered, so an old list cannot be passed off as new.
std::string SignedMessage(std::string_view time, std::string_view rest);

// The complete first line, CR LF included.
std::string SignatureLineText(std::string_view time, std::string_view signature);

// True for "YYYY-MM-DDTHH:MM:SSZ" with a month, day, hour, minute and second in range.
bool IsSignatureTime(std::string_view time);
// `when` in that form.
std::string SignatureTimeOf(std::time_t when);

// The text that `kalvdir sign` signs: `file` in UTF-8 (from UTF-8, or UTF-16 with its byte-order
// mark) with no byte-order mark, every line ending in CR LF, and without the signature line it
// may have had. nullopt when `file` is neither.
std::optional<std::string> NormaliseForSigning(std::string_view file);

// A public key as pasted into the settings: base64 of the 65-byte uncompressed point. Returns
// the 65 bytes, or nullopt when the text is not one.
std::optional<std::string> ParsePublicKey(std::string_view text);
// The keys of a settings value: texts separated by blanks, commas or semicolons.
std::vector<std::string> SplitPublicKeys(std::string_view list);

// Checks one signature: true when `signature` over `message` verifies with `publicKey` (the
// 65-byte point).
using SignatureVerifier = std::function<bool(
    const std::string& publicKey, const std::string& message, const std::string& signature)>;

// How a directory's bytes stand against the keys, by the rules of a download: a signature line
// by one of the keys, and a time not before that of the list in place (`fileOnDisk`, empty when
// there is none). The time in place counts only when that list verifies itself: a file dropped
// beside the program with a line dated far ahead must not block every later update.
enum class SignatureVerdict { Unsigned, Invalid, Older, Accepted };
SignatureVerdict JudgeSignedDirectory(std::string_view bytes,
                                      const std::vector<std::string>& publicKeys,
                                      std::string_view fileOnDisk, const SignatureVerifier& verify);

// Why a downloaded directory (`body`, after gzip, before decoding) must not be offered; nullopt
// when it may be. With no `publicKeys` nothing is asked of it. Keys that are not valid texts never
// verify.
std::optional<std::wstring> RefusalOfDownload(std::string_view body,
                                              const std::vector<std::string>& publicKeys,
                                              std::string_view fileOnDisk,
                                              const SignatureVerifier& verify);

// Why the directory file in place (`file`, its bytes; `path`, its name for the message) must list
// nobody: with `publicKeys` a file with any content is held to a download's signature rules at
// every load. nullopt when it may be read (no keys, an empty or missing file, a valid signature).
// The message is one line for the log pane.
std::optional<std::wstring> RefusalOfFileOnDisk(std::string_view file, const std::wstring& path,
                                                const std::vector<std::string>& publicKeys,
                                                const SignatureVerifier& verify);

// Why "S" must not save the log pane's `text` (in UTF-8, as the save writes it) over the list in
// place: with `publicKeys`, only a text that loads again is saved, that is one that carries its
// own valid signature line (a signed directory shown in the pane), not older than the list in
// place. nullopt when it may be saved.
std::optional<std::wstring> RefusalOfSavedText(std::string_view text,
                                               const std::vector<std::string>& publicKeys,
                                               std::string_view fileOnDisk,
                                               const SignatureVerifier& verify);

// "La liste téléchargée n'est pas signée : mise à jour refusée"
std::wstring UnsignedDirectoryMessage();
// "La signature de la liste téléchargée n'est pas valide : mise à jour refusée"
std::wstring InvalidSignatureMessage();
// "La liste téléchargée est plus ancienne que la liste en place : mise à jour refusée"
std::wstring OlderDirectoryMessage();

}  // namespace directory
