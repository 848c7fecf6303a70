#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/directoryhandle.h"
#include "platform/result.h"

// Makes folder and its missing parents (links on the way followed: a path the user chose),
// adding those it made to made, outermost first. Fails with the system's reason and the path
// that could not be made.
Result<void> makeFolderPath(const QString &folder, QStringList *made = nullptr);

// The target folder and the folders in it that an archive's entries go into. A folder is opened
// one level at a time from the target folder, never through a link, so that a link already in
// the target cannot lead a write outside; missing ones are made. Every folder opened stays open,
// shared by what is written into it: what is renamed and cleaned up later goes through it, also
// when the folder was renamed away meanwhile.
class TargetFolders
{
public:
    using Folder = std::shared_ptr<const DirectoryHandle>;

    // The folder at path, made with its missing parents.
    static Result<TargetFolders> open(const QString &path);

    const DirectoryHandle &root() const { return *m_open.at(QByteArray()); }
    // The folder at path ("/"-separated, folder-relative, "" for the target folder itself). A
    // link on the way is refused with ErrorKind::InvalidInput; the error names the path of the
    // folder that failed.
    Result<Folder> enter(const QByteArray &path);
    // Removes the folders that were made, innermost first, where they are empty; the others,
    // and every folder that anything else is in, stay as they are.
    void removeMade();

private:
    TargetFolders(DirectoryHandle root, QStringList madeParents);
    Result<Folder>
    openSubfolder(const Folder &parent, const QByteArray &name, const QByteArray &path);

    std::map<QByteArray, Folder> m_open; // folder-relative path -> its handle
    std::vector<std::pair<Folder, QByteArray>> m_made; // folder, name made in it
    QStringList m_madeParents; // paths made for the target folder, outermost first
};
