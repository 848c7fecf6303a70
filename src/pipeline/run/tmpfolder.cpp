#include "tmpfolder.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

Result<DirectoryHandle>
openTmpFolder(const QString &tmpRoot, const QString &folderName, DirectoryHandle::Made made)
{
    if (folderName != TMP_FOLDER_NAME)
        return Error { ErrorKind::InvalidInput, u"“%1”不是临时文件夹"_s.arg(folderName) };
    const Result<DirectoryHandle> root = DirectoryHandle::open(tmpRoot);
    if (!root)
        return root.error();
    return root->ownSubfolder(folderName, made);
}

} // namespace

Result<DirectoryHandle> openTmpFolder(const QString &tmpRoot, const QString &folderName)
{
    return openTmpFolder(tmpRoot, folderName, DirectoryHandle::Made::Empty);
}

Result<WorkerTmpFolder>
WorkerTmpFolder::open(const QString &tmpRoot, const QString &folderName, const QString &worker)
{
    // Workers that start together make their subfolders in "MvrTmp" at once.
    Result<DirectoryHandle> tmpFolder
        = openTmpFolder(tmpRoot, folderName, DirectoryHandle::Made::Shared);
    if (!tmpFolder)
        return tmpFolder.error();
    Result<DirectoryHandle> own = tmpFolder->ownSubfolder(worker);
    if (!own)
        return own.error();
    return WorkerTmpFolder(std::move(tmpFolder.value()), std::move(own.value()), worker);
}

WorkerTmpFolder::WorkerTmpFolder(DirectoryHandle tmpFolder, DirectoryHandle own, QString worker)
    : m_tmpFolder(std::move(tmpFolder))
    , m_own(std::move(own))
    , m_worker(std::move(worker))
{ }

WorkerTmpFolder::WorkerTmpFolder(WorkerTmpFolder &&other) noexcept
    : m_tmpFolder(std::move(other.m_tmpFolder))
    , m_own(std::move(other.m_own))
    , m_worker(std::exchange(other.m_worker, QString()))
{ }

WorkerTmpFolder::~WorkerTmpFolder()
{
    if (!m_worker.isEmpty())
        (void)m_tmpFolder.removeSubfolder(m_worker, m_own);
}
