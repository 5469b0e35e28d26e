// Feeds connection strings to ConnectString::parse and holds its answers against the
// documented reading: name up to the last colon without the colons that end it, then
// baud,parity,data,stop.
#include "codepage.h"
#include "connectstring.h"
#include "propertycheck.h"
#include "seriallibrary.h"

#include <QString>

#include <cstdint>
#include <limits>

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The device a port name stands for: COMn in any case, n from 1, is the n-th serial port;
// a name holding a slash is a path; any other name lives in /dev. A number too large for
// 32 bits names no port and leaves the name a bare one.
QString slowDevice(const QString &name)
{
    // A port on another computer is named by its address, taken as it stands.
    for (const char16_t *scheme : {u"rfc2217://", u"socket://"}) {
        if (name.startsWith(QStringView(scheme), Qt::CaseInsensitive))
            return name;
    }
    bool numbered = name.size() > 3 && name.left(3).compare(u"COM", Qt::CaseInsensitive) == 0;
    quint64 number = 0;
    for (qsizetype i = 3; numbered && i < name.size(); ++i) {
        numbered = isDigit(name.at(i));
        number = qMin<quint64>(number * 10 + (name.at(i).unicode() - u'0'), quint64(1) << 33);
    }
    if (numbered && number >= 1 && number <= std::numeric_limits<quint32>::max()) {
#ifdef Q_OS_WIN
        return QStringLiteral("COM%1").arg(number);
#else
        return QStringLiteral("/dev/ttyS%1").arg(number - 1);
#endif
    }
#ifdef Q_OS_WIN
    return name;
#else
    return name.contains(u'/') ? name : QStringLiteral("/dev/") + name;
#endif
}

// "baud,parity,data,stop" read character by character; false when the text has another shape
// or the baud rate is 0 or beyond a 32-bit signed number.
bool slowSettings(const QString &text, ConnectString &result)
{
    qsizetype i = 0;
    qint64 baud = 0;
    for (; i < text.size() && isDigit(text.at(i)); ++i)
        baud = qMin<qint64>(baud * 10 + (text.at(i).unicode() - u'0'), qint64(1) << 40);
    if (i == 0 || baud < 1 || baud > std::numeric_limits<qint32>::max())
        return false;
    if (text.size() != i + 6 || text.at(i) != u',' || text.at(i + 2) != u',' ||
        text.at(i + 4) != u',')
        return false;
    const QString parities = QStringLiteral("NEOMS");
    const int parity = int(parities.indexOf(text.at(i + 1).toUpper()));
    const QChar data = text.at(i + 3);
    const QChar stop = text.at(i + 5);
    if (text.at(i + 1).unicode() >= 128 || parity < 0 || data < u'5' || data > u'8' ||
        (stop != u'1' && stop != u'2'))
        return false;
    const ConnectString::Parity parityValues[] = {
        ConnectString::Parity::None, ConnectString::Parity::Even, ConnectString::Parity::Odd,
        ConnectString::Parity::Mark, ConnectString::Parity::Space};
    result.baudRate = qint32(baud);
    result.parity = parityValues[parity];
    result.dataBits = data.unicode() - u'0';
    result.stopBits = stop == u'2' ? 2 : 1;
    return true;
}

std::optional<ConnectString> slowParse(const QByteArray &bytes)
{
    const QString text = CodePage::toUnicode(bytes);
    const qsizetype lastColon = text.lastIndexOf(u':');
    if (lastColon < 0)
        return std::nullopt;
    qsizetype nameEnd = lastColon;
    while (nameEnd > 0 && text.at(nameEnd - 1) == u':')
        --nameEnd;
    ConnectString result;
    // A NUL would end the name where the system reads it, so such a name opens nothing.
    if (nameEnd == 0 || text.left(nameEnd).contains(QChar(0)) ||
        !slowSettings(text.mid(lastColon + 1), result))
        return std::nullopt;
    result.devicePath = slowDevice(text.left(nameEnd));
    return result;
}

QString describe(const std::optional<ConnectString> &parsed)
{
    if (!parsed)
        return QStringLiteral("nothing");
    return QStringLiteral("device [%1] baud %2 parity %3 data %4 stop %5")
        .arg(QString::fromLatin1(PropertyCheck::codeUnits(parsed->devicePath)))
        .arg(parsed->baudRate)
        .arg(int(parsed->parity))
        .arg(int(parsed->dataBits))
        .arg(int(parsed->stopBits));
}

bool same(const std::optional<ConnectString> &a, const std::optional<ConnectString> &b)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return a->devicePath == b->devicePath && a->baudRate == b->baudRate && a->parity == b->parity &&
           a->dataBits == b->dataBits && a->stopBits == b->stopBits;
}

void expectSame(const char *promise, const QByteArray &text,
                const std::optional<ConnectString> &got,
                const std::optional<ConnectString> &expected)
{
    if (!same(got, expected)) {
        PropertyCheck::fail(
            promise, CodePage::toUnicode(text),
            QStringLiteral("parsed: %1\n  expected: %2").arg(describe(got), describe(expected)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const std::optional<ConnectString> parsed = ConnectString::parse(bytes);
    if (parsed && (parsed->devicePath.isEmpty() || parsed->baudRate <= 0))
        PropertyCheck::fail("a parsed string names a device and a baud rate",
                            CodePage::toUnicode(bytes), describe(parsed));
    expectSame("parse agrees with the slow reading", bytes, parsed, slowParse(bytes));

    // The bytes as a port name, the way the window builds its connection string.
    const QByteArray settings = ':' + QByteArray(SerialLibrary::LineSettings);
    QByteArray name = bytes;
    while (name.endsWith(':'))
        name.chop(1);
    std::optional<ConnectString> expected;
    // A NUL would end the name where the system reads it, so such a name opens nothing.
    if (!name.isEmpty() && !name.contains('\0')) {
        expected = ConnectString();
        expected->devicePath = slowDevice(CodePage::toUnicode(name));
        expected->baudRate = 38400;
    }
    const QByteArray plain = name + settings;
    expectSame("a name with the usual settings gives the name's device", plain,
               ConnectString::parse(plain), expected);
    const QByteArray doubled = bytes + ':' + settings;
    expectSame("a colon ending the name changes nothing", doubled, ConnectString::parse(doubled),
               ConnectString::parse(bytes + settings));
    return 0;
}
