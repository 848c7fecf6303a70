#pragma once

#include <QString>

// The unpacker that the update uses: our own program, shipped in the install folder as its own
// installer and, once installed, registered in the key store under the "App Paths" key.

// Default values of these keys hold the full path of an installed unpacker; empty when none is.
inline const QString UNPACKER_APP_PATH_KEY = QStringLiteral(
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WinRAR.exe\\");
inline const QString SPARE_UNPACKER_APP_PATH_KEY = QStringLiteral(
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\HaoZipC.exe\\");

// The installed unpacker's file name.
inline const QString UNPACKER_FILE_NAME = QStringLiteral("WinRAR.exe");
// The installer in the install folder: the same program, which installs itself when run without
// arguments (with the install folder as working folder, so that it finds Movarin.conf).
inline const QString UNPACKER_INSTALLER_FILE_NAME = QStringLiteral("WinRar.exe");

// Exit codes of "<unpacker> x -y <archive> <folder>" and of the installer run.
enum class UnpackerExit : int {
    Extracted = 0, // every entry extracted (or the installer registered the unpacker)
    BadCommandLine = 2,
    // Missing, no regular file, not an archive, truncated, corrupt or empty; nothing changed.
    UnreadableArchive = 3,
    RefusedEntry = 4, // an absolute path, "..", a link leading out, a device; nothing changed
    // The folder could not be written or a name not renamed into place (full disk, no
    // permission); what was replaced is put back.
    WriteFailed = 5,
    InstallFailed = 6, // the installer could not place or register the unpacker
    Interrupted = 7, // stopped by a stop signal before the renames; nothing changed
    // A failure after some names were renamed into place, and not all of what they held could
    // be put back: standard error names each such file and the hidden file with its old contents.
    NotPutBack = 8,
};

// The unpacker registered under key (UNPACKER_APP_PATH_KEY or SPARE_UNPACKER_APP_PATH_KEY): its
// path, or "" when none is registered or the path is no executable regular file (removed, or
// replaced by something else), which counts as no unpacker, so that the installer runs again.
QString registeredUnpacker(const QString &key = UNPACKER_APP_PATH_KEY);

// "<$XDG_DATA_HOME or ~/.local/share>/Movarin/unpacker/WinRAR.exe", where the installer puts it.
QString installedUnpackerPath();
