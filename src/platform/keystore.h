#pragma once

#include <QString>

#include "platform/result.h"

// The machine-wide key store that stands for the registry values the system reads: an INI file
// whose location Movarin.conf names (InstallConfig::keyStorePath). A key path is written as a
// registry path, "HKEY_...\Key\Subkey\Name", so stores and callers share one spelling; the part
// after the last backslash names the
// value and an empty one (a path ending with "\") the key's default value, stored as "@":
//   [HKEY_LOCAL_MACHINE\SOFTWARE\...\App Paths\WinRAR.exe]
//   @=/usr/local/bin/unpacker
// Keys and value names compare without regard to case.

// The value, or "" when the store, the key or the value is missing, and when the store is no
// regular file of at most 1 MiB.
QString readKeyValue(const QString &keyPath);

// Sets the value, creating the store and its folder when missing. An error saying why when the
// store cannot be written, is no regular file of at most 1 MiB, or the value or name cannot be
// stored (a line break, or "=" in the name).
Result<void> writeKeyValue(const QString &keyPath, const QString &value);
