#include "workersources.h"

#include <QDir>
#include <QFileInfo>

#include "platform/fileops.h"
#include "pipeline/run/sourcepatterns.h"
#include "pipeline/workers/workercommandline.h"

using namespace Qt::StringLiterals;

namespace {

Result<QStringList> listFolder(const QString &folder, const QString &patterns)
{
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        return Error { ErrorKind::NotFound, u"文件夹无法读取：%1"_s.arg(folder) };
    return listMatchingFiles(folder, patterns);
}

} // namespace

Result<WorkerSources> listWorkerSources(const WorkerCommandLine &line)
{
    const struct
    {
        const QString &folder;
        const QString &patterns;
        QStringList WorkerSources::*list;
    } folders[] = {
        { line.picDir, PICTURE_PATTERNS, &WorkerSources::pictureFiles },
        { line.mustDir, PICTURE_PATTERNS, &WorkerSources::requiredFiles },
        { line.audioDir, AUDIO_PATTERNS, &WorkerSources::audioFiles },
    };
    WorkerSources sources;
    for (const auto &f : folders) {
        Result<QStringList> names = listFolder(f.folder, f.patterns);
        if (!names)
            return names.error();
        sources.*f.list = names.value();
    }
    return sources;
}
