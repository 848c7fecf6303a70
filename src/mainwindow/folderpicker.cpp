/*
 * Gives folder paths one common form, ending in "/", for the folder dialog and for comparison as
 * text.
 */
#include "folderpicker.h"

#include <QFileInfo>

#include "platform/dialogs.h"

using namespace Qt::StringLiterals;

QString normalizedFolder(const QString &path)
{
    QString folder = path + u'/';
    // One pass is enough here: "/home/" becomes "/home//", then "/home/" again.
    folder.replace(u"//"_s, u"/"_s);
    return folder;
}

QString BrowseForFolder(const QString &title, const QString &startFolder, const QString &dataDir)
{
    const QString start = startFolder.isEmpty() ? QString() : normalizedFolder(startFolder);
    const QString picked = Dialogs::instance().pickFolder(title, start);
    if (picked.isEmpty())
        return {};
    const QString folder = normalizedFolder(picked);
    return QFileInfo(folder).isDir() ? folder : dataDir;
}

bool foldersOverlap(const QString &a, const QString &b)
{
    // The closing "/" of normalized paths keeps "/a/pic/" from matching "/a/pictures/".
    return a.contains(b) || b.contains(a);
}
