#pragma once

#include <QString>

// The command line handed to the updater: the archive's path, "1" to start the program again
// afterwards, the program's title (its file name without ".exe") and the main window's title,
// joined by one TAB each, without quoting.
QString
UpdaterCommandLine(const QString &archive, const QString &restartName, const QString &restartTitle);
