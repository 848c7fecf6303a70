#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The folders that stand for the machine's drives when TmpRoot is chosen, each ending with "/":
// in the order the system lists its mounts, the mount point of every ready, writable file
// system when the user may write there, else the home folder or the temporary folder ($TMPDIR,
// default /tmp) when one of them lies on it. Runtime mounts under /run are no drives.
QStringList tmpRootCandidates();
// Replaces the candidates (tests); an empty list restores the system's.
void setTmpRootCandidates(const QStringList &candidates);

// TmpRoot: the candidate with the most bytes available to the user, the first one on ties,
// ending with "/". Candidates that do not exist, and folders that anybody may write to without
// the sticky bit, are passed over; with none left, the temporary folder.
QString chooseTmpRoot();

// The index of the first largest value; -1 for an empty list.
qsizetype firstLargest(const QList<qint64> &values);
