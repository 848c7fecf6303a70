#pragma once

#include <QString>

#include "platform/result.h"

// Places the running program as the installed unpacker (installedUnpackerPath(): a whole copy,
// executable, renamed into place) and registers that path in the key store. The key store is the
// one named by the Movarin.conf of workingFolder when that folder has one, else by the
// Movarin.conf beside program, the path the running program was started from. Returns the
// installed path.
Result<QString> installUnpacker(const QString &program, const QString &workingFolder);
