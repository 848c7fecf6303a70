#pragma once

#include <functional>

#include <QString>

#include "platform/unpackerregistry.h"

struct ExtractionResult
{
    UnpackerExit exit = UnpackerExit::Extracted;
    // Why it failed, and what could not be undone, a line each; after a success, hidden files
    // that could not be removed.
    QString message;
    int entries = 0; // entries taken from the archive
};

// Where a run stands.
enum class ExtractionStep {
    EntryTaken, // the n-th entry is written under its hidden name (a folder: made)
    NamePlaced, // n names are renamed into place; 0: the contents are on disk, no rename yet
};

struct ExtractionControl
{
    // Looked at between entries and blocks of data and once more before the renames.
    std::function<bool()> stopRequested;
    // Told of every step, for one who acts at a known step of a run.
    std::function<void(ExtractionStep step, int n)> reached;
};

// Extracts every entry of archive (a regular file; anything else is refused at once) into folder
// (created when missing), replacing files of the same name. All or nothing: each file and link is
// written under a hidden name beside its target, and only once the whole archive has been read
// and checked, and the contents are on disk, are they renamed into place, in archive order,
// each replaced file kept aside until the last rename has succeeded. A refused entry or a failure
// to read, write or rename removes the hidden files, puts back what was replaced and removes the
// folders this run created, so that the folder stays as it was; what cannot be put back is named
// in the message and ends the run as UnpackerExit::NotPutBack. Nothing outside the folder is ever
// written, and no path is followed through a link. Before it writes, the run removes the hidden
// files that ended runs left in the folder (RunLock, removeStaleFiles). A stop ends the
// extraction the same way as a failure; a run that did not finish while a stop was requested
// ends as UnpackerExit::Interrupted, whatever else failed on the way, unless a name could not be
// put back.
ExtractionResult extractArchive(const QString &archive,
                                const QString &folder,
                                const ExtractionControl &control = {});
