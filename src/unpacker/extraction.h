#pragma once

#include <functional>

#include <QString>

#include "platform/unpackerregistry.h"

struct ExtractionResult
{
    UnpackerExit exit = UnpackerExit::Extracted;
    QString message; // why it failed, for standard error
    int entries = 0; // entries taken from the archive
};

// Extracts every entry of archive into folder (created when missing), replacing files of the
// same name. All or nothing: each file and link is written under a temporary name beside its
// target, and only once the whole archive has been read and checked, and the contents are on
// disk, are they renamed into place, in archive order. A refused entry or a failure to read or
// write removes the temporary files and the folders this run created, so that the folder stays as
// it was; nothing outside it is ever written, and no path is followed through a link.
// stopRequested, looked at between entries and between blocks of data, ends the extraction the
// same way as a failure, before any rename.
ExtractionResult extractArchive(const QString &archive,
                                const QString &folder,
                                const std::function<bool()> &stopRequested = {});
