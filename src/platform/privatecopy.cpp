#include "privatecopy.h"

#include <QFileInfo>

#include "platform/sourcefile.h"

namespace {

constexpr qint64 CHUNK_BYTES = 1 << 20;

Result<void> copyAtMost(QFile &source, QFile &target, qint64 maxBytes)
{
    qint64 copied = 0;
    for (;;) {
        const QByteArray chunk = source.read(CHUNK_BYTES);
        if (source.error() != QFileDevice::NoError)
            return Error { ErrorKind::IoFailed, source.errorString() };
        if (chunk.isEmpty())
            break;
        copied += chunk.size();
        // A file that grows while it is copied is refused as one that was too large.
        if (maxBytes >= 0 && copied > maxBytes)
            return fileTooLarge(maxBytes);
        if (target.write(chunk) != chunk.size())
            return Error { ErrorKind::IoFailed, target.errorString() };
    }
    if (!target.flush())
        return Error { ErrorKind::IoFailed, target.errorString() };
    return {};
}

} // namespace

Result<std::unique_ptr<PrivateCopy>>
PrivateCopy::make(const QString &source, qint64 maxBytes, Mode mode)
{
    const Result<std::unique_ptr<QFile>> original = openSourceFile(source, maxBytes);
    if (!original)
        return original.error();
    std::unique_ptr<PrivateCopy> copy(new PrivateCopy);
    if (!copy->m_folder.isValid())
        return Error { ErrorKind::IoFailed, copy->m_folder.errorString() };
    copy->m_path = copy->m_folder.filePath(QFileInfo(source).fileName());
    QFile target(copy->m_path);
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (mode == Mode::Executable)
        permissions |= QFileDevice::ExeOwner;
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions))
        return Error { ErrorKind::IoFailed, target.errorString() };
    if (Result<void> copied = copyAtMost(**original, target, maxBytes); !copied)
        return copied.error();
    return copy;
}
