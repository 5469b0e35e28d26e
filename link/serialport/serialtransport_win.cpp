#include "serialtransport.h"

int SerialTransport::descriptor() const
{
    return -1;
}

void SerialTransport::send(char byte, const QDeadlineTimer &deadline)
{
    if (!m_port.isOpen())
        return;
    m_port.clearError();
    m_port.write(&byte, 1);
    // write() only fills Qt's buffer; the byte has to be on its way when the call returns.
    m_port.flush();
    if (m_port.bytesToWrite() > 0 && m_port.error() == QSerialPort::NoError)
        m_port.waitForBytesWritten(int(deadline.remainingTime()));
    if (m_port.error() == QSerialPort::ResourceError)
        close();
}

// Qt's flush hands every byte to the system; no wait for the transmitter is known here.
void SerialTransport::drain() {}
