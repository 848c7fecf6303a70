#include "workeroutputnote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "pipeline/encoder/outputnames.h"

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

void noteWorkerOutputs(const QString &dataDir, int worker, const QStringList &outputPaths)
{
    if (outputPaths.isEmpty()) {
        QFile::remove(noteFile(dataDir, worker));
        return;
    }
    QSaveFile note(noteFile(dataDir, worker));
    if (note.open(QIODevice::WriteOnly)) {
        note.write(outputPaths.join(u'\n').toUtf8());
        // Without its note an unfinished output could only stay behind: nothing else to do.
        (void)note.commit();
    }
}

void removeUnfinishedWorkerOutputs(const QString &dataDir, const QString &outputDir)
{
    for (int k = 1; k <= WORKER_MAXIMUM; ++k) {
        QFile note(noteFile(dataDir, k));
        if (!note.open(QIODevice::ReadOnly))
            continue;
        const QStringList outputs = QString::fromUtf8(note.readAll()).split(u'\n');
        note.close();
        for (const QString &output : outputs) {
            if (liesDirectlyIn(output, outputDir))
                discardTemporaryOutput(output);
        }
        note.remove();
    }
}
