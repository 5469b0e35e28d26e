#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QStringList>

// trelmo-ctl's options may stand before the command or among its words, but a value after the
// command that only looks like an option ("set fm.stereo -1", "tune -5") is the command's.
namespace ArgumentOrder {

// The arguments (the program's name first) with every option, and the value of an option
// that takes one, moved in front of the command, then "--", then the command and its words.
// After the command a word is an option only when it names one of options (a long option
// of another name stays an option, so that a mistyped one is reported); "--" ends the
// options wherever it stands.
QStringList optionsFirst(const QStringList &arguments, const QList<QCommandLineOption> &options);

} // namespace ArgumentOrder
