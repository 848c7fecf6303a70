#pragma once

#include <QString>

// Copy of a NUL-terminated wide text; empty for a null pointer.
QString StringFromWidePointer(const char16_t *text);
// The same for the library's wchar_t texts (UTF-32 on Linux, UTF-16 on Windows).
QString StringFromWidePointer(const wchar_t *text);
