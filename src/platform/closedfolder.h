#pragma once

#include <QString>

#include "platform/result.h"

// Folders that nobody but this user and root can change: what lies in them, and what their path
// leads to, stays as this user left it.

// path with its links, "." and ".." resolved; why not, in the system's words, when it cannot be
// resolved.
Result<QString> canonicalFolderPath(const QString &path);

// Fine when nobody but root and this user can make, remove or rename entries in canonicalPath and
// the folders on the way to it, and so swap what it leads to or holds: every folder from the root
// down to canonicalPath itself belongs to root or this user and is closed to others' writes unless
// it is sticky (as /tmp is), where nobody may remove or rename another's entries. Else why not,
// in Chinese, naming the folder at fault ("<folder>：属于另一个用户").
Result<void> closedOnTheWay(const QString &canonicalPath);

// As closedOnTheWay, and canonicalFolder itself a folder (no link) of this user's that others
// may not write to at all, sticky or not.
Result<void> closedToOthers(const QString &canonicalFolder);

// "<path>：<why>", for a refusal of path.
Error folderRefusal(const QString &path, const QString &why);
