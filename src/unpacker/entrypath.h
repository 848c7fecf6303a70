#pragma once

#include <optional>
#include <string>

// Names inside an archive, checked before anything is written. Paths are bytes as the archive
// holds them, "/"-separated.

// The entry's path relative to the target folder, without "." parts and doubled separators;
// "" for the folder itself ("./"). Nothing for an absolute path or one with a ".." part.
std::optional<std::string> folderRelativePath(const std::string &entryPath);

// Whether a symbolic link at linkPath (a folder-relative path) with this target stays inside
// the folder. Only relative targets pass, and ".." only as leading parts and no deeper than the
// link's own folder: with ".." after a name, a link through another link ("a" -> ".",
// "b" -> "a/..") would lead out although each looks inside on its own.
bool linkStaysInside(const std::string &linkPath, const std::string &target);
