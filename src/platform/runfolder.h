#pragma once

#include <QString>
#include <QStringList>

#include "platform/result.h"

// A place to run a checked program from where the system runs none from memory files. A folder
// that anybody else could change would let them rename it aside between the check and the start
// and put theirs in its place; a file system mounted noexec runs nothing.

// folder with its links resolved, when programs may run from its file system and every folder
// from the root down to it belongs to root or this user and nobody else may write to it unless
// it is sticky (as /tmp is); else why not, in Chinese naming the folder at fault, or in the
// system's words when folder cannot be resolved.
Result<QString> checkRunFolder(const QString &folder);

// The folders tried, in order: $XDG_RUNTIME_DIR when set, then the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share).
QStringList runFolderCandidates();

// A new file, open for reading and writing (mode 0700), that no name leads to, in the first
// candidate that passes checkRunFolder; gone with its last handle. When none passes, why each
// failed, in Chinese. The caller owns the handle.
Result<int> makeUnnamedRunFile();
