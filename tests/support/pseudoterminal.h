#pragma once

#include "seriallibrary.h"

#include <QByteArray>
#include <QString>
#include <termios.h>

// The receiver's end of a serial line for tests: the master of a pseudo-terminal in raw
// mode, so that no byte is echoed or changed. A slave descriptor stays open so that the line
// settings can be read back while the library holds the port.
class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isOpen() const { return m_master >= 0 && m_slave >= 0; }
    // The device a serial library opens, such as /dev/pts/3.
    QString slavePath() const { return QString::fromLocal8Bit(m_name); }
    QByteArray connectString(const char *settings = SerialLibrary::LineSettings) const
    {
        return m_name + ':' + settings;
    }

    termios lineSettings() const;
    void setLineSettings(speed_t speed, tcflag_t controlFlags, tcflag_t inputFlags);

    // Gives up after a few seconds when the far side takes nothing, so that a failing test
    // cannot hang on a full line.
    void send(const QByteArray &bytes);
    // Bytes that arrive until `count` are in or `timeoutMs` has passed.
    QByteArray receive(qsizetype count, int timeoutMs);
    // What an adapter pulled out of its socket looks like to the slave side.
    void hangUp();

private:
    int m_master = -1;
    int m_slave = -1;
    QByteArray m_name;
};
