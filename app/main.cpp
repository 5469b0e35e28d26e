#include "about.h"
#include "commandline.h"
#include "descriptorlimit.h"
#include "filesizelimit.h"
#include "lostdisplay.h"
#include "panelbusobject.h"
#include "panelwindow.h"
#include "qttranslations.h"
#include "serialportlibrary.h"
#include "stopsignals.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    CommandLine::answerAndExitIfAsked(argc, argv);
    FileSizeLimit::letWritesFail();
    if (QString error; !DescriptorLimit::ensure(&error)) {
        std::fprintf(stderr, "%s: %s\n", CommandLine::ProgramName, qPrintable(error));
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(CommandLine::ProgramName);
    QApplication::setApplicationDisplayName(CommandLine::DisplayName);
    QApplication::setApplicationVersion(About::Version);
    installQtTranslations();
    QApplication::setDesktopFileName(CommandLine::ProgramName);
    // Every size the build drew into the resources; QIcon reads each one's size from its file.
    // The window system's copy of the icon needs every size decoded, which the window need not
    // wait for: it is set from the event loop, once the window is up (or while a box shown
    // before it waits).
    QTimer::singleShot(0, [] {
        QIcon icon;
        for (const QFileInfo &file : QDir(":/icons").entryInfoList({"trelmo-radio-*.png"}))
            icon.addFile(file.filePath());
        QApplication::setWindowIcon(icon);
    });
    QString error;
    const std::optional<QString> folder =
        CommandLine::settingsFolder(QApplication::arguments(), &error);
    if (!folder) {
        std::fprintf(stderr, "trelmo-radio: %s\n", qPrintable(error));
        // Started from the menu, nobody reads standard error. The reason names a folder from
        // the environment: shown as it stands, never as markup.
        QMessageBox box(QMessageBox::Critical, QString(), error, QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
    SerialPortLibrary serial;
    PanelWindow window(serial, *folder);
    closeOnStopSignals(window);
    window.setStopCheck(stopSignalArrived);
    const SaveOnLostDisplay saveOnLostDisplay(window);
    // Scripts and trelmo-ctl reach the port through the panel on the user's session bus; a
    // console login without one runs the panel alone.
    PanelBusObject bus(window.controlPanel());
    QString busError;
    bus.registerOn(QDBusConnection::sessionBus(), &busError);
    window.startUp(CommandLine::portName(QApplication::arguments()));
    // A stop signal while "COM Interface Error" was up has closed the window already.
    if (window.isShutDown())
        return 0;
    window.show();
    return QApplication::exec();
}
