#include "targetfolders.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "platform/systemerror.h"
#include "unpacker/runerror.h"

using namespace Qt::StringLiterals;

namespace {

Error cannotMake(const QString &folder, const Error &why)
{
    return Error { why.kind, u"无法建立文件夹“%1”：%2"_s.arg(folder, why.message) };
}

// Removes the folders made, innermost first, where they are empty again.
void removeFolders(const QStringList &made)
{
    for (auto folder = made.crbegin(); folder != made.crend(); ++folder)
        (void)::rmdir(QFile::encodeName(*folder).constData()); // left as it is when not empty
}

} // namespace

Result<void> makeFolderPath(const QString &folder, QStringList *made)
{
    const QByteArray path = QFile::encodeName(folder);
    for (qsizetype cut = path.indexOf('/', 1);; cut = path.indexOf('/', cut + 1)) {
        const QByteArray prefix = cut < 0 ? path : path.left(cut);
        if (::mkdir(prefix.constData(), 0777) == 0) {
            if (made)
                made->append(QFile::decodeName(prefix));
        } else if (errno != EEXIST) {
            return cannotMake(QFile::decodeName(prefix), systemError());
        }
        if (cut < 0)
            return {};
    }
}

TargetFolders::TargetFolders(DirectoryHandle root, QStringList madeParents)
    : m_madeParents(std::move(madeParents))
{
    m_open.emplace(QByteArray(), std::make_shared<const DirectoryHandle>(std::move(root)));
}

Result<TargetFolders> TargetFolders::open(const QString &path)
{
    QStringList made;
    if (Result<void> madePath = makeFolderPath(path, &made); !madePath) {
        removeFolders(made);
        return madePath.error();
    }
    Result<DirectoryHandle> root = DirectoryHandle::open(path);
    if (!root) {
        removeFolders(made);
        return Error { root.error().kind,
                       u"无法打开文件夹“%1”：%2"_s.arg(path, root.error().message) };
    }
    return TargetFolders(std::move(root.value()), std::move(made));
}

Result<TargetFolders::Folder> TargetFolders::enter(const QByteArray &path)
{
    if (const auto open = m_open.find(path); open != m_open.end())
        return open->second;
    Folder folder = m_open.at(QByteArray());
    for (qsizetype begin = 0; begin <= path.size();) {
        qsizetype end = path.indexOf('/', begin);
        if (end < 0)
            end = path.size();
        const QByteArray walked = path.left(end);
        const QByteArray name = path.mid(begin, end - begin);
        begin = end + 1;
        if (const auto open = m_open.find(walked); open != m_open.end()) {
            folder = open->second;
            continue;
        }
        Result<Folder> sub = openSubfolder(folder, name, walked);
        if (!sub)
            return sub;
        folder = *sub;
        m_open.emplace(walked, folder);
    }
    return folder;
}

// The subfolder name of parent, made when missing; path is its folder-relative path.
Result<TargetFolders::Folder>
TargetFolders::openSubfolder(const Folder &parent, const QByteArray &name, const QByteArray &path)
{
    const QString shown = shownPath(path);
    Result<DirectoryHandle> sub = parent->subfolder(name);
    if (!sub && sub.error().kind == ErrorKind::NotFound) {
        const Result<bool> made = parent->makeSubfolder(name);
        if (!made)
            return cannotMake(shown, made.error());
        if (*made)
            m_made.emplace_back(parent, name);
        sub = parent->subfolder(name);
    }
    if (!sub && sub.error().kind == ErrorKind::InvalidInput)
        return refused(path, sub.error().message);
    if (!sub)
        return Error { sub.error().kind,
                       u"无法打开文件夹“%1”：%2"_s.arg(shown, sub.error().message) };
    return std::make_shared<const DirectoryHandle>(std::move(sub.value()));
}

void TargetFolders::removeMade()
{
    for (auto made = m_made.crbegin(); made != m_made.crend(); ++made)
        (void)made->first->removeEmptySubfolder(made->second); // stays when anything is in it
    m_made.clear();
    removeFolders(m_madeParents);
    m_madeParents.clear();
}
