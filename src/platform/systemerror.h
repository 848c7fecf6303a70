#pragma once

#include <cerrno>

#include "platform/result.h"

// The error the system reported with code (an errno value), in the system's own words and in the
// user's language, such as "No space left on device" or "设备上没有空间": the messages of the
// locale that LC_ALL, LC_MESSAGES or LANG name, whether or not the program called setlocale,
// in UTF-8; English where that locale or its messages are not installed.
Error systemError(int code = errno);
