#pragma once

#include "exitstatus.h"

#include <QString>
#include <QStringList>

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

// The commands of trelmo-ctl. Each takes its arguments as they follow its name on the command
// line, writes its results to out and its complaints to err, and says how it ended.
namespace Commands {

ExitStatus set(const CommandOptions &options, const QStringList &arguments, QTextStream &out,
               QTextStream &err);
ExitStatus tune(const CommandOptions &options, const QStringList &arguments, QTextStream &out,
                QTextStream &err);
ExitStatus program(const CommandOptions &options, const QStringList &arguments, QTextStream &out,
                   QTextStream &err);
ExitStatus stations(const CommandOptions &options, const QStringList &arguments, QTextStream &out,
                    QTextStream &err);
ExitStatus ports(const CommandOptions &options, const QStringList &arguments, QTextStream &out,
                 QTextStream &err);
// Commands one a line from a file or standard input, over one opening of the port.
ExitStatus batch(const CommandOptions &options, const QStringList &arguments, QTextStream &out,
                 QTextStream &err);

using Command = ExitStatus (*)(const CommandOptions &, const QStringList &, QTextStream &,
                               QTextStream &);
// The command of that name; nullptr when there is none.
Command find(const QString &name);

} // namespace Commands
