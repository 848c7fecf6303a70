#pragma once

#include <QString>

// Runs the mode that the command line chooses and gives the program's exit status.
int runUpdater(const QString &line, const QString &ownFileName);
