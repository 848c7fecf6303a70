#include "tmpfolder.h"

#include <QDir>
#include <QFileInfo>

#include "fileops.h"

QString renewTmpFolder(const QString &tmpRoot, const QString &folderName)
{
    if (tmpRoot.isEmpty() || folderName != TMP_FOLDER_NAME)
        return {};
    const QFileInfo root(tmpRoot);
    if (!root.isDir())
        return {};
    const QString folder = QDir::cleanPath(root.absoluteFilePath() + u'/' + folderName);
    const QFileInfo existing(folder);
    if (existing.isSymLink() || (existing.exists() && !existing.isDir()))
        return {};
    if (QFileInfo(existing.absolutePath()).canonicalFilePath() != root.canonicalFilePath())
        return {};
    if (existing.exists() && !ShellFileOperation(folder, QString(), QStringLiteral("3")))
        return {};
    const QString withSlash = folder + u'/';
    return makeSureDirectoryPathExists(withSlash) ? withSlash : QString();
}
