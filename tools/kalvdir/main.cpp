// kalvdir: the support team's directory tool. Scrambles technician addresses with the directory
// keys, writes a directory file (kalvane.ini) from "name=address" lines, and checks a directory
// file the way Kalvane reads it: each technician, its decrypted address, and whether Kalvane
// would accept that address.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/DllSearch.h"
#endif
#include "tools/kalvdir/DirectoryTool.h"
#include "tools/kalvdir/Signing.h"

namespace {

// Turns the command line into one of the tool's commands and its result into an exit status. main
// hands keygen and sign their raw arguments; for the rest it first takes out the public keys, then
// the numeric key flags, and passes on what remains as positional arguments. Each command checks
// its own argument count. Errors travel as exceptions to main, which prints them and returns 2, so
// 1 stays free for a check that refuses something.
const char kUsage[] =
    "usage:\n"
    "  kalvdir scramble ADDRESS [keys]      print the scrambled form of ADDRESS\n"
    "  kalvdir make INPUT.txt OUTPUT.ini [keys]\n"
    "                                       write a directory file from name=address lines\n"
    "  kalvdir check FILE.ini [keys]        list each technician: line, name, address, ok or\n"
    "                                       REFUSED\n"
    "keys: --start N --mult N --add N (0 to 65535; default: this build's settings)\n"
    "Files are read as Kalvane reads them: UTF-8 when valid, otherwise Windows-1252 (the ANSI\n"
    "code page); make writes UTF-8. Addresses are stored as Latin-1 bytes (Kalvane decodes\n"
    "them with the ANSI code page). make refuses a name starting with \"[\" or \";\".\n"
    "An address is HOST, HOST:PORT or HOST::PORT: the server connects to PORT itself (no\n"
    "display offset: HOST:1 is port 1, not 5501), to 5500 when none is given.\n"
    "check exits with 1 when a technician would be refused or the file has none.\n";

// A type of its own lets main print the usage text for a wrong command line but not for other
// failures, such as an unreadable file.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using kalvdir::Keys;

// The tests run from left to right, and the first ones protect the last: with at most five
// characters, all digits, std::stoul can neither throw nor overflow. "65535" and "00042" pass,
// while "65536", "-1" and "" are refused.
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
    // Index 0 is the program and 1 the command. Flags may stand anywhere after them, and a
    // repeated flag overwrites the earlier value.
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
    // An empty file makes this insertion set content's fail bit, but str() still returns an empty
    // string, so it is not an error here.
    content << in.rdbuf();
    return content.str();
}

int Scramble(const std::vector<std::string>& args, const Keys& keys) {
    if (args.size() != 1) throw UsageError("scramble takes one ADDRESS");
    std::cout << kalvdir::Scramble(args[0], keys) << '\n';
    return 0;
}

int Make(const std::vector<std::string>& args, const Keys& keys) {
    if (args.size() != 2) throw UsageError("make takes INPUT.txt and OUTPUT.ini");
    // The output is built in full before the file is opened, because opening truncates it. Input
    // that MakeDirectory rejects with an exception thus leaves an existing OUTPUT.ini untouched.
    const std::string out = kalvdir::MakeDirectory(ReadFile(args[0]), args[0], keys);
    std::ofstream file(args[1], std::ios::binary | std::ios::trunc);
    if (!file || !(file << out) || !file.flush())
        throw std::runtime_error("cannot write " + args[1]);
    return 0;
}

int Check(const std::vector<std::string>& args, const Keys& keys) {
    if (args.size() != 1) throw UsageError("check takes one FILE.ini");
    return kalvdir::CheckDirectory(ReadFile(args[0]), args[0], keys, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Before anything can load a DLL (bcrypt.dll, to check a signature): none from the tool's
    // folder, wherever it was run from.
    platform::KeepDllSearchToSystemFolder();
#endif
    try {
        if (argc < 2) throw UsageError("no command");
        const std::string command = argv[1];
        // Dispatched before any flag is taken out, so SignFile sees --key and --time exactly as
        // given.
        if (command == "keygen" || command == "sign")
            return RunSigningCommand(command, std::vector<std::string>(argv + 2, argv + argc));
        // Keeps the program name and command in front, so that ParseArguments can still start at
        // index 2 once the public keys are gone.
        std::vector<std::string> given(argv, argv + argc);
        const std::vector<std::string> publicKeys = TakePublicKeyFlags(given);
        std::vector<char*> rest;
        // These pointers lead into the strings of given, which must not be changed or destroyed
        // while rest is in use.
        for (std::string& arg : given) rest.push_back(arg.data());
        Keys keys;
        const std::vector<std::string> args =
            ParseArguments(static_cast<int>(rest.size()), rest.data(), keys);
        if (command == "scramble") return Scramble(args, keys);
        if (command == "make") return Make(args, keys);
        if (command == "check") {
            const int technicians = Check(args, keys);
            // args[0] exists because Check throws unless there is exactly one argument. The larger
            // status wins: accepted technicians (0) with a refused signature (1) exit with 1, and
            // both reports are printed either way.
            return std::max(technicians, ReportSignature(args[0], publicKeys));
        }
        if (command == "--help" || command == "-h" || command == "help") {
            std::cout << kUsage << kSigningUsage;
            return 0;
        }
        throw UsageError("unknown command \"" + command + "\"");
    } catch (const UsageError& error) {
        // This handler must come before the one for std::exception, which would otherwise catch
        // UsageError too and leave out the usage text.
        std::cerr << "kalvdir: " << error.what() << '\n' << kUsage << kSigningUsage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "kalvdir: " << error.what() << '\n';
        return 2;
    }
}
