#include "tmpfolder.h"

#include <utility>

namespace {

std::optional<DirectoryHandle>
openTmpFolder(const QString &tmpRoot, const QString &folderName, DirectoryHandle::Made made)
{
    if (tmpRoot.isEmpty() || folderName != TMP_FOLDER_NAME)
        return std::nullopt;
    const std::optional<DirectoryHandle> root = DirectoryHandle::open(tmpRoot);
    return root ? root->ownSubfolder(folderName, made) : std::nullopt;
}

} // namespace

std::optional<DirectoryHandle> openTmpFolder(const QString &tmpRoot, const QString &folderName)
{
    return openTmpFolder(tmpRoot, folderName, DirectoryHandle::Made::Empty);
}

std::optional<WorkerTmpFolder>
WorkerTmpFolder::open(const QString &tmpRoot, const QString &folderName, const QString &worker)
{
    // Workers that start together make their subfolders in "MvrTmp" at once.
    std::optional<DirectoryHandle> tmpFolder
        = openTmpFolder(tmpRoot, folderName, DirectoryHandle::Made::Shared);
    if (!tmpFolder)
        return std::nullopt;
    std::optional<DirectoryHandle> own = tmpFolder->ownSubfolder(worker);
    if (!own)
        return std::nullopt;
    return WorkerTmpFolder(std::move(*tmpFolder), std::move(*own), worker);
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
