#pragma once

#include <QString>

#include <optional>

// The user's own folders for the program's files, by the XDG base-directory rules: the
// configuration folder ($XDG_CONFIG_HOME, else ~/.config) and the cache folder
// ($XDG_CACHE_HOME, else ~/.cache), each with a folder named after the program inside.
// A relative XDG_CONFIG_HOME or XDG_CACHE_HOME is ignored, as those rules say. The home
// folder is HOME when that is an absolute path, otherwise the one the user database gives
// (root started without HOME gets /root, not a folder at the top of the file system).
namespace UserFolders {

// The name of the folder inside the configuration and the cache folder.
inline constexpr const char *ProgramFolder = "trelmo-radio";

// The home folder the system's user database gives; empty when it gives none.
QString systemHome();

// Each is empty, with the reason in *error, when no home folder is known, or when a file
// stands where the folder or one above it would be.
std::optional<QString> home(QString *error);
std::optional<QString> configFolder(QString *error);
std::optional<QString> cacheFolder(QString *error);

} // namespace UserFolders
