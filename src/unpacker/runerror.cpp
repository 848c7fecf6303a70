#include "runerror.h"

#include <archive.h>

using namespace Qt::StringLiterals;

QString shownPath(const QByteArray &path)
{
    // A line stays readable in a message box: the middle of a very long path goes.
    constexpr qsizetype HEAD = 40;
    constexpr qsizetype TAIL = 80;
    const QString shown = QString::fromUtf8(path);
    if (shown.size() <= HEAD + TAIL + 1)
        return shown;
    return shown.left(HEAD) + u'…' + shown.right(TAIL);
}

Error refused(const QByteArray &path, const QString &why)
{
    return Error { ErrorKind::InvalidInput, u"拒绝“%1”：%2"_s.arg(shownPath(path), why) };
}

Error cannotWrite(const QByteArray &path, const QString &why)
{
    return Error { ErrorKind::IoFailed, u"无法写入“%1”：%2"_s.arg(shownPath(path), why) };
}

Error interrupted()
{
    return Error { ErrorKind::Cancelled, u"已按停止信号中止，未做任何更改"_s };
}

// An archive that does not read as one fails its check.
Error unreadable(const QString &why)
{
    return Error { ErrorKind::VerifyFailed, why };
}

Error readFailed(archive *reader, const QString &what)
{
    const char *why = archive_error_string(reader);
    return unreadable(what + u"："_s + (why ? QString::fromUtf8(why) : u"原因不明"_s));
}

UnpackerExit exitFor(const Error &error)
{
    switch (error.kind) {
    case ErrorKind::InvalidInput:
        return UnpackerExit::RefusedEntry;
    case ErrorKind::VerifyFailed:
        return UnpackerExit::UnreadableArchive;
    case ErrorKind::Cancelled:
        return UnpackerExit::Interrupted;
    default:
        return UnpackerExit::WriteFailed;
    }
}
