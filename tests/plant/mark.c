// A DLL that only tells that it ran: on process attach it writes a file beside itself, named
// after it with ".mark" added, holding the path of the program that loaded it. make_marks.sh
// builds it under the name of each DLL it stands for, with that DLL's functions as exports, all
// leading to MarkStub: a program that would call one ends at once with exit code 97.
// Built without the C run-time, so that it imports kernel32.dll alone.
#include <windows.h>

BOOL WINAPI MarkEntry(HINSTANCE self, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    WCHAR mark[MAX_PATH + 8];
    DWORD length = GetModuleFileNameW(self, mark, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return TRUE;
    lstrcpyW(mark + length, L".mark");
    WCHAR program[MAX_PATH];
    DWORD programLength = GetModuleFileNameW(NULL, program, MAX_PATH);
    HANDLE file = CreateFileW(mark, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return TRUE;
    DWORD written;
    WriteFile(file, program, programLength * sizeof(WCHAR), &written, NULL);
    WriteFile(file, L"\r\n", 2 * sizeof(WCHAR), &written, NULL);
    CloseHandle(file);
    return TRUE;
}

__declspec(noreturn) void MarkStub(void) { ExitProcess(97); }
