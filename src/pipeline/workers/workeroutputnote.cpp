#include "workeroutputnote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

constexpr int WORKER_MAXIMUM = 10;

QString noteFile(const QString &dataDir, int worker)
{
    return dataDir + u"Sevrant"_s + QString::number(worker) + u".txt"_s;
}

bool liesDirectlyIn(const QString &file, const QString &folder)
{
    const QFileInfo info(file);
    return !folder.isEmpty() && !info.isSymLink()
        && QDir(info.absolutePath()).canonicalPath() == QDir(folder).canonicalPath();
}

} // namespace

void noteWorkerOutput(const QString &dataDir, int worker, const QString &outputPath)
{
    QSaveFile note(noteFile(dataDir, worker));
    if (note.open(QIODevice::WriteOnly)) {
        note.write(outputPath.toUtf8());
        // Without its note an unfinished output could only stay behind: nothing else to do.
        (void)note.commit();
    }
}

void clearWorkerOutputNote(const QString &dataDir, int worker)
{
    QFile::remove(noteFile(dataDir, worker));
}

void removeUnfinishedWorkerOutputs(const QString &dataDir, const QString &outputDir)
{
    for (int k = 1; k <= WORKER_MAXIMUM; ++k) {
        QFile note(noteFile(dataDir, k));
        if (!note.open(QIODevice::ReadOnly))
            continue;
        const QString output = QString::fromUtf8(note.readAll());
        note.close();
        if (liesDirectlyIn(output, outputDir))
            QFile::remove(output);
        note.remove();
    }
}
