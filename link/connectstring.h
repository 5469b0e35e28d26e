#pragma once

#include <QByteArray>
#include <QSerialPort>
#include <QString>
#include <optional>

// A connection string such as "COM1::38400,N,8,1" taken apart into the device to open and the
// line settings: the port name ends at the last colon, and colons that end the name belong to
// neither part. COMn names the n-th serial port of the system; a bare name lives in /dev. A
// name such as rfc2217://HOST:PORT is a port on another computer, kept as it stands.
struct ConnectString
{
    QString devicePath;
    // The device is a network port: devicePath holds its name.
    bool network = false;
    qint32 baudRate = 0;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    // Empty when the name is empty or the settings are not of the shape baud,parity,data,stop.
    static std::optional<ConnectString> parse(const QByteArray &text);
};
