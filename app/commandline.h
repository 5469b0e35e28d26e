#pragma once

#include <QString>
#include <optional>

// What trelmo-radio is told on its command line. --help and --version are answered and end the
// program before any window system is touched, so they work without a display.
namespace CommandLine {

// The names the program goes by: the user's configuration folder is named after it.
inline constexpr const char *ProgramName = "trelmo-radio";
inline constexpr const char *DisplayName = "Trelmo-Radio";

// Answers --help and --version, or a mistake in the options, and ends the program; returns
// otherwise. Runs before the application object exists.
void answerAndExitIfAsked(int argc, char *argv[]);

// The folder the two settings files live in, as an absolute path: --settings-folder DIR (made
// if missing), --user-settings for the user's configuration folder, otherwise the working
// directory. Empty, with the reason in *error, when the folder is not known or cannot be made.
std::optional<QString> settingsFolder(const QStringList &arguments, QString *error);

// --port NAME: the port to open at start-up instead of the port file's.
std::optional<QString> portName(const QStringList &arguments);

} // namespace CommandLine
