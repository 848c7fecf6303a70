#include "workeroutputnote.h"

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/sourcefile.h"
#include "pipeline/encoder/outputnames.h"
#include "pipeline/workers/datafolderfile.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int WORKER_MAXIMUM = 10;

// A few paths; anything larger is no note of a worker.
constexpr qint64 MAX_NOTE_BYTES = 64 * 1024;

QString noteName(int worker)
{
    return u"Sevrant"_s + QString::number(worker) + u".txt"_s;
}

QString noteFile(const QString &dataDir, int worker)
{
    return dataDir + noteName(worker);
}

// The outputs a note names; none when there is no note. Only a regular file of this user is a
// worker's note: another user who may write the data folder could name the user's videos in
// one, and a FIFO would hold the window in its open() for ever.
std::optional<QStringList> notedOutputs(const QString &note)
{
    const Result<std::unique_ptr<QFile>> file = openSourceFile(note, MAX_NOTE_BYTES);
    struct stat info
    {
    };
    if (!file || ::fstat((*file)->handle(), &info) != 0 || info.st_uid != ::geteuid())
        return std::nullopt;
    return QString::fromUtf8((*file)->readAll()).split(u'\n');
}

bool liesDirectlyIn(const QString &file, const QString &folder)
{
    const QFileInfo info(file);
    return !folder.isEmpty() && !info.isSymLink()
        && QDir(info.absolutePath()).canonicalPath() == QDir(folder).canonicalPath();
}

} // namespace

void noteWorkerOutputs(const QString &dataDir, int worker, const QStringList &outputPaths)
{
    if (outputPaths.isEmpty()) {
        QFile::remove(noteFile(dataDir, worker));
        return;
    }
    // Written whole before it takes the note's name: a worker ended at any moment leaves its
    // last note or this one.
    Result<DataFolderFile> note = DataFolderFile::make(dataDir, noteName(worker));
    // Without its note an unfinished output could only stay behind: nothing else to do.
    if (note && note->write(outputPaths.join(u'\n').toUtf8()))
        (void)note.value().putInPlace();
}

void removeUnfinishedWorkerOutputs(const QString &dataDir, const QString &outputDir)
{
    for (int k = 1; k <= WORKER_MAXIMUM; ++k) {
        const QString note = noteFile(dataDir, k);
        const std::optional<QStringList> outputs = notedOutputs(note);
        if (!outputs)
            continue;
        for (const QString &output : *outputs) {
            if (liesDirectlyIn(output, outputDir))
                discardTemporaryOutput(output);
        }
        QFile::remove(note);
    }
}
