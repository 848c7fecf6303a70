#pragma once

#include <QByteArray>
#include <QString>

#include "platform/result.h"
#include "platform/unpackerregistry.h"

struct archive;

// Why a run fails, as standard error says it: naming the entry or file concerned, with the
// system's or the library's own words for what they report. The kind of each error decides the
// exit code it ends the run with (exitFor).

// A folder-relative path as the messages show it, shortened in the middle when very long.
QString shownPath(const QByteArray &path);

// The archive holds path, which it may not.
Error refused(const QByteArray &path, const QString &why);
// path could not be written, or not put in place.
Error cannotWrite(const QByteArray &path, const QString &why);
// A stop signal ended the run before its renames.
Error interrupted();
// The archive does not read as one.
Error unreadable(const QString &why);
// Reading what from the archive failed; libarchive says why.
Error readFailed(archive *reader, const QString &what);

UnpackerExit exitFor(const Error &error);
