// Builders of the server's command lines; the handlers add nothing to what these return.
#include "vnc/CommandLines.h"

namespace vnc {

std::wstring StandardModeParameters(const std::wstring& address, bool keepConnection) {
    std::wstring parameters = L"-connect " + address;
    if (keepConnection) parameters = L"-autoreconnect " + parameters;
    return parameters;
}

std::wstring ChannelNumber(const std::wstring& channelText) {
    static const std::wstring kPrefix = L"Canal ";
    // Left to right, and the text left after a removal is not searched again.
    std::wstring number;
    size_t start = 0;
    for (size_t found; (found = channelText.find(kPrefix, start)) != std::wstring::npos;
         start = found + kPrefix.size()) {
        number.append(channelText, start, found - start);
    }
    number.append(channelText, start, std::wstring::npos);
    return number;
}

std::wstring AdvancedModeParameters(const std::wstring& channelText, bool keepConnection,
                                    const std::wstring& repeaterHost) {
    std::wstring parameters = L"-id:88" + ChannelNumber(channelText);
    // This option keeps its leading blank, so the log line then shows two blanks.
    if (keepConnection) parameters = L" -autoreconnect " + parameters;
    return parameters + L" -connect " + repeaterHost + L"::80";
}

std::wstring LaunchReportLine(const std::wstring& file, const std::wstring& parameters) {
    return file + L" " + parameters;
}

}  // namespace vnc
