#include "outputnames.h"

#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "platform/noreplacemove.h"
#include "platform/systemerror.h"
#include "media/mediaprobes.h"
#include "pipeline/encoder/strandedoutputs.h"

using namespace Qt::StringLiterals;

namespace {

// How many taken names a publication passes over before it gives up on the folder.
constexpr int MAX_ATTEMPTS = 1000000;
// How many random temporary names are tried before the folder counts as unable to take one.
constexpr int MAX_TEMPORARY_ATTEMPTS = 100;
constexpr int TEMPORARY_LETTERS = 6;
const QString TEMPORARY_PREFIX = u".movarin-"_s;

QString randomLetters()
{
    static constexpr char16_t LETTERS[]
        = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString letters;
    for (int i = 0; i < TEMPORARY_LETTERS; ++i)
        letters += QChar(LETTERS[QRandomGenerator::global()->bounded(int(std::size(LETTERS)) - 1)]);
    return letters;
}

} // namespace

QString mergeClipPath(const QString &tmpFolder, const QString &outputType)
{
    return tmpFolder + u"Tmp."_s + outputType;
}

QString tailClipPath(const QString &tmpFolder, const QString &outputType)
{
    return tmpFolder + u"Tmp2."_s + outputType;
}

QString countedOutputName(int videosMade, int attempt, const QString &outputType)
{
    const qint64 number = qint64(videosMade) + attempt;
    return u"%1."_s.arg(number, 6, 10, QChar(u'0')) + outputType;
}

QString audioOutputName(const QString &audioBaseName, int attempt, const QString &outputType)
{
    const QString suffix = attempt == 0 ? QString() : u'_' + QString::number(attempt);
    return audioBaseName + suffix + u'.' + outputType;
}

Result<QString> createTemporaryOutput(const QString &outputDir, const QString &outputType)
{
    // A folder that takes a new file again lets go of what it held back before.
    (void)removeStrandedOutputs();
    for (int attempt = 0; attempt < MAX_TEMPORARY_ATTEMPTS; ++attempt) {
        const QString path = outputDir + TEMPORARY_PREFIX + randomLetters() + u'.' + outputType;
        // A name taken, even by a dangling link, is passed over; any other failure is the
        // folder's, in the system's words.
        const int fd = ::open(
            QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return Error { ErrorKind::IoFailed, systemError().message };
    }
    return Error { ErrorKind::IoFailed, u"输出目录中没有可用的临时文件名"_s };
}

Result<QString>
publishOutput(const QString &temporaryPath, int videosMade, const QString &audioBaseName)
{
    const QFileInfo temporary(temporaryPath);
    const QString outputDir = temporary.path() + u'/';
    const QString outputType = temporary.suffix();
    for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
        const QString path = outputDir
            + (audioBaseName.isEmpty() ? countedOutputName(videosMade, attempt, outputType)
                                       : audioOutputName(audioBaseName, attempt, outputType));
        // Never replaces: a name taken meanwhile, even by a dangling link, counts as taken.
        const PlaceResult placed = placeWithoutReplacing(temporaryPath, path);
        if (placed == PlaceResult::Placed)
            return path;
        if (placed != PlaceResult::Taken)
            return Error { ErrorKind::IoFailed,
                           u"无法将“%1”改名为“%2”"_s.arg(temporaryPath, path) };
    }
    return Error { ErrorKind::IoFailed, u"“%1”中没有可用的输出文件名"_s.arg(outputDir) };
}

void discardTemporaryOutput(const QString &temporaryPath)
{
    (void)removeTemporaryOutputFile(temporaryPath);
}

bool outputFolderTakesFiles(const QString &outputDir, const QString &outputType)
{
    const Result<QString> probe = createTemporaryOutput(outputDir, outputType);
    if (!probe)
        return false;
    discardTemporaryOutput(*probe);
    return true;
}

CheckedOutput publishCheckedOutput(const QString &temporaryPath,
                                   const PlannedVideo &planned,
                                   const std::function<Result<QString>(const QString &)> &publish)
{
    if (!isReadableVideo(temporaryPath, planned)) {
        discardTemporaryOutput(temporaryPath);
        return { CheckedOutput::NotAVideo, {} };
    }
    const Result<QString> published = publish(temporaryPath);
    if (!published) {
        discardTemporaryOutput(temporaryPath);
        return { CheckedOutput::NotPublished, {} };
    }
    return { CheckedOutput::Published, *published };
}

void removeStaleTemporaryOutputs(const QString &outputDir)
{
    const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
    const QFileInfoList files = QDir(outputDir).entryInfoList(
        { TEMPORARY_PREFIX + u'*' }, QDir::Files | QDir::Hidden | QDir::CaseSensitive);
    for (const QFileInfo &file : files) {
        if (!file.isSymLink() && file.lastModified().toUTC() < dayAgo)
            (void)QFile::remove(file.filePath());
    }
}
