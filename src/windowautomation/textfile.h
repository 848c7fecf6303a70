#pragma once

#include <QString>

// Writes content and CR LF to fileName (UTF-8), replacing the file when isCover is true and
// appending when false; a missing file is created. False on any failure.
bool writeTextFile(const QString &fileName, const QString &content, bool isCover);

// Appends one trace record to "DEBUG.txt" in the current folder: the local date and time
// ("yyyy/M/d H:mm:ss") directly followed by text. A record that cannot be written is lost.
void writeTraceRecord(const QString &text);
