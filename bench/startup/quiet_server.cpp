// The server of the start-up benchmark's program folders: Kalvane starts the server of its own
// folder at start, and refuses to go on without one; this one ends at once, so that Kalvane and
// the floor programs, which start it too, pay the same process start and nothing more.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
