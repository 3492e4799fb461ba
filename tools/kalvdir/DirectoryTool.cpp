// make and check of the directory tool: the reader is Kalvane's own (DirectoryReader), with
// Windows-1252 standing for the ANSI code page of a French or English Windows.
#include "tools/kalvdir/DirectoryTool.h"

#include <vector>

#include "directory/AddressRule.h"
#include "directory/Blanks.h"
#include "directory/Crypt32.h"
#include "directory/DirectoryReader.h"
#include "platform/Failure.h"

namespace kalvdir {

namespace {

std::string Located(const std::string& fileName, int line, const std::string& message) {
    return fileName + ":" + std::to_string(line) + ": " + message;
}

// Each character becomes one byte, the bytes are encrypted, and the resulting text is encoded as
// UTF-8 for the file.
std::string ScrambleText(std::wstring_view address, const Keys& keys) {
    std::vector<uint8_t> bytes;
    for (wchar_t c : address) {
        // Without this test the cast below would silently keep the low byte: U+0153 would become
        // 0x53, the letter "S", and another address would be written.
        if (static_cast<char32_t>(c) > 0xFF) {
            throw InputError("address \"" + directory::EncodeUtf8(address) +
                             "\" has a character outside Latin-1");
        }
        bytes.push_back(static_cast<uint8_t>(c));
    }
    return directory::EncodeUtf8(
        directory::EncryptBytes(bytes, keys.start, keys.multiplier, keys.addend));
}

// The 1-based line, counted as the reader counts lines, that holds the first byte that is not
// UTF-8; 0 when the file is UTF-8 or UTF-16 with its mark.
int FirstLineNotUtf8(std::string_view bytes) {
    // A UTF-16 file is full of bytes that are not UTF-8, so its mark has to be recognised before
    // the UTF-8 test.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return 0;
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const size_t valid = directory::Utf8ValidPrefix(bytes);
    if (valid == bytes.size()) return 0;
    int line = 1;
    for (size_t i = 0; i < valid; ++i) {
        // CR LF counts once, at its LF; a CR counts by itself only when no LF follows. For "a",
        // CR, LF, "b", LF and then a stray 0xE9, the valid prefix is 5 bytes long and holds two
        // line ends, so the answer is 3. A CR that ends the prefix counts too, because the byte
        // after it is invalid and cannot be an LF.
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= valid || bytes[i + 1] != '\n')))
            ++line;
    }
    return line;
}

}  // namespace

std::string Scramble(std::string_view utf8Address, const Keys& keys) {
    // Decoding is strict here, with no fallback to Windows-1252 as for a whole file: invalid text
    // is refused instead of being scrambled into a different address.
    const auto address = directory::DecodeUtf8(utf8Address);
    if (!address) throw InputError("the address is not valid UTF-8");
    return ScrambleText(*address, keys);
}

std::string MakeDirectory(std::string_view input, const std::string& inputName, const Keys& keys) {
    std::string out = "[techniciens]\r\n";
    const std::wstring text = directory::DecodeDirectoryText(input, directory::DecodeWindows1252);
    int lineNumber = 0;
    for (std::wstring_view line : directory::SplitLines(text)) {
        // Counted before any line is skipped, so that blank lines and "#" lines keep the numbers
        // in messages in step with the input file.
        ++lineNumber;
        // Trimmed as Kalvane's reader trims, so that the name written is the name listed.
        const std::wstring_view trimmed = directory::Trim(line);
        if (trimmed.empty() || trimmed.front() == L'#') continue;
        // The first "=" splits the line, so "a=b=c" gives the name "a" and the address "b=c".
        // Without any "=", the name is left empty on purpose: substr up to npos would take the
        // whole line as the name, and the check below would let it pass.
        const size_t equals = line.find(L'=');
        const std::wstring_view name = equals == std::wstring_view::npos
                                           ? std::wstring_view()
                                           : directory::Trim(line.substr(0, equals));
        if (name.empty()) throw InputError(Located(inputName, lineNumber, "expected name=address"));
        // The name is already trimmed, so blanks before "[" or ";" do not hide them. A leading "#"
        // needs no test, since such a line was skipped above.
        if (name.front() == L'[' || name.front() == L';') {
            throw InputError(Located(
                inputName, lineNumber,
                "the name \"" + directory::EncodeUtf8(name) + "\" starts with \"" +
                    directory::EncodeUtf8(name.substr(0, 1)) + "\": Kalvane would not list it"));
        }
        if (name.find(L'\0') != std::wstring_view::npos) {
            throw InputError(
                Located(inputName, lineNumber,
                        "the name holds a null character: Kalvane would cut it there"));
        }
        // The address is taken as it stands, blanks included, so that tests can build refused
        // ones too; `check` tells which Kalvane would accept.
        try {
            out += directory::EncodeUtf8(name) + "=" + ScrambleText(line.substr(equals + 1), keys) +
                   "\r\n";
        } catch (const InputError& error) {
            // ScrambleText knows neither file nor line, so its error is caught and thrown again
            // with both in front.
            throw InputError(Located(inputName, lineNumber, error.what()));
        }
    }
    return out;
}

int CheckDirectory(std::string_view file, const std::string& fileName, const Keys& keys,
                   std::ostream& out, std::ostream& notes) {
    if (const int line = FirstLineNotUtf8(file)) {
        notes << Located(fileName, line,
                         "not valid UTF-8: the whole file is read as Windows-1252, as Kalvane "
                         "reads it in the ANSI code page\n");
    }
    const auto technicians = directory::ReadIniSection(
        directory::DecodeDirectoryText(file, directory::DecodeWindows1252),
        directory::TechniciansSection);
    if (technicians.empty()) {
        notes << fileName << ": no technician in section [techniciens]\n";
        return 1;
    }
    bool anyRefused = false;
    for (const directory::IniKey& technician : technicians) {
        std::wstring shown;
        bool accepted = false;
        if (technician.value.empty()) {
            shown = L"(no address: \"Technicien non configur\u00e9 !\")";
        } else {
            try {
                const auto bytes = directory::DecryptBytes(technician.value, keys.start,
                                                           keys.multiplier, keys.addend);
                const std::wstring address = directory::DecodeWindows1252(
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
                shown = address.empty() ? L"(empty address)" : directory::EscapeForMessage(address);
                accepted = directory::IsAcceptableTechnicianAddress(address);
            } catch (const platform::Failure& failure) {
                shown = L"(" + failure.Message() + L")";
            }
        }
        anyRefused = anyRefused || !accepted;
        out << technician.line << '\t' << directory::EncodeUtf8(technician.name) << '\t'
            << directory::EncodeUtf8(shown) << '\t' << (accepted ? "ok" : "REFUSED") << '\n';
    }
    return anyRefused ? 1 : 0;
}

}  // namespace kalvdir
