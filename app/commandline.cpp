#include "commandline.h"

#include "about.h"
#include "toolkitoptions.h"
#include "userfolders.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>

namespace {

const QCommandLineOption
    SettingsFolder("settings-folder",
                   "Keep Trelmofreq.ini and COM.ini in <folder> (made if missing).", "folder");
const QCommandLineOption
    UserSettings("user-settings",
                 "Keep them in the user's configuration folder (on Linux ~/.config/trelmo-radio). "
                 "Without either option they live in the folder the program is started from.");

const QCommandLineOption
    Port("port",
         "Open <name> at start-up instead of the port in COM.ini, as if typed into the port box "
         "and opened: a serial port (ttyUSB0, /dev/serial/by-id/..., COM3) or a port on another "
         "computer (rfc2217://HOST:PORT, socket://HOST:PORT; ?tls or ?ca=FILE for TLS).",
         "name");

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        "Control panel for an FM/AM radio receiver on a serial line (38400 baud, 8N1).");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(SettingsFolder);
    parser.addOption(UserSettings);
    parser.addOption(Port);
}

// A mistake on the command line: said on standard error, ended with status 2.
[[noreturn]] void refuse(const QString &error)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", CommandLine::ProgramName, qPrintable(error),
                 CommandLine::ProgramName);
    std::exit(2);
}

} // namespace

namespace CommandLine {

void answerAndExitIfAsked(int argc, char *argv[])
{
    // A core application reads the arguments without a window system; the window's own
    // application comes after it is gone and takes out the options of the window system
    // (-platform, -style), which are passed over here.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(ProgramName);
    QCoreApplication::setApplicationVersion(About::Version);
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(ToolkitOptions::withoutToolkitOptions(QCoreApplication::arguments())))
        refuse(parser.errorText());
    if (parser.isSet("help"))
        parser.showHelp(0);
    if (parser.isSet("version"))
        About::showVersion(ProgramName);
    if (parser.isSet("help-all")) {
        // Qt lists its own options only once the window's application exists; the minimal
        // platform needs no display, and the window's application answers and ends.
        qputenv("QT_QPA_PLATFORM", "minimal");
        return;
    }
    if (parser.isSet(SettingsFolder) && parser.isSet(UserSettings))
        refuse("Give either --settings-folder or --user-settings.");
}

std::optional<QString> settingsFolder(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    describe(parser);
    if (parser.parse(arguments) && parser.isSet("help-all"))
        parser.process(arguments);
    if (!parser.errorText().isEmpty())
        refuse(parser.errorText());
    QString folder = QDir::currentPath();
    if (parser.isSet(UserSettings)) {
        const std::optional<QString> config = UserFolders::configFolder(error);
        if (!config)
            return std::nullopt;
        folder = *config;
    } else if (parser.isSet(SettingsFolder)) {
        folder = parser.value(SettingsFolder);
    }
    if (!QDir().mkpath(folder)) {
        *error =
            QString("The settings folder %1 cannot be made.").arg(QDir::toNativeSeparators(folder));
        return std::nullopt;
    }
    return QDir(folder).absolutePath();
}

std::optional<QString> portName(const QStringList &arguments)
{
    QCommandLineParser parser;
    describe(parser);
    parser.parse(arguments);
    if (!parser.isSet(Port))
        return std::nullopt;
    return parser.value(Port);
}

} // namespace CommandLine
