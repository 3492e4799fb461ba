// kalvdir's signing commands: keygen and sign (OpenSSL, on Linux), and the signature report of
// check (OpenSSL on Linux, Windows' CNG on Windows).
#pragma once

#include <string>
#include <vector>

// Runs "keygen" or "sign" with the arguments after the command; returns the exit status.
// Throws std::runtime_error for bad input and std::invalid_argument for a usage error.
int RunSigningCommand(const std::string& command, const std::vector<std::string>& args);

// Removes every "--public-key KEY" pair from args and returns the keys.
std::vector<std::string> TakePublicKeyFlags(std::vector<std::string>& args);

// Prints whether the directory file `path` is signed, by which of `publicKeys` (the build's
// DirectoryPublicKeys when none is given) and what the signature covers. Returns 0 when the
// file is as Kalvane with those keys would accept it (or no key is known), 1 otherwise.
int ReportSignature(const std::string& path, std::vector<std::string> publicKeys);

extern const char kSigningUsage[];
