#include "temporaryvideo.h"

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QRandomGenerator>

#include "platform/noreplacemove.h"
#include "platform/systemerror.h"

using namespace Qt::StringLiterals;

namespace {

// How much written data is handed to the disk at a time.
constexpr qint64 WRITEBACK_STEP = 32 * 1024 * 1024;

QString kindOfSpecialFile(mode_t mode)
{
    if (S_ISCHR(mode))
        return u"a character device"_s;
    if (S_ISBLK(mode))
        return u"a block device"_s;
    if (S_ISFIFO(mode))
        return u"a FIFO"_s;
    if (S_ISSOCK(mode))
        return u"a socket"_s;
    return {};
}

} // namespace

Result<void> checkOutputReplaceable(const QString &outputPath)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(outputPath).constData(), &info) != 0)
        return {};
    const QString kind = kindOfSpecialFile(info.st_mode);
    if (kind.isEmpty())
        return {};
    return Error { ErrorKind::InvalidInput,
                   u"\"%1\" is %2, not a file, and is left as it is"_s.arg(outputPath, kind) };
}

TemporaryVideo::~TemporaryVideo()
{
    if (m_file.fileName().isEmpty() || m_published)
        return;
    m_file.close();
    m_file.remove();
}

Result<void> TemporaryVideo::create(const QString &outputPath)
{
    const QFileInfo output(outputPath);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name
            = u"%1/.%2.%3.part"_s.arg(output.absolutePath(),
                                      output.fileName(),
                                      QString::number(QRandomGenerator::global()->generate(), 16));
        m_file.setFileName(name);
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return {};
        if (m_file.error() != QFileDevice::OpenError || !QFileInfo::exists(name))
            break;
    }
    const QString reason = m_file.errorString();
    m_file.setFileName(QString());
    return Error { ErrorKind::IoFailed,
                   u"cannot write beside \"%1\": %2"_s.arg(outputPath, reason) };
}

void TemporaryVideo::writeBack()
{
    const qint64 end = m_file.pos();
    if (end - m_writtenBack < WRITEBACK_STEP)
        return;
    (void)::sync_file_range(
        m_file.handle(), m_writtenBack, end - m_writtenBack, SYNC_FILE_RANGE_WRITE);
    m_writtenBack = end;
}

Result<void> TemporaryVideo::publish(const QString &outputPath,
                                     bool replaceExisting,
                                     const std::function<bool()> &stopRequested)
{
    // On disk before it has the name, so that a power cut cannot leave a name without its
    // video; this also reports a disk that filled while the data was written back.
    if (::fdatasync(m_file.handle()) != 0)
        return Error { ErrorKind::IoFailed,
                       u"cannot write \"%1\": %2"_s.arg(outputPath, systemError().message) };
    m_file.close();
    if (stopRequested())
        return Error { ErrorKind::Cancelled, u"stopped before the video was named"_s };
    const QString source = m_file.fileName();
    // Where nothing has the name, the video takes it without replacing anything, so that nothing
    // put there meanwhile can be replaced.
    const PlaceResult placed = placeWithoutReplacing(source, outputPath);
    if (placed == PlaceResult::Taken && !replaceExisting)
        return Error { ErrorKind::AccessDenied,
                       u"\"%1\" exists already and is kept"_s.arg(outputPath) };
    if (placed != PlaceResult::Placed && !replaceExisting)
        return Error { ErrorKind::IoFailed, u"cannot name the video \"%1\""_s.arg(outputPath) };
    if (placed != PlaceResult::Placed) {
        // What the path names may have changed since it was looked at before the frames.
        if (Result<void> replaceable = checkOutputReplaceable(outputPath); !replaceable)
            return replaceable;
        if (std::rename(QFile::encodeName(source).constData(),
                        QFile::encodeName(outputPath).constData())
            != 0)
            return Error { ErrorKind::IoFailed,
                           u"cannot name the video \"%1\": %2"_s.arg(outputPath,
                                                                     systemError().message) };
    }
    m_published = true;
    return {};
}
