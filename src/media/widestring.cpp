#include "widestring.h"

QString StringFromWidePointer(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

QString StringFromWidePointer(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}
