#include "drives.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

using namespace Qt::StringLiterals;

namespace {

QStringList g_candidates;

QString withSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

bool userMayWrite(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

bool liesOn(const QString &folder, const QStorageInfo &volume)
{
    return QStorageInfo(folder).rootPath() == volume.rootPath();
}

QStringList systemCandidates()
{
    const QString home = QDir::homePath();
    const QString temp = QDir::tempPath();
    QStringList candidates;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (!volume.isValid() || !volume.isReady() || volume.isReadOnly() || root == u"/run"_s
            || root.startsWith(u"/run/"_s))
            continue;
        QString folder;
        if (userMayWrite(root))
            folder = root;
        else if (liesOn(home, volume) && userMayWrite(home))
            folder = home;
        else if (liesOn(temp, volume) && userMayWrite(temp))
            folder = temp;
        if (!folder.isEmpty() && !candidates.contains(withSlash(folder)))
            candidates.append(withSlash(folder));
    }
    return candidates;
}

// A folder anybody may write to without the sticky bit lets anybody swap what lies in it, the
// temporary folder too.
bool openToEverybody(const QString &folder)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(folder).constData(), &info) != 0
        || ((info.st_mode & S_IWOTH) != 0 && (info.st_mode & S_ISVTX) == 0);
}

} // namespace

QStringList tmpRootCandidates()
{
    return g_candidates.isEmpty() ? systemCandidates() : g_candidates;
}

void setTmpRootCandidates(const QStringList &candidates)
{
    g_candidates = candidates;
}

QString chooseTmpRoot()
{
    QStringList folders;
    QList<qint64> available;
    for (const QString &candidate : tmpRootCandidates()) {
        const QStorageInfo volume(candidate);
        if (!QFileInfo(candidate).isDir() || !volume.isValid() || !volume.isReady()
            || openToEverybody(candidate))
            continue;
        folders.append(withSlash(candidate));
        available.append(volume.bytesAvailable());
    }
    const qsizetype best = firstLargest(available);
    return best < 0 ? withSlash(QDir::tempPath()) : folders.at(best);
}

qsizetype firstLargest(const QList<qint64> &values)
{
    qsizetype best = -1;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (best < 0 || values.at(i) > values.at(best))
            best = i;
    }
    return best;
}
