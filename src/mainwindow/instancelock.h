#pragma once

#include <QString>

// The per-user lock that marks a running main program: a lock file in the runtime folder.
QString instanceLockPath();

// Ends (SIGKILL) the process pid when it is one of the current user's and bears fileName;
// false when no such process runs.
bool endProcessNamed(qint64 pid, const QString &fileName);
