#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QStringList>

#include "platform/directoryhandle.h"
#include "platform/result.h"

// The files and links of a run, each written under a hidden name beside the name it is to take,
// put in place as one: all renamed into place (commit), or none (rollBack). Every step goes
// through the handle of the folder that the file was written in, so that a folder renamed away
// meanwhile is still the one acted on.
class PendingRenames
{
public:
    using Folder = std::shared_ptr<const DirectoryHandle>;

    // replacedName gives a new hidden name under which what a name held is kept while the
    // renames run.
    explicit PendingRenames(std::function<QByteArray()> replacedName);

    // Notes the file or link hidden in folder, which is to take the name name there; path is its
    // folder-relative path, which messages name.
    void add(Folder folder, QByteArray hidden, QByteArray name, QByteArray path);

    // Renames each file into place in the order added, first giving what its name held a hidden
    // name of its own, so that a failure later can put it back. placed(n) is told after the n-th
    // rename. Stops at the first rename that fails, with why; rollBack() then undoes it all.
    Result<void> commit(const std::function<void(int)> &placed = {});
    // After a commit: removes the replaced files' hidden names. Returns a line for each that
    // could not go.
    QStringList dropReplaced();

    struct Undone
    {
        QStringList notPutBack; // a line for each name whose old contents stay hidden
        QStringList leftOver; // a line for each file or name that could not be removed
    };
    // Undoes what was done, in reverse order: each name renamed into place gets back what it
    // held, and the hidden files go. Says what could not be undone, and where the old contents
    // of a name not put back are.
    Undone rollBack();

private:
    struct Pending
    {
        Folder folder;
        QByteArray hidden; // the name written, in folder
        QByteArray name; // the name it takes, in folder
        QByteArray path; // its folder-relative path
        QByteArray replaced; // the hidden name of what name held, while the renames run
        bool replacedLinked = false; // a second name of it, not the name itself moved aside
        bool placed = false;
    };

    Result<void> place(Pending &pending);

    std::function<QByteArray()> m_replacedName;
    std::vector<Pending> m_pending;
};
