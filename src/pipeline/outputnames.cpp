/*
 * Builds file names for the pieces and outputs of a video and claims an output name on disk. The
 * reservation walks through attempts from 0, builds a counted or audio-based name for each, and
 * stops at the first one it can create. The empty file left behind is the claim, until the encoder
 * fills it or the release removes it.
 */
#include "outputnames.h"

#include <QFile>
#include <QFileInfo>

#include "encoderarguments.h"

using namespace Qt::StringLiterals;

namespace {

// How many taken names a reservation passes over before it gives up on the folder.
constexpr int MAX_ATTEMPTS = 1000000;

bool nameIsTaken(const QString &path)
{
    // exists() follows links and is false for a broken one, yet its name still blocks a new file,
    // hence the second test.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString mergeClipPath(const QString &tmpRoot, const QString &outputType)
{
    return tmpFolderPath(tmpRoot) + u"/Tmp."_s + outputType;
}

QString tailClipPath(const QString &tmpRoot, const QString &outputType)
{
    return tmpFolderPath(tmpRoot) + u"/Tmp2."_s + outputType;
}

QString countedOutputName(int videosMade, int attempt, const QString &outputType)
{
    // Widened before adding, so a large count cannot overflow int. With 12 videos made, attempt 1
    // and type "mp4" the name is "000013.mp4".
    const qint64 number = qint64(videosMade) + attempt;
    return u"%1."_s.arg(number, 6, 10, QChar(u'0')) + outputType;
}

QString audioOutputName(const QString &audioBaseName, int attempt, const QString &outputType)
{
    // The first try has no suffix: "song" gives "song.mp4", and attempt 2 gives "song_2.mp4".
    const QString suffix = attempt == 0 ? QString() : u'_' + QString::number(attempt);
    return audioBaseName + suffix + u'.' + outputType;
}

Result<QString> reserveOutputPath(const QString &outputDir,
                                  const QString &outputType,
                                  int videosMade,
                                  const QString &audioBaseName)
{
    for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
        const QString path = outputDir
            + (audioBaseName.isEmpty() ? countedOutputName(videosMade, attempt, outputType)
                                       : audioOutputName(audioBaseName, attempt, outputType));
        QFile file(path);
        // NewOnly makes the test for a free name and its creation one step, leaving no gap for
        // another program.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        // With nothing at the path, the name was not the obstacle, so further attempts are
        // pointless and the system's error is returned.
        if (!nameIsTaken(path))
            return Error { ErrorKind::IoFailed,
                           u"cannot create %1: %2"_s.arg(path, file.errorString()) };
    }
    return Error { ErrorKind::IoFailed, u"no free output name in %1"_s.arg(outputDir) };
}

void releaseOutputReservation(const QString &path)
{
    QFile::remove(path);
}
