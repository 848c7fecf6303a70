#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QFile>
#include <QString>

// Source files (pictures, audio, videos) come from folders anybody may have put anything into:
// a FIFO or a device under a picture's name would block a reader for ever or feed it without
// end. These open only regular files, without ever waiting in open().

// The file opened for reading, or nothing when it is no regular file (a link counts as what it
// leads to), cannot be opened, or holds more than maxBytes (no limit when maxBytes < 0).
std::unique_ptr<QFile> openSourceFile(const QString &path, qint64 maxBytes = -1);

// The name by which this process, and the programs it starts, open again the very file that
// file holds open, whatever is put under its own name afterwards: "/proc/<pid>/fd/<handle>".
// Valid while file stays open.
QString openedFilePath(const QFile &file);

// The whole content of such a file of at most maxBytes bytes; nothing otherwise, also when the
// file grows past maxBytes while it is read.
std::optional<QByteArray> readSourceFile(const QString &path, qint64 maxBytes);
