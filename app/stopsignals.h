#pragma once

class QWidget;

// Lets SIGTERM, SIGINT and SIGHUP close the window as its close box does, so that the station
// lists and the port name are saved. Does nothing where the system has no such signals.
void closeOnStopSignals(QWidget &window);
