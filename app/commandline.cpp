#include "commandline.h"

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

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        "Control panel for an FM/AM radio receiver on a serial line (38400 baud, 8N1).");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(SettingsFolder);
    parser.addOption(UserSettings);
}

} // namespace

namespace CommandLine {

void answerAndExitIfAsked(int argc, char *argv[])
{
    // A core application reads the arguments without a window system; the window's own
    // application comes after it is gone. Options of the window system (-platform, -style)
    // are taken out only by that one, so unknown options are left for it to report.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(ProgramName);
    QCoreApplication::setApplicationVersion(TRELMO_VERSION);
    QCommandLineParser parser;
    describe(parser);
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet("help"))
        parser.showHelp(0);
    if (parser.isSet("version"))
        parser.showVersion();
    if (parser.isSet(SettingsFolder) && parser.isSet(UserSettings)) {
        std::fputs("trelmo-radio: give either --settings-folder or --user-settings\n", stderr);
        std::exit(2);
    }
}

QString settingsFolder(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    describe(parser);
    parser.process(arguments);
    QString folder = QDir::currentPath();
    if (parser.isSet(UserSettings)) {
        folder = UserFolders::configFolder(error);
        if (folder.isEmpty())
            return QString();
    } else if (parser.isSet(SettingsFolder)) {
        folder = parser.value(SettingsFolder);
    }
    if (!QDir().mkpath(folder)) {
        *error =
            QString("The settings folder %1 cannot be made.").arg(QDir::toNativeSeparators(folder));
        return QString();
    }
    return QDir(folder).absolutePath();
}

} // namespace CommandLine
