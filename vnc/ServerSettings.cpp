// The settings file's values that still need a write.
#include "vnc/ServerSettings.h"

namespace vnc {

std::vector<IniValue> ValuesToWrite(const std::vector<IniValue>& wanted, const IniReader& read) {
    std::vector<IniValue> missing;
    for (const IniValue& value : wanted) {
        const std::optional<std::wstring> current = read(value.section, value.key);
        // A missing key reads as nullopt, which equals no text, so even a wanted empty value
        // counts as missing.
        if (current != value.value) missing.push_back(value);
    }
    return missing;
}

std::wstring UnpreparedFolderMessage(const std::wstring& serverFolder) {
    std::wstring folder = serverFolder;
    // The size test comes first because back() needs a non-empty text; a lone backslash stays as
    // it is.
    if (folder.size() > 1 && folder.back() == L'\\') folder.pop_back();
    return L"Impossible d'\u00e9crire dans " + folder +
           L" : un administrateur doit pr\u00e9parer ce dossier (voir la documentation).";
}

}  // namespace vnc
