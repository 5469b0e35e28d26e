#include "connectstring.h"

#include "codepage.h"
#include "networkportname.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// "COM3" is the third serial port: COM3 on Windows, /dev/ttyS2 elsewhere.
std::optional<QString> numberedPort(const QString &name)
{
    // Anchored whole: '$' alone would also match before a line feed that ends the name.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern("COM([0-9]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const uint number = match.captured(1).toUInt(&ok);
    if (!ok || number < 1)
        return std::nullopt;
    return ConnectString::numberedDevice(number);
}

QString devicePathFor(const QString &name)
{
    if (const auto port = numberedPort(name))
        return *port;
    return ConnectString::deviceOfName(name);
}

std::optional<ConnectString::Parity> parityFor(const QString &letter)
{
    switch (letter.toUpper().at(0).unicode()) {
    case 'N':
        return ConnectString::Parity::None;
    case 'E':
        return ConnectString::Parity::Even;
    case 'O':
        return ConnectString::Parity::Odd;
    case 'M':
        return ConnectString::Parity::Mark;
    case 'S':
        return ConnectString::Parity::Space;
    }
    return std::nullopt;
}

// "38400,N,8,1": baud, parity letter, 5 to 8 data bits, 1 or 2 stop bits.
bool readSettings(const QString &text, ConnectString &result)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern("([0-9]+),([NEOMS]),([5-8]),([12])"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    bool ok = false;
    result.baudRate = match.captured(1).toInt(&ok);
    if (!ok || result.baudRate <= 0)
        return false;
    result.parity = *parityFor(match.captured(2));
    result.dataBits = match.captured(3).toInt();
    result.stopBits = match.captured(4).toInt();
    return true;
}

} // namespace

QString ConnectString::portNameOf(const QByteArray &text)
{
    const QString decoded = CodePage::toUnicode(text);
    QString name = decoded.left(std::max<qsizetype>(decoded.lastIndexOf(QLatin1Char(':')), 0));
    while (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name;
}

std::optional<ConnectString> ConnectString::parse(const QByteArray &text)
{
    const QString decoded = CodePage::toUnicode(text);
    const qsizetype lastColon = decoded.lastIndexOf(QLatin1Char(':'));
    if (lastColon < 0)
        return std::nullopt;

    const QString name = portNameOf(text);
    // A NUL ends the name where the system reads it: the device opened and locked would be
    // another than the one named.
    if (name.isEmpty() || name.contains(QChar(0)))
        return std::nullopt;

    ConnectString result;
    if (!readSettings(decoded.mid(lastColon + 1), result))
        return std::nullopt;
    result.network = NetworkPortName::isNetworkName(name);
    result.devicePath = result.network ? name : devicePathFor(name);
    return result;
}
