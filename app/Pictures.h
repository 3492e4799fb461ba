// The program's pictures (logo, glyph strips): BMP files stored gzip-compressed as data
// resources, which keeps them at a seventh of their size in the program.
#pragma once

#include "platform/Handles.h"

// The picture NAME as a device-independent bitmap of the file's own depth; none when the
// program holds no such picture or it cannot be read.
platform::OwnedBitmap LoadPictureResource(const wchar_t* name);
