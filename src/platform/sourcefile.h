#pragma once

#include <memory>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "platform/result.h"

// Source files (pictures, audio, videos) come from folders anybody may have put anything into:
// a FIFO or a device under a picture's name would block a reader for ever or feed it without
// end. These open only regular files, without ever waiting in open(). What fails says why: the
// system's reason (in the user's language), or that the file is no regular file or too large.

// The file opened for reading; an error when it is no regular file (a link counts as what it
// leads to), cannot be opened, or holds more than maxBytes (no limit when maxBytes < 0).
Result<std::unique_ptr<QFile>> openSourceFile(const QString &path, qint64 maxBytes = -1);

// The name by which this process, and the programs it starts, open again the very file that
// file holds open, whatever is put under its own name afterwards: "/proc/<pid>/fd/<handle>".
// Valid while file stays open.
QString openedFilePath(const QFile &file);

// Why a file that holds, or has grown to, more than maxBytes bytes is refused.
Error fileTooLarge(qint64 maxBytes);

// The whole content of such a file of at most maxBytes bytes; an error otherwise, also when the
// file grows past maxBytes while it is read.
Result<QByteArray> readSourceFile(const QString &path, qint64 maxBytes);
