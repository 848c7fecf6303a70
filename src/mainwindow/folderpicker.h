#pragma once

#include <QString>

// The folder picker of the folder buttons: the chosen folder ending with "/"; empty when the user
// cancels; dataDir when the chosen path names no existing folder.
QString BrowseForFolder(const QString &title, const QString &startFolder, const QString &dataDir);

// A picked path as the window keeps it: "/" appended and every doubled "/" made single.
QString normalizedFolder(const QString &path);

// Whether either folder path contains the other (letter case counts).
bool foldersOverlap(const QString &a, const QString &b);
