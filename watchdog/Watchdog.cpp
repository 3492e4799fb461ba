// The watchdog's scan and termination over its two halves.
#include "watchdog/Watchdog.h"

namespace watchdog {

bool Watchdog::ScanVncProcesses() {
    listed_ = system_.ScanProcesses();
    view_.ShowProcesses(listed_.Lines());
    return listed_.AnyOwn();
}

void Watchdog::KillListedProcess(const VncProcess& process) {
    if (!listed_.ListsOwn(process)) return;
    system_.TerminateProcess(process.pid);
    system_.WaitPumping(2000);
}

}  // namespace watchdog
