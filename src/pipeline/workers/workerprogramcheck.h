#pragma once

#include <functional>

#include <QString>

// Downloads url into file and keeps it only when its detached signature (url + ".sig") verifies;
// true when the verified file is in place, false (and no file) otherwise.
using VerifiedDownload = std::function<bool(const QString &url, const QString &file)>;

struct WorkerProgramPlaces
{
    QString installFolder; // ends with "/"
    QString desktopDir; // ends with "/"
    QString downloadUrl; // the configuration's download address, ends with "/"
};

// Makes sure "Sevrant.exe" lies in the install folder. When it does: true, nothing else happens.
// Otherwise the user is helped to put it there, from the spare copy "Sevrant.dll" or from a
// verified download saved on the desktop as "Sevrant.exe" (and "Sevrant.dll"), with a message
// and file-manager windows; false, so that the multithread box is cleared.
bool ensureWorkerProgram(const WorkerProgramPlaces &places, const VerifiedDownload &download);
