#include "about.h"
#include "commandline.h"
#include "descriptorlimit.h"
#include "form1.h"
#include "lostdisplay.h"
#include "serialportlibrary.h"
#include "stopsignals.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    CommandLine::answerAndExitIfAsked(argc, argv);
#ifdef SIGXFSZ
    // Under a file-size limit, a write beyond it sends SIGXFSZ, which ends the program at once:
    // a warning to a standard error that is a long log file would take the station lists
    // with it before they are saved. Ignored, such a write fails like any other, and a save
    // that fails so says why.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    if (!DescriptorLimit::ensure(CommandLine::ProgramName))
        return 1;
    QApplication app(argc, argv);
    QApplication::setApplicationName(CommandLine::ProgramName);
    QApplication::setApplicationDisplayName(CommandLine::DisplayName);
    QApplication::setApplicationVersion(About::Version);
    QApplication::setDesktopFileName(CommandLine::ProgramName);
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QString(":/icons/trelmo-radio-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    QString error;
    const QString folder = CommandLine::settingsFolder(QApplication::arguments(), &error);
    if (folder.isEmpty()) {
        std::fprintf(stderr, "trelmo-radio: %s\n", qPrintable(error));
        // Started from the menu, nobody reads standard error. The reason names a folder from
        // the environment: shown as it stands, never as markup.
        QMessageBox box(QMessageBox::Critical, QString(), error, QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
    SerialPortLibrary serial;
    Form1 window(serial, folder);
    closeOnStopSignals(window);
    const SaveOnLostDisplay saveOnLostDisplay(window);
    window.startUp(CommandLine::portName(QApplication::arguments()));
    // A stop signal while "COM Interface Error" was up has closed the window already.
    if (window.isShutDown())
        return 0;
    window.show();
    return QApplication::exec();
}
