// The directory tool's commands as functions over bytes, so that they can be tested and fuzzed
// without files: `make` turns "name=address" lines into a directory file, `check` lists each
// technician of a directory file as Kalvane reads it.
#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kalvane_settings.h"

namespace kalvdir {

struct Keys {
    uint32_t start = settings::DirectoryStartKey;
    uint32_t multiplier = settings::DirectoryKeyMultiplier;
    uint32_t addend = settings::DirectoryKeyAddend;
};

// Bad input: the message names the file and line when there is one ("in.txt:3: ...").
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The scrambled form of an address given as UTF-8 text; each character becomes one byte
// (Latin-1). Throws InputError for text that is not UTF-8 or has a character above U+00FF.
std::string Scramble(std::string_view utf8Address, const Keys& keys);

// The directory file (UTF-8, CR LF) for the lines of `input`, read like a directory file (UTF-8
// when valid, Windows-1252 otherwise): blank lines and lines starting with "#" are skipped,
// every other one is "name=address". Throws InputError, naming `inputName` and the line, for a
// line without name or "=", and for a name that the file would not show as a technician (one
// starting with "[" opens a section, one starting with ";" is a comment).
std::string MakeDirectory(std::string_view input, const std::string& inputName, const Keys& keys);

// Writes to `out` one line per technician of the directory file's bytes, in file order:
// line number, name, decrypted address (or why there is none) and "ok" or "REFUSED", separated
// by tabs; and to `notes` what else the reader should know (a file that is not UTF-8 and is
// read as Windows-1252, with the line where the UTF-8 ends; a file without technician).
// Returns 0 when every technician is accepted, 1 when one is refused or there is none.
int CheckDirectory(std::string_view file, const std::string& fileName, const Keys& keys,
                   std::ostream& out, std::ostream& notes);

}  // namespace kalvdir
