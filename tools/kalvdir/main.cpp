// kalvdir: the support team's directory tool. Scrambles technician addresses with the directory
// keys, writes a directory file (kalvane.ini) from "name=address" lines, and checks a directory
// file the way Kalvane reads it: each technician, its decrypted address, and whether Kalvane
// would accept that address.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "directory/AddressRule.h"
#include "directory/Crypt32.h"
#include "kalvane_settings.h"
#include "platform/Failure.h"
#include "tools/kalvdir/Signing.h"

namespace {

const char kUsage[] =
    "usage:\n"
    "  kalvdir scramble ADDRESS [keys]      print the scrambled form of ADDRESS\n"
    "  kalvdir make INPUT.txt OUTPUT.ini [keys]\n"
    "                                       write a directory file from name=address lines\n"
    "  kalvdir check FILE.ini [keys]        list each technician, its address, ok or REFUSED\n"
    "keys: --start N --mult N --add N (0 to 65535; default: this build's settings)\n"
    "Addresses are UTF-8 text stored as Latin-1 bytes (Kalvane decodes them with the ANSI\n"
    "code page). check exits with 1 when a technician would be refused.\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Keys {
    uint32_t start = settings::DirectoryStartKey;
    uint32_t multiplier = settings::DirectoryKeyMultiplier;
    uint32_t addend = settings::DirectoryKeyAddend;
};

// UTF-8 <-> code points; wchar_t is UTF-16 on Windows and UTF-32 elsewhere.
std::u32string DecodeUtf8(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if ((lead >= 0x80 && lead < 0xC0) || lead > 0xF7 || i + length > text.size()) {
            throw std::runtime_error("text is not valid UTF-8");
        }
        char32_t value = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) throw std::runtime_error("text is not valid UTF-8");
            value = (value << 6) | (next & 0x3F);
        }
        out += value;
        i += length;
    }
    return out;
}

std::string EncodeUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring ToWide(const std::string& utf8) {
    std::wstring out;
    for (char32_t c : DecodeUtf8(utf8)) {
        if (sizeof(wchar_t) == 2 && c >= 0x10000) {
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
    }
    return out;
}

std::string ToUtf8(const std::wstring& text) {
    std::u32string points;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[++i]) - 0xDC00);
        }
        points += c;
    }
    return EncodeUtf8(points);
}

// The address as the bytes Kalvane will decode: one Latin-1 byte per character.
std::vector<uint8_t> AddressBytes(const std::string& utf8Address) {
    std::vector<uint8_t> bytes;
    for (char32_t c : DecodeUtf8(utf8Address)) {
        if (c > 0xFF) {
            throw std::runtime_error("address \"" + utf8Address +
                                     "\" has a character outside Latin-1");
        }
        bytes.push_back(static_cast<uint8_t>(c));
    }
    return bytes;
}

std::string Scramble(const std::string& utf8Address, const Keys& keys) {
    return ToUtf8(
        EncryptBytes(AddressBytes(utf8Address), keys.start, keys.multiplier, keys.addend));
}

uint32_t ParseKey(const std::string& flag, const std::string& text) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos || std::stoul(text) > 65535) {
        throw UsageError(flag + " needs a whole number from 0 to 65535, not \"" + text + "\"");
    }
    return static_cast<uint32_t>(std::stoul(text));
}

// Splits the arguments after the command into positional ones and the key flags.
std::vector<std::string> ParseArguments(int argc, char** argv, Keys& keys) {
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--start" || arg == "--mult" || arg == "--add") {
            if (i + 1 >= argc) throw UsageError(arg + " needs a value");
            const uint32_t value = ParseKey(arg, argv[++i]);
            (arg == "--start"  ? keys.start
             : arg == "--mult" ? keys.multiplier
                               : keys.addend) = value;
        } else {
            positional.push_back(arg);
        }
    }
    return positional;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    return text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The key lines of section [techniciens] in file order, read roughly as the Windows profile
// functions read them: names and values trimmed, one pair of enclosing quotes removed from a
// value, comment lines (";") skipped, section names in any case.
std::vector<std::pair<std::string, std::string>> ReadTechnicians(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> technicians;
    bool inSection = false;
    for (const std::string& raw : Lines(ReadFile(path))) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            inSection = close != std::string::npos &&
                        EqualsIgnoringCase(Trim(line.substr(1, close - 1)), "techniciens");
            continue;
        }
        if (!inSection) continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string value = Trim(line.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        technicians.emplace_back(Trim(line.substr(0, equals)), value);
    }
    return technicians;
}

int Scramble(const std::vector<std::string>& args, const Keys& keys) {
    if (args.size() != 1) throw UsageError("scramble takes one ADDRESS");
    std::cout << Scramble(args[0], keys) << '\n';
    return 0;
}

int Make(const std::vector<std::string>& args, const Keys& keys) {
    if (args.size() != 2) throw UsageError("make takes INPUT.txt and OUTPUT.ini");
    std::string out = "[techniciens]\r\n";
    int lineNumber = 0;
    for (const std::string& line : Lines(ReadFile(args[0]))) {
        ++lineNumber;
        if (Trim(line).empty() || Trim(line)[0] == '#') continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos || Trim(line.substr(0, equals)).empty()) {
            throw std::runtime_error(args[0] + ":" + std::to_string(lineNumber) +
                                     ": expected name=address");
        }
        // The address is taken as it stands, blanks included, so that tests can build refused
        // ones too; `check` tells which Kalvane would accept.
        out +=
            Trim(line.substr(0, equals)) + "=" + Scramble(line.substr(equals + 1), keys) + "\r\n";
    }
    std::ofstream file(args[1], std::ios::binary | std::ios::trunc);
    if (!file || !(file << out) || !file.flush())
        throw std::runtime_error("cannot write " + args[1]);
    return 0;
}

int Check(const std::vector<std::string>& args, const Keys& keys) {
    if (args.size() != 1) throw UsageError("check takes one FILE.ini");
    bool anyRefused = false;
    for (const auto& [name, value] : ReadTechnicians(args[0])) {
        std::string shown;
        bool accepted = false;
        try {
            std::wstring address;
            for (uint8_t byte :
                 DecryptBytes(ToWide(value), keys.start, keys.multiplier, keys.addend)) {
                address += static_cast<wchar_t>(byte);
            }
            shown = ToUtf8(EscapeForMessage(address));
            accepted = IsAcceptableTechnicianAddress(address);
            if (value.empty()) shown = "(no address: \"Technicien non configur\xC3\xA9 !\")";
        } catch (const Failure& failure) {
            shown = "(" + ToUtf8(failure.Message()) + ")";
        }
        anyRefused = anyRefused || !accepted;
        std::cout << name << '\t' << shown << '\t' << (accepted ? "ok" : "REFUSED") << '\n';
    }
    return anyRefused ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc < 2) throw UsageError("no command");
        const std::string command = argv[1];
        if (command == "keygen" || command == "sign")
            return RunSigningCommand(command, std::vector<std::string>(argv + 2, argv + argc));
        std::vector<std::string> given(argv, argv + argc);
        const std::vector<std::string> publicKeys = TakePublicKeyFlags(given);
        std::vector<char*> rest;
        for (std::string& arg : given) rest.push_back(arg.data());
        Keys keys;
        const std::vector<std::string> args =
            ParseArguments(static_cast<int>(rest.size()), rest.data(), keys);
        if (command == "scramble") return Scramble(args, keys);
        if (command == "make") return Make(args, keys);
        if (command == "check") {
            const int technicians = Check(args, keys);
            return std::max(technicians, ReportSignature(args[0], publicKeys));
        }
        if (command == "--help" || command == "-h" || command == "help") {
            std::cout << kUsage << kSigningUsage;
            return 0;
        }
        throw UsageError("unknown command \"" + command + "\"");
    } catch (const UsageError& error) {
        std::cerr << "kalvdir: " << error.what() << '\n' << kUsage << kSigningUsage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "kalvdir: " << error.what() << '\n';
        return 2;
    }
}
