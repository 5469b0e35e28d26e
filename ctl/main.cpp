// trelmo-ctl: the receiver from a terminal or a script, one command per run or a batch of
// them, and the station lists in and out as CSV.

#include "about.h"
#include "argumentorder.h"
#include "commandhelp.h"
#include "commands.h"
#include "standardstreams.h"
#include "stationfile.h"
#include "userfolders.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

namespace {

// What --help says above the options; the command list comes from the command table.
QString description()
{
    // The exit statuses in this text are written out by hand beside the values of ExitStatus, so a
    // status added or renumbered there has to be changed here as well. The same goes for the order
    // in which the settings folder is chosen in main.
    return QStringLiteral(
               "Drives the FM/AM receiver on a serial line, one command per run or a batch of "
               "them, and moves the station lists of the panel in and out as CSV.\n"
               "\n"
               "Commands:\n") +
           CommandHelp::listing() +
           QStringLiteral(
               "\n"
               "The settings files (COM.ini, Trelmofreq.ini) are those in the current folder, "
               "or in\n"
               "--settings-folder, or with --user-settings in the user's configuration folder "
               "as the\n"
               "menu's panel keeps them; without either option $TRELMO_SETTINGS_FOLDER names "
               "the folder\n"
               "when it is set. The port is --port, else the one in COM.ini there. A port that "
               "a running\n"
               "trelmo-radio of the same user holds is reached through that window, over the "
               "session bus\n"
               "(--direct: never).\n"
               "Exit status: 0 done, 1 the receiver did not answer in time (everything was "
               "sent),\n"
               "2 bad usage or bad input, 3 the port could not be opened, 4 the port went away "
               "before\n"
               "the command was over (program names the memories not written).");
}

// Names the settings folder when neither option does, so that a user can point every run at
// the folder the panel from the menu uses.
constexpr char SettingsFolderVariable[] = "TRELMO_SETTINGS_FOLDER";

} // namespace

// Takes the command line apart in a fixed order: options, then help and version, then the
// command's name, then the settings folder, and last the CommandOptions handed to the command.
// Each mistake that main itself reports goes to the error stream and returns BadInput before the
// command has run.
int main(int argc, char *argv[])
{
    // Stands before the application object and the two streams, since on POSIX systems a newly
    // opened file takes the lowest free descriptor, which can be the number of a standard stream
    // the caller had closed.
    StandardStreams::holdClosed();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trelmo-ctl"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(About::Version));
    // Both streams buffer what they are given and flush it when they are destroyed as main
    // returns. showHelp below ends the process without that, which loses nothing because main has
    // written to neither stream by then.
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption portOption(
        QStringList{"p", "port"},
        "The serial port of the receiver, as typed into the panel's port box: a serial port "
        "(ttyUSB0, /dev/serial/by-id/..., COM3) or a port on another computer "
        "(rfc2217://HOST:PORT, socket://HOST:PORT; ?tls or ?ca=FILE for TLS).",
        "NAME");
    const QCommandLineOption stationsOption(
        QStringList{"s", "stations"},
        QStringLiteral("The station file (default %1 in the settings folder).")
            .arg(StationFile::FileName),
        "FILE");
    const QCommandLineOption folderOption(
        "settings-folder", "Use COM.ini and Trelmofreq.ini in <folder>, as the panel does.",
        "folder");
    const QCommandLineOption userOption(
        "user-settings", "Use them in the user's configuration folder (on Linux "
                         "~/.config/trelmo-radio), where the panel started from the menu keeps "
                         "them.");
    const QCommandLineOption replaceOption(
        "replace-unmappable",
        "On import, write characters that the station file cannot hold as '?' instead of "
        "refusing the CSV.");
    const QCommandLineOption asTypedOption(
        "as-typed", "On export, write texts that begin with =, +, - or @ as they stand, without "
                    "the apostrophe that keeps spreadsheets from taking them for formulas.");
    const QCommandLineOption keepGoingOption(
        "keep-going", "In a batch, go on after a command that failed; the status is then that "
                      "of the first failure.");
    const QCommandLineOption directOption(
        "direct", "Drive the port itself, never through a running panel that holds it: a port "
                  "in use then fails with status 3.");
    // These options are listed a second time, with help and version, in the call of optionsFirst
    // below; a new option belongs in both lists.
    parser.addOptions({portOption, stationsOption, folderOption, userOption, replaceOption,
                       asTypedOption, keepGoingOption, directOption});
    parser.addPositionalArgument("command", CommandHelp::names() + QLatin1Char('.'));
    parser.addPositionalArgument("arguments", "The command's arguments.", "[arguments...]");

    // parse leaves errors to the caller, whereas process would print the message itself and exit
    // with status 1, which a script would read as NoAnswer. With parse, help and version have to
    // be looked for by hand, as is done next.
    if (!parser.parse(ArgumentOrder::optionsFirst(
            QCoreApplication::arguments(),
            {helpOption, versionOption, portOption, stationsOption, folderOption, userOption,
             replaceOption, asTypedOption, keepGoingOption, directOption}))) {
        err << "trelmo-ctl: " << parser.errorText() << "\nTry 'trelmo-ctl --help'.\n";
        return int(ExitStatus::BadInput);
    }
    // Asked before the command is looked at, so that --help works without one. showHelp does not
    // return.
    if (parser.isSet(helpOption))
        parser.showHelp(int(ExitStatus::Ok));
    // Qt's own options as well: the parser answers and ends the program.
    if (parser.isSet(QStringLiteral("help-all")))
        parser.process(QCoreApplication::arguments());
    if (parser.isSet(versionOption))
        About::showVersion("trelmo-ctl");

    QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty()) {
        err << "trelmo-ctl: no command given\nTry 'trelmo-ctl --help'.\n";
        return int(ExitStatus::BadInput);
    }
    // takeFirst needs a list that is not empty, which the check above ensures. From the positional
    // arguments set, 3 and 40 it takes set as the name and leaves 3 and 40 for the command.
    const QString name = arguments.takeFirst();
    const Command *command = Commands::find(name);
    if (!command) {
        err << "trelmo-ctl: " << CommandHelp::unknownCommand(name)
            << "\nTry 'trelmo-ctl --help'.\n";
        return int(ExitStatus::BadInput);
    }

    // Refused before either option is used; otherwise the chain below would let --user-settings
    // win and pass over the other folder without a word.
    if (parser.isSet(folderOption) && parser.isSet(userOption)) {
        err << "trelmo-ctl: give either --settings-folder or --user-settings\n";
        return int(ExitStatus::BadInput);
    }
    // The first source that applies wins: --user-settings, --settings-folder, the environment
    // variable, then the current folder set here. A variable that is set but empty counts as not
    // set.
    QString folder = QDir::currentPath();
    if (parser.isSet(userOption)) {
        QString error;
        const std::optional<QString> config = UserFolders::configFolder(&error);
        // A configuration folder that cannot be used ends the run; falling back to the current
        // folder would work on other settings than those asked for.
        if (!config) {
            err << "trelmo-ctl: the user's configuration folder cannot be used. " << error << '\n';
            return int(ExitStatus::BadInput);
        }
        folder = *config;
    } else if (parser.isSet(folderOption)) {
        folder = parser.value(folderOption);
    } else if (const QString named = qEnvironmentVariable(SettingsFolderVariable);
               !named.isEmpty()) {
        folder = named;
    }

    CommandOptions options;
    // A relative folder is resolved against the current one here, once: run in /home/u,
    // --settings-folder radio becomes /home/u/radio. The default station file below is built on
    // this absolute path.
    options.settingsFolder = QDir(folder).absolutePath();
    // value gives an empty string for an option that is absent, so this flag is what tells a
    // missing --port from an empty one.
    options.portGiven = parser.isSet(portOption);
    options.port = parser.value(portOption);
    options.stationFile =
        QDir(options.settingsFolder).absoluteFilePath(QString::fromLatin1(StationFile::FileName));
    options.stationsGiven = parser.isSet(stationsOption);
    // A relative --stations is taken from the current folder, not from the settings folder. Run in
    // /tmp with --settings-folder /srv/radio, --stations my.ini means /tmp/my.ini, while without
    // --stations the default file in /srv/radio is used.
    if (options.stationsGiven)
        options.stationFile = QDir().absoluteFilePath(parser.value(stationsOption));
    options.direct = parser.isSet(directOption);
    options.replaceUnmappable = parser.isSet(replaceOption);
    options.formulasAsTyped = parser.isSet(asTypedOption);
    options.keepGoing = parser.isSet(keepGoingOption);
    options.progress = StandardStreams::outputIsTerminal();
    // The enum's numbers are the process's exit statuses, so a command's result reaches the shell
    // unchanged.
    return int(command->run(options, arguments, out, err));
}
