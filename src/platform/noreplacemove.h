#pragma once

#include <QString>

// Gives a file a second name that must not exist yet, atomically, without ever replacing a file
// that has it. File systems differ in what they offer for that, so each way is its own step.

enum class PlaceResult {
    Placed, // target names the file now; source is gone
    Taken, // target exists (a file, folder or dangling link): nothing changed
    Unsupported, // the file system does not offer this way: nothing changed
    Failed, // any other failure: nothing changed
};

// A hard link, then the source name removed (most Linux file systems).
PlaceResult placeByLink(const QString &source, const QString &target);
// A rename that refuses an existing target (ext4, btrfs, xfs, tmpfs, vfat, exfat ...).
PlaceResult placeByRenameNoReplace(const QString &source, const QString &target);
// The target created exclusively, then the source renamed over that empty file of our own
// (file systems with neither of the above).
PlaceResult placeByReserveThenRename(const QString &source, const QString &target);

// The ways above in that order, each tried when the one before is unsupported.
PlaceResult placeWithoutReplacing(const QString &source, const QString &target);
