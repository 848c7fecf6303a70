#include "systemerror.h"

#include <cstring>

#include <locale.h>

#include <QString>

namespace {

// The C library's text for code in the messages of the user's locale, converted to UTF-8. Made
// anew on every call: errors are rare, and the environment is read as it is now.
QString userLocaleText(int code)
{
    const locale_t utf8 = ::newlocale(LC_ALL_MASK, "C.UTF-8", locale_t {});
    if (!utf8)
        return QString::fromLocal8Bit(std::strerror(code));
    // On failure newlocale leaves the base as it was.
    const locale_t user = ::newlocale(LC_MESSAGES_MASK, "", utf8);
    const locale_t used = user ? user : utf8;
    const QString text = QString::fromUtf8(::strerror_l(code, used));
    ::freelocale(used);
    return text;
}

} // namespace

Error systemError(int code)
{
    ErrorKind kind = ErrorKind::IoFailed;
    if (code == ENOENT)
        kind = ErrorKind::NotFound;
    else if (code == EACCES || code == EPERM || code == EROFS)
        kind = ErrorKind::AccessDenied;
    return Error { kind, userLocaleText(code) };
}
