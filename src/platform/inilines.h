#pragma once

#include <QString>
#include <QStringList>

#include "platform/result.h"

// The lines of our own small INI files (the key store, Movarin.conf): "[section]" lines and
// "name=value" lines below them; sections and names compare without regard to case.

// The file's lines: none when it is missing; an error saying why when it cannot be read or
// something else stands under its name (a FIFO, a device, a file of more than 1 MiB), which is
// then not read at all.
Result<QStringList> readIniLines(const QString &path);

// Where a section's lines are: [first, end); first is -1 when the section is missing.
struct IniSpan
{
    qsizetype first = -1;
    qsizetype end = -1;
};
IniSpan findIniSection(const QStringList &lines, const QString &section);
// The lines before the first section.
IniSpan iniHead(const QStringList &lines);

// The line of name in the span, or -1.
qsizetype findIniValueLine(const QStringList &lines, const IniSpan &span, const QString &name);
// The value of a "name=value" line: what follows the first "=", without blanks around it.
QString iniLineValue(const QString &line);
