/*
 * Feeds texts to leadingNumber() and aboveThreshold() and compares what they return with a table
 * of rows. The add functions fill that table through addValue() and addOverflow(), and reading()
 * runs once for each row. A row holds the text, whether it overflows, the expected number and the
 * two threshold answers, so one text checks both functions.
 */
#include "leadingnumber.h"

#include <QLocale>
#include <QTest>

#include <cfloat>
#include <cmath>

// Checks how a station slot's frequency text is read as a number, and which slots pass the
// FM (64000) and AM (149) thresholds of the memory programming.
class TestLeadingNumber : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reading_data();
    void reading();
};

// Qt Test calls this once before the first row. With this default locale, a locale-aware reading
// would take "64000,5" as 64000.5, and that row would fail.
void TestLeadingNumber::initTestCase()
{
    // A user whose decimal mark is a comma must still get the period as decimal point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

namespace {

constexpr double Fm = 64000;
constexpr double Am = 149;

// Both threshold answers are derived from the value with a strict comparison, so 64000 itself
// gives false for FM and 64000.5 gives true. The order of the fields must match the columns in
// reading_data().
void addValue(const char *name, const QString &text, double value)
{
    QTest::newRow(name) << text << false << value << (value > Fm) << (value > Am);
}

// The 0.0 only fills the column, as reading() does not compare it for an overflow. A number too
// large to hold must pass neither threshold.
void addOverflow(const char *name, const QString &text)
{
    QTest::newRow(name) << text << true << 0.0 << false << false;
}

void addThresholdRows()
{
    addValue("64000 is not above FM", "64000", 64000);
    addValue("64000.5 is above FM", "64000.5", 64000.5);
    addValue("149 is not above AM", "149", 149);
    addValue("149.5 is above AM", "149.5", 149.5);
    addValue("150", "150", 150);
    addValue("comma ends 64000,5", "64000,5", 64000);
    addValue("comma ends 153,5", "153,5", 153);
    addValue("MHz 87.5", "87.5", 87.5);
    addValue("531 kHz", "531 kHz", 531);
    // Text with no number at its start still yields a value, 0, and not an empty optional.
    addValue("leading letters", "kHz 153", 0);
    addValue("negative", "-200", -200);
    addValue("empty", "", 0);
    addValue("blanks only", "   ", 0);
}

void addDecimalRows()
{
    addValue("blanks between digits", "1 5 3", 153);
    // Tabs and line feeds are skipped like blanks, giving 64000.5, while the carriage return two
    // rows down ends the number.
    addValue("tab and line feed in digits", "64\t00\n0.5", 64000.5);
    addValue("blank after sign", "- 200", -200);
    addValue("carriage return ends", "15\r3", 15);
    addValue("non-ASCII digit ends", QString::fromUtf8("15\u0663"), 15);
    addValue("second period ends", "1.2.3", 1.2);
    addValue("plus sign", "+5", 5);
    addValue("two signs", "+-5", 0);
    addValue("leading period", ".5", 0.5);
    addValue("trailing period", "5.", 5);
    addValue("period alone", ".", 0);
    addValue("sign alone", "-", 0);
    addValue("exponent", "1e5", 100000);
    addValue("blanks in exponent", "1 e - 0 2", 0.01);
    addValue("upper-case E, plus sign", "2E+2x", 200);
    addValue("E without digits", "15E", 15);
    addValue("e without digits", "1e", 1);
    addValue("e and sign without digits", "1e+", 1);
    addValue("e after period", "5.e1", 50);
    addValue("rounded once, not per digit", "3.14159265358979323846", 3.14159265358979323846);
    addValue("thirty digits", "123456789012345678901234567890", 123456789012345678901234567890.0);
    addValue("largest double", "1.7976931348623157e308", DBL_MAX);
    addValue("too small reads 0", "1e-400", 0);
    addOverflow("too large", "1e400");
    addOverflow("too large by a little", "1.8e308");
    addOverflow("too large negative", "-1e400");
    // The exponent itself exceeds a 64-bit integer, so it must not wrap round to a small one.
    addOverflow("huge exponent digits", "1e99999999999999999999");
}

void addRadixRows()
{
    addValue("hexadecimal", "&H10000", 65536);
    addValue("octal", "&O777", 511);
    addValue("lower-case prefix", "&h10000", 65536);
    addValue("lower-case octal", "&o777", 511);
    addValue("lower-case hex digits", "&Hff", 255);
    addValue("E is a hex digit", "&H1E5", 485);
    addValue("blanks in prefix and digits", "& H 1 0", 16);
    addValue("hex prefix alone", "&H", 0);
    addValue("octal prefix alone", "&O", 0);
    addValue("no hex digit", "&HG1", 0);
    addValue("8 ends octal", "&O78", 7);
    addValue("period ends hex", "&H1.5", 1);
    addValue("sign before prefix", "-&H10", 0);
    addValue("ampersand alone", "&5", 0);
    // Seventeen F digits are 2^68 - 1, which rounds to 2^68 as a double.
    addValue("hex beyond 64 bits", "&H" + QString(17, u'F'), std::ldexp(1.0, 68));
    addValue("largest hex power", "&H1" + QString(255, u'0'), std::ldexp(1.0, 1020));
    addValue("largest octal power", "&O1" + QString(341, u'0'), std::ldexp(1.0, 1023));
    // 256 F digits are 2^1024 - 1, which rounds up past DBL_MAX; the octal row below is exactly 2
    // * 8^341 = 2^1024.
    addOverflow("hex too large", "&H" + QString(256, u'F'));
    addOverflow("octal too large", "&O2" + QString(341, u'0'));
}

} // namespace

void TestLeadingNumber::reading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("overflow");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("aboveFm");
    QTest::addColumn<bool>("aboveAm");
    addThresholdRows();
    addDecimalRows();
    addRadixRows();
}

void TestLeadingNumber::reading()
{
    QFETCH(QString, text);
    QFETCH(bool, overflow);
    QFETCH(double, expected);
    QFETCH(bool, aboveFm);
    QFETCH(bool, aboveAm);

    const std::optional<double> value = leadingNumber(text);
    if (overflow) {
        QVERIFY2(!value, qPrintable(QString::number(value.value_or(0), 'g', 17)));
    } else {
        // QVERIFY returns from the function on failure, so an empty optional is not dereferenced
        // below.
        QVERIFY(value.has_value());
        // Exact: the reading must round once, like the compiler does for the literal.
        QVERIFY2(*value == expected, qPrintable(QStringLiteral("read %1, expected %2")
                                                    .arg(*value, 0, 'g', 17)
                                                    .arg(expected, 0, 'g', 17)));
    }
    // Overflow rows reach these two checks as well.
    QCOMPARE(aboveThreshold(text, Fm), aboveFm);
    QCOMPARE(aboveThreshold(text, Am), aboveAm);
}

QTEST_GUILESS_MAIN(TestLeadingNumber)
#include "test_leadingnumber.moc"
