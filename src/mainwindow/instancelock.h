#pragma once

#include <QString>

#include "platform/result.h"

// The per-user lock that marks a running main program: "Movarin.lock" in a folder that every
// start of this user finds under the same name and that nobody else can change, down to the
// root: the runtime folder ($XDG_RUNTIME_DIR), else the program's own folder "Movarin" in the
// user's data folder (made for this user alone when missing). Whatever stands under the lock's
// names there and is no regular file of this user's (a FIFO, a link) is no lock of a running
// program and is removed first. An error saying why, in Chinese, when no folder qualifies, or
// naming what cannot be removed (a folder under a lock's name) in the system's words.
Result<QString> instanceLockPath();

// Ends (SIGKILL) the process pid when it is one of the current user's and bears fileName;
// false when no such process runs.
bool endProcessNamed(qint64 pid, const QString &fileName);
