#pragma once

class QWidget;

// Lets SIGTERM, SIGINT and SIGHUP close the window as its close box does, so that the station
// lists and the port name are saved; a message box or dialog that is up is closed first. Any
// number of signals in any burst ends the program. Does nothing where the system has no such
// signals.
void closeOnStopSignals(QWidget &window);
// Whether a stop signal has come since then.
bool stopSignalArrived();
