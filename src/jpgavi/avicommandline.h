#pragma once

#include <QString>

#include "platform/result.h"

// The tool's command line: TAB-separated fields, no quoting. A TAB is appended before the line
// is cut, so that a line of three fields has an empty fourth one; fields after the fourth are
// ignored.
struct AviCommandLine
{
    QString folder; // field 0, handed on unchanged
    QString pattern; // field 1, handed on unchanged
    qint16 frameRate = 25; // field 2: nearest whole number (halves to even); below 10 or above 30
                           // it is 25
    QString outputPath; // field 3, empty on a line of three fields

    // Fails, naming the problem, on fewer than three fields and on a frame rate that is no
    // number or whose whole number lies outside the 16-bit range.
    static Result<AviCommandLine> parse(const QString &line);
};
