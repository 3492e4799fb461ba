// Which of the server's settings a settings file still needs, as plain rules: a program folder
// that only an administrator may write to works when its file already holds every value, so
// Kalvane writes only what differs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vnc/ServerOptions.h"  // IniValue

namespace vnc {

// Reads one value of the file as the profile functions give it; nullopt when the key is missing.
using IniReader = std::function<std::optional<std::wstring>(const std::wstring& section,
                                                            const std::wstring& key)>;

// The values of `wanted` that the file does not hold as written (a missing key, another text,
// another case), in their order.
std::vector<IniValue> ValuesToWrite(const std::vector<IniValue>& wanted, const IniReader& read);

// A write to the server's folder that was refused: names the folder (serverFolder may end in a
// backslash) and says that an administrator must prepare it.
std::wstring UnpreparedFolderMessage(const std::wstring& serverFolder);

}  // namespace vnc
