#pragma once

#include <QString>

// The name of the temporary folder directly below TmpRoot.
inline const QString TMP_FOLDER_NAME = QStringLiteral("MvrTmp");

// Deletes the temporary folder with everything in it and creates it again, empty. Only the
// program's own folder is touched: folderName must be "MvrTmp", tmpRoot an existing folder, and
// the path a real folder (or nothing) directly below it, not a link that leads elsewhere.
// Returns the folder ending with "/", or empty when it is not the program's own or cannot be
// made.
QString renewTmpFolder(const QString &tmpRoot, const QString &folderName);
