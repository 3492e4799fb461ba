// Processor time for the benchmarks: a process's threads (Windows' own accounting) and Wine's
// server (the Linux process, read through Wine's Z: drive).
#pragma once

#include <windows.h>

#include <tlhelp32.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Handles.h"

namespace bench {

inline double FileTimeMs(const FILETIME& t) {
    return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10'000.0;
}

// Kernel + user time of the running threads of a process.
inline double ThreadsCpuMs(DWORD pid) {
    double total = 0;
    const platform::OwnedSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) return 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more;
         more = Thread32Next(snapshot.Get(), &entry)) {
        if (entry.th32OwnerProcessID != pid) continue;
        const platform::OwnedHandle thread(
            OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID));
        FILETIME created, exited, kernel, user;
        if (thread && GetThreadTimes(thread.Get(), &created, &exited, &kernel, &user))
            total += FileTimeMs(kernel) + FileTimeMs(user);
    }
    return total;
}

// wineserver's processor time from /proc/PID/stat (utime + stime), through Wine's Z: drive;
// nothing when no pid was given or the file cannot be read.
inline std::optional<double> WineserverCpuMs(const std::string& unixPid) {
    if (unixPid.empty()) return std::nullopt;
    std::ifstream in("Z:\\proc\\" + unixPid + "\\stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 2));
    std::vector<std::string> values;
    for (std::string value; fields >> value;) values.push_back(value);
    if (values.size() < 13) return std::nullopt;
    // After "(comm)": state is field 3, utime 14 and stime 15, in clock ticks of 10 ms.
    return (std::atof(values[11].c_str()) + std::atof(values[12].c_str())) * 10.0;
}

}  // namespace bench
