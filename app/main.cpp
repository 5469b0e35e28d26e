#include "form1.h"
#include "serialportlibrary.h"
#include "stopsignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Trelmo-Radio");
    SerialPortLibrary serial;
    Form1 window(serial);
    window.startUp();
    window.show();
    closeOnStopSignals(window);
    return QApplication::exec();
}
