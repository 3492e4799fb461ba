// Where the program's process looks for DLLs. Windows takes a DLL that is not a known DLL from
// the program's own folder first: a program run from a Downloads folder would load any DLL of
// the right name that a web page put there. The static imports are therefore known DLLs alone
// (checked by scripts/check-exe.sh), other system DLLs are loaded by full path
// (SystemLibrary.h), and every later load, Windows' own included, is kept to the system folder.
#pragma once

namespace platform {

// The first call of each program's entry point: DLLs are then looked for in the system folder
// only, never in the program's folder, the current folder or PATH.
void KeepDllSearchToSystemFolder();

}  // namespace platform
