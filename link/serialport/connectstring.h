#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A connection string such as "COM1::38400,N,8,1" taken apart into the device to open and the
// line settings: the port name ends at the last colon, and colons that end the name belong to
// neither part. COMn names the n-th serial port of the system; a bare name lives in /dev. A
// name such as rfc2217://HOST:PORT is a port on another computer, kept as it stands.
struct ConnectString
{
    enum class Parity { None, Even, Odd, Mark, Space };

    QString devicePath;
    // The device is a network port: devicePath holds its name.
    bool network = false;
    qint32 baudRate = 0;
    Parity parity = Parity::None;
    // 5 to 8.
    int dataBits = 8;
    // 1 or 2.
    int stopBits = 1;

    // Empty when the name is empty or the settings are not of the shape baud,parity,data,stop.
    static std::optional<ConnectString> parse(const QByteArray &text);
    // The port name in text, without the colons that end it; empty when there is none.
    static QString portNameOf(const QByteArray &text);

    // The device of the n-th serial port of this system (n from 1).
    static QString numberedDevice(uint number);
    // The device a port name without a COM number names on this system.
    static QString deviceOfName(const QString &name);
};
