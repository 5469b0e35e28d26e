#pragma once

#include <QString>

#include <optional>

// What trelmo-ctl says about its commands, all of it from the command table: the command list
// of --help, the names in a sentence, and the answer to a name that is no command.
namespace CommandHelp {

// The list --help shows: a line for each form of a command, its name and arguments with its
// help beside them, wrapped into the column of the help.
QString listing();
// The command names in a sentence: "set, tune, ... or batch".
QString names();
// The command whose name is nearest to one that names none, when it is near enough to be a
// slip of the keyboard (a letter wrong, missing, extra or two swapped); the first in the
// table where two are as near.
std::optional<QString> nearest(const QString &name);
// Why a name is refused, with the nearest command where there is one.
QString unknownCommand(const QString &name);

} // namespace CommandHelp
