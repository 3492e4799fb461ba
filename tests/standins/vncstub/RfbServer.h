// The stand-in's VNC server on one connection that is already open: the RFB protocol of rfb/
// over a socket, the screen read through GDI and the viewer's pointer and keys given to Windows.
#pragma once

#include <windows.h>
#include <winsock2.h>

#include <string>

namespace vncstub {

// Serves the viewer at the other end of `connection` until either side ends the session or
// `stop` (an event; may be null) is set. Who may enter follows the "passwd" of UltraVNC.ini in
// `folder` (with its trailing backslash). Returns why the session ended; the caller still owns
// and closes the socket.
std::string ServeRfb(SOCKET connection, const std::wstring& folder, HANDLE stop);

}  // namespace vncstub
