#pragma once

#include <QStringList>

// Temporary outputs that this process could neither publish nor remove, because their folder
// stopped taking changes (made read-only, or its file system remounted so) while an encoder
// wrote into it. The process remembers them and removes them as soon as their folder allows,
// so that no finished or half-written video stays behind as a hidden file.

// Removes a temporary output of this process's own making. Only a regular file goes; a name
// that has meanwhile become anything else is left alone and forgotten, and a link is never
// followed. A file that cannot be removed now is remembered. False when it stays.
bool removeTemporaryOutputFile(const QString &path);

// Tries every remembered output again; returns those that still stay.
QStringList removeStrandedOutputs();
