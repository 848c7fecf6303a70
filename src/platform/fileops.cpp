#include "fileops.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString &path)
{
    return fs::path(QFile::encodeName(QDir::cleanPath(path)).toStdString());
}

bool isThere(const fs::path &path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool isFolder(const fs::path &path)
{
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

// Where a move or copy puts source: into target when that is a folder, else at target.
fs::path destinationFor(const fs::path &source, const fs::path &target)
{
    return isFolder(target) ? target / source.filename() : target;
}

bool liesInside(const fs::path &inner, const fs::path &outer)
{
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(inner, ec);
    const fs::path b = fs::weakly_canonical(outer, ec);
    return std::mismatch(b.begin(), b.end(), a.begin(), a.end()).first == b.end();
}

bool createParents(const fs::path &path)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    return !ec;
}

bool copyEntry(const fs::path &source, const fs::path &destination)
{
    if (liesInside(destination, source) || !createParents(destination))
        return false;
    std::error_code ec;
    // A link named as the source stands for the file it names; links inside a copied folder
    // stay links, so the copy never reaches outside that folder.
    if (fs::is_symlink(source, ec) && fs::is_regular_file(source, ec)) {
        fs::copy_file(source, destination, fs::copy_options::overwrite_existing, ec);
        return !ec;
    }
    fs::copy(source,
             destination,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing
                 | fs::copy_options::copy_symlinks,
             ec);
    return !ec;
}

bool removeEntry(const fs::path &path)
{
    // A file system's root is never a thing to delete, whatever a caller joined together.
    if (!isThere(path) || path == path.root_path())
        return false;
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec;
}

bool moveEntry(const fs::path &source, const fs::path &destination)
{
    if (liesInside(destination, source) || !createParents(destination))
        return false;
    std::error_code ec;
    fs::rename(source, destination, ec);
    // Another file system, or a folder that is there already: copy, then delete.
    return !ec || (copyEntry(source, destination) && removeEntry(source));
}

bool renameEntry(const fs::path &source, const fs::path &newName)
{
    const fs::path destination
        = newName.has_parent_path() ? newName : source.parent_path() / newName;
    if (isThere(destination))
        return false;
    std::error_code ec;
    fs::rename(source, destination, ec);
    return !ec;
}

} // namespace

bool ShellFileOperation(const QString &source, const QString &target, const QString &operation)
{
    if (source.isEmpty())
        return false;
    const fs::path from = toPath(source);
    const int op = operation.trimmed().toInt();
    if (op == 3)
        return removeEntry(from);
    if (target.isEmpty() || !isThere(from))
        return false;
    const fs::path to = toPath(target);
    switch (op) {
    case 1:
        return moveEntry(from, destinationFor(from, to));
    case 2:
        return copyEntry(from, destinationFor(from, to));
    case 4:
        return renameEntry(from, to);
    default:
        return false;
    }
}

bool makeSureDirectoryPathExists(const QString &path)
{
    const qsizetype cut = path.lastIndexOf(u'/');
    if (cut < 0)
        return true;
    const QString folder = path.left(cut + 1);
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

bool isPresentFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.fileName().startsWith(u'.');
}

QStringList listMatchingFiles(const QString &folder, const QString &patterns)
{
    QStringList filters;
    for (const QString &p : patterns.split(u';', Qt::SkipEmptyParts)) {
        if (!p.trimmed().isEmpty())
            filters.append(p.trimmed());
    }
    if (filters.isEmpty() || folder.isEmpty())
        return {};
    return QDir(folder).entryList(filters, QDir::Files, QDir::Name | QDir::IgnoreCase);
}
