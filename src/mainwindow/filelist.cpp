#include "filelist.h"

#include "platform/fileops.h"

FileList::FileList(const QString &objectName, const QString &pattern, QObject *parent)
    : QObject(parent)
    , m_pattern(pattern)
{
    setObjectName(objectName);
}

void FileList::setFolder(const QString &folder)
{
    m_folder = folder;
    m_names = listMatchingFiles(folder, m_pattern);
}
