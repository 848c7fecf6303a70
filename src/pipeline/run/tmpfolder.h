#pragma once

#include <QString>

#include "pipeline/sharednames.h"

// Deletes the temporary folder with everything in it and creates it again, empty. Only the
// program's own folder is touched: folderName must be "MvrTmp", tmpRoot an existing folder, and
// the path a real folder (or nothing) directly below it, not a link that leads elsewhere, and a
// folder of the current user that nobody else may write to. It is made again for this user alone.
// Returns the folder ending with "/", or empty when it is not the program's own or cannot be
// made.
QString renewTmpFolder(const QString &tmpRoot, const QString &folderName);

// The same for a worker's own subfolder "MvrTmp/<worker>", with the same guards at both levels:
// "MvrTmp" is made when missing, never emptied, and neither level may be a link.
QString
renewWorkerTmpFolder(const QString &tmpRoot, const QString &folderName, const QString &worker);
// Deletes a worker's subfolder with everything in it, under the same guards.
void removeWorkerTmpFolder(const QString &tmpRoot,
                           const QString &folderName,
                           const QString &worker);
