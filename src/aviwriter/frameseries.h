#pragma once

#include <QString>
#include <QStringList>

#include "platform/result.h"

// The files of one folder that make the frames of a video, in order.
struct FrameSeries
{
    QString folder; // ends with "/"
    QStringList names; // file names in natural order
    qint64 totalBytes = 0; // of all listed files
};

// Lists the regular, non-hidden files of folder whose names match pattern without regard to
// case. pattern holds wildcards ("*", "?", "[...]"); several are separated by ";". An empty
// pattern means "*.jpg;*.jpeg". Subfolders are not entered. Fails when the folder cannot be
// listed or no file matches.
Result<FrameSeries> listFrameSeries(const QString &folder, const QString &pattern);

// Natural order of file names: runs of digits compare by their numbers ("2.jpg" before
// "10.jpg", "000010.jpg" after "000009.jpg"), the rest without regard to case; names that are
// still equal then compare as plain text, so the order is total.
bool naturalLess(const QString &a, const QString &b);
