// The functions a start enters, for scripts/update-cold-functions.sh: linked into a build of
// kalvane.exe whose own code is compiled with -finstrument-functions, never into the program.
// Every function of ours calls __cyg_profile_func_enter on entry, inline ones included; the
// first entry of each is kept, and 4 s after the first of all (the window has long shown and
// painted by then) their addresses, less the program's base, go to functions-entered.txt in the
// current folder, one hexadecimal number a line, in the order of first entry. The list is written
// under another name and renamed when whole, so that a reader who sees the file sees all of it.
#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr unsigned kSlots = 1u << 16;  // far more than the program's functions
void* seen[kSlots];                    // open addressing, a slot taken once and for all
void* entered[kSlots];
volatile LONG enteredCount = 0;
volatile LONG writerStarted = 0;

__attribute__((no_instrument_function)) DWORD WINAPI WriteAfterTheStart(void*) {
    Sleep(4000);
    const auto base = reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
    const wchar_t* const partial = L"functions-entered.part";
    FILE* file = _wfopen(partial, L"w");
    if (!file) return 0;
    const LONG count = enteredCount < LONG(kSlots) ? enteredCount : LONG(kSlots);
    for (LONG i = 0; i < count; ++i)
        std::fprintf(
            file, "%llx\n",
            static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(entered[i]) - base));
    if (std::fclose(file) == 0)
        MoveFileExW(partial, L"functions-entered.txt", MOVEFILE_REPLACE_EXISTING);
    return 0;
}

}  // namespace

extern "C" {

__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* function, void*) {
    if (InterlockedCompareExchange(&writerStarted, 1, 0) == 0)
        CloseHandle(CreateThread(nullptr, 0, WriteAfterTheStart, nullptr, 0, nullptr));
    unsigned slot = unsigned(reinterpret_cast<uintptr_t>(function) * 2654435761u) % kSlots;
    for (;;) {
        void* held = InterlockedCompareExchangePointer(&seen[slot], function, nullptr);
        if (held == function) return;
        if (!held) {
            const LONG index = InterlockedIncrement(&enteredCount) - 1;
            if (index < LONG(kSlots)) entered[index] = function;
            return;
        }
        slot = (slot + 1) % kSlots;
    }
}

__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void*, void*) {}

}  // extern "C"
