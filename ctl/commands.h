#pragma once

#include "exitstatus.h"

#include <QString>
#include <QStringList>

#include <span>

class QTextStream;
class ReceiverSession;

// What the options of the command line say, for every command.
struct CommandOptions
{
    // Where COM.ini is read and, unless --stations names another, the station file is kept:
    // an absolute path.
    QString settingsFolder;
    // Empty when --port was not given.
    QString port;
    bool portGiven = false;
    // An absolute path.
    QString stationFile;
    // --stations named it.
    bool stationsGiven = false;
    // --direct: the port itself, never a running panel that holds it.
    bool direct = false;
    bool replaceUnmappable = false;
    // Export texts that a spreadsheet would take for a formula as they stand.
    bool formulasAsTyped = false;
    // Standard output is a terminal: a memory run shows its progress there.
    bool progress = false;
    // A batch goes on after a command that failed.
    bool keepGoing = false;
    // In a batch, the one opening of the port that its commands share; otherwise none, and
    // each command opens the port for itself.
    ReceiverSession *session = nullptr;
};

// One command of trelmo-ctl, a row of the table that dispatches a command line or a line
// of a batch and writes the command list of --help. The function takes the arguments as they
// follow the command's name, writes its results to out and its complaints to err, and says
// how the command ended.
struct Command
{
    using Function = ExitStatus (*)(const CommandOptions &options, const QStringList &arguments,
                                    QTextStream &out, QTextStream &err);

    // The word that names it.
    const char *name;
    // Its arguments, as --help shows them after the name.
    const char *synopsis;
    // What it does, in the words of --help.
    const char *help;
    Function run;
    // A line of a batch may run it.
    bool inBatch = true;
};

namespace Commands {

// Every command in the order --help lists them. A command with two forms has a row for each
// (stations export, stations import), with the same name and function.
std::span<const Command> table();
// The first row of that name; nullptr when there is none.
const Command *find(const QString &name);

} // namespace Commands
