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
    closeOnStopSignals(window);
    window.startUp();
    // A stop signal while "COM Interface Error" was up has closed the window already.
    if (window.isShutDown())
        return 0;
    window.show();
    return QApplication::exec();
}
