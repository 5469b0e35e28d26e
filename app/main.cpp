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

#include <cstdio>

int main(int argc, char *argv[])
{
    CommandLine::answerAndExitIfAsked(argc, argv);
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
