#pragma once

#include <QString>
#include <QStringList>

// The concat demuxer's list "List.txt": one line "file '<path>'" per part, in joining order.

// A path quoted for the list: inside single quotes everything is literal except the quote
// itself, which closes the quotes, is escaped and opens them again ('\'').
QString quotedConcatPath(const QString &path);

// The list's text: one line per part, ended by CR LF, nothing before or after.
QString concatListText(const QStringList &parts);

// Writes the list anew (UTF-8) and replaces an older one only once complete; false on failure.
bool writeConcatList(const QString &listPath, const QStringList &parts);
