#pragma once

#include "propertynames.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// A receiver property's number, looked up in the program's table by the name scripts use
// ("am.mute-rate"), so that a row added to the table renumbers no test.
inline int propertyNumber(const QString &name)
{
    const std::optional<int> number = PropertyNames::numberOf(name);
    if (!number)
        qFatal("no receiver property named %s", qPrintable(name));
    return *number;
}

// A number as a property command sends it, in the notation of the serial log's stream: a
// byte for the tens (48 + n / 10, so that 100 is 58 48) when there are any, then the ones.
inline QString wireDigits(int n)
{
    return (n >= 10 ? QString::number(48 + n / 10) + ' ' : QString()) +
           QString::number(48 + n % 10);
}

// What a property command sends, in the notation of the serial log's stream.
inline QString propertyStream(int property, int value)
{
    return "112 | " + wireDigits(property) + " 13 | " + wireDigits(value) + " 13 |";
}

inline QString propertyStream(const char *name, int value)
{
    return propertyStream(propertyNumber(QLatin1String(name)), value);
}

// A property command as the receiver gets it, the value given as its bytes: "p4\r:0\r" is
// propertyBytes("fm.mute-rate", ":0"), the value 100.
inline QByteArray propertyBytes(const char *name, const QByteArray &value)
{
    return 'p' + QByteArray::number(propertyNumber(QLatin1String(name))) + '\r' + value + '\r';
}

// The same as the simulated receiver describes a command it got: "p 4 100".
inline QString propertyText(const char *name, int value)
{
    return QStringLiteral("p %1 %2").arg(propertyNumber(QLatin1String(name))).arg(value);
}
