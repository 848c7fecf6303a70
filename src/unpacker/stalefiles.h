#pragma once

#include <functional>

#include <QByteArray>

#include "platform/directoryhandle.h"

// Removes from the whole target folder the hidden files of runs that ended (RunLock): those
// whose lock file lies in root and belongs to this user, and nobody holds; of a run that ended
// while renaming, only its new contents. Only names of such runs go, only this user's files and
// links, never a folder; no link is followed and no other file system entered. A run's lock file
// goes once every folder was looked through, and stays for the next run otherwise. ownRun is never
// touched; stopRequested, looked at between folders, ends the sweep early.
void removeStaleFiles(const DirectoryHandle &root,
                      const QByteArray &ownRun,
                      const std::function<bool()> &stopRequested);
