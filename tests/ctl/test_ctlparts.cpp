/*
 * Runs table-driven Qt Test checks on helpers that turn text, arguments and port details into
 * structured values and back. For most tests a slot ending in _data fills a table, and the slot it
 * is named after runs once per row, fetching the columns by name. Absent or refused results are
 * folded into the column of expected values, as -1, an empty string or a marked text, so one
 * comparison serves both outcomes. The tests share no state: those that need files make temporary
 * ones.
 */
#include "argumentorder.h"
#include "batchinput.h"
#include "batchwords.h"
#include "commandhelp.h"
#include "csvrecords.h"
#include "portlist.h"
#include "propertynames.h"
#include "receiverproperties.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

// The pieces of trelmo-ctl on their own: property names, CSV records, the port list.
class TestCtlParts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the table of a test by appending _data to its name, so the two slots of a pair
    // have to be renamed together.
    void propertyNames_data();
    void propertyNames();
    void everyPropertyHasOneName();
    void csvRecords_data();
    void csvRecords();
    void csvFieldsComeBack_data();
    void csvFieldsComeBack();
    void stableNamesGoBesideTheirPort();
    void batchWords_data();
    void batchWords();
    void batchInputLines_data();
    void batchInputLines();
    void optionsGoFirst_data();
    void optionsGoFirst();
    void nearestCommand_data();
    void nearestCommand();
};

void TestCtlParts::propertyNames_data()
{
    // Column names and types must match the QFETCH calls in propertyNames(); a mismatch shows up
    // when the test runs, not when it is compiled.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("volume") << "volume" << 0;
    QTest::newRow("fm.deemphasis") << "fm.deemphasis" << 1;
    QTest::newRow("fm.mute-rate") << "fm.mute-rate" << 4;
    QTest::newRow("fm.seek-rssi") << "fm.seek-rssi" << 8;
    QTest::newRow("am.deemphasis") << "am.deemphasis" << 9;
    QTest::newRow("am.filter") << "am.filter" << 10;
    QTest::newRow("am.mute-slope") << "am.mute-slope" << 12;
    QTest::newRow("am.seek-rssi") << "am.seek-rssi" << 16;
    QTest::newRow("any case") << "FM.Stereo" << 2;
    QTest::newRow("by number") << "13" << 13;
    QTest::newRow("leading zero") << "07" << 7;
    // Built from the constant, so the row stays just past the end of the table when properties are
    // added.
    QTest::newRow("number beyond") << QString::number(ReceiverProperties::Count) << -1;
    QTest::newRow("negative") << "-1" << -1;
    // The part after the dot is not enough by itself: "am.filter" gives 10, "filter" gives
    // nothing.
    QTest::newRow("caption alone") << "filter" << -1;
    QTest::newRow("blank") << "fm.mute rate" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestCtlParts::propertyNames()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QCOMPARE(PropertyNames::numberOf(name).value_or(-1), number);
}

void TestCtlParts::everyPropertyHasOneName()
{
    const QStringList names = PropertyNames::all();
    // QCOMPARE leaves the function on failure, so a list of the wrong length never reaches the
    // at() calls in the loop below.
    QCOMPARE(names.size(), ReceiverProperties::Count);
    // A set drops duplicates, so it keeps the full count only if no two properties share a name.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), ReceiverProperties::Count);
    // In the table's order, each naming its row's property.
    for (int place = 0; place < ReceiverProperties::Count; ++place)
        QCOMPARE(PropertyNames::numberOf(names.at(place)).value_or(-1),
                 ReceiverProperties::All.at(place).number);
}

void TestCtlParts::csvRecords_data()
{
    QTest::addColumn<QByteArray>("text");
    // Records as "line:field|field", separated by " / ".
    QTest::addColumn<QString>("records");
    // The line and the reason of a malformed record, empty when all are well formed.
    QTest::addColumn<QString>("error");
    // Both helpers fill all three columns in the order they were added; the column that does not
    // apply stays empty, and csvRecords() chooses its checks by that.
    const auto read = [](const char *name, const QByteArray &text, const QString &records) {
        QTest::newRow(name) << text << records << QString();
    };
    const auto refused = [](const char *name, const QByteArray &text, const QString &error) {
        QTest::newRow(name) << text << QString() << error;
    };
    read("CR LF", "a,b\r\nc,d\r\n", "1:a|b / 2:c|d");
    read("LF, no end", "a,b\nc,d", "1:a|b / 2:c|d");
    read("lone CR", "a\rb\r", "1:a / 2:b");
    read("empty lines passed over", "\r\na\r\n\r\nb\r\n", "2:a / 4:b");
    // Two separators delimit three empty fields, which joined by "|" show as "||".
    read("empty fields", ",,\r\n", "1:||");
    read("quotes", "\"a,b\",\"say \"\"x\"\"\",\"\"\r\n", "1:a,b|say \"x\"|");
    read("quoted line break counts lines", "\"a\r\nb\",c\r\nd\r\n", "1:a\r\nb|c / 3:d");
    // The line reported is the one where the quote opens, not the end of the input where the lack
    // of a closing quote is noticed.
    refused("unclosed", "x\r\n\"a,b\r\n", "line 2: a quoted field that is never closed");
    refused("quote in plain", "a\"b\r\n",
            "line 1: a double quote inside a field that does not begin with one");
    // Blanks are dropped around plain fields, but a blank between a closing quote and the
    // separator counts as text and refuses the record.
    refused("after closing quote", "x\r\n\"a\" ,b\r\n",
            "line 2: text after the closing double quote of a field");
    // The separator is the first the first line has outside quotes.
    read("semicolons", "a;b,c\r\nd;e\r\n", "1:a|b,c / 2:d|e");
    read("semicolon after a quoted comma", "\"x,y\";z\r\n", "1:x,y|z");
    read("separator from below an empty line", "\r\na;b\r\n", "2:a|b");
    read("blanks around plain fields", " a ,\tb\t, c d\r\n", "1:a|b|c d");
    read("blanks inside quotes kept", "\" a \",\"\t\"\r\n", "1: a |\t");
}

void TestCtlParts::csvRecords()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, records);
    QFETCH(QString, error);
    QString why;
    const std::optional<QList<CsvRecords::Record>> parsed =
        CsvRecords::parse(text, CsvRecords::separatorOf(text), &why);
    QStringList shown;
    // A refused text gives an empty list here, so the loop does nothing and the branch below looks
    // at the reason instead.
    for (const CsvRecords::Record &record : parsed.value_or(QList<CsvRecords::Record>{})) {
        QStringList fields;
        for (const QByteArray &field : record.fields)
            fields << QString::fromUtf8(field);
        shown << QString::number(record.line) + ':' + fields.join('|');
    }
    if (error.isEmpty()) {
        QVERIFY2(parsed, qPrintable(why));
        QCOMPARE(shown.join(" / "), records);
        QCOMPARE(why, QString());
    } else {
        QVERIFY(!parsed);
        QCOMPARE(why, error);
    }
}

void TestCtlParts::csvFieldsComeBack_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << QByteArray("98500") << QByteArray("98500");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("comma") << QByteArray("a,b") << QByteArray("\"a,b\"");
    // The inner quote is doubled and the field wrapped: 5" becomes "5""", two quotes for the one
    // inside and one to close.
    QTest::newRow("quote") << QByteArray("5\"") << QByteArray("\"5\"\"\"");
    // Blanks at either end force quotes, because the parser strips them from plain fields and the
    // value would come back changed. Inner blanks survive unquoted, as in "531 kHz".
    QTest::newRow("blank in front") << QByteArray(" 531") << QByteArray("\" 531\"");
    QTest::newRow("tab at the end") << QByteArray("531\t") << QByteArray("\"531\t\"");
    QTest::newRow("inner blank") << QByteArray("531 kHz") << QByteArray("531 kHz");
    QTest::newRow("line break") << QByteArray("a\nb") << QByteArray("\"a\nb\"");
}

void TestCtlParts::csvFieldsComeBack()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, written);
    QCOMPARE(CsvRecords::field(value), written);
    QString why;
    // The second field "x" keeps the record of an empty value from being an empty line, which the
    // parser passes over. The line then reads ",x" and still gives two fields.
    const std::optional<QList<CsvRecords::Record>> parsed =
        CsvRecords::parse(CsvRecords::record({value, "x"}), CsvRecords::Comma, &why);
    QVERIFY2(parsed, qPrintable(why));
    QCOMPARE(parsed->size(), 1);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(parsed->front().fields, (QList<QByteArray>{value, "x"}));
}

void TestCtlParts::stableNamesGoBesideTheirPort()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dev;
    QVERIFY(dev.isValid());
    QVERIFY(QDir(dev.path()).mkpath("serial/by-id"));
    // The link targets have to exist, since canonicalFilePath(), used in the expected text,
    // returns an empty string for a missing file.
    for (const char *name : {"ttyUSB0", "ttyUSB1"}) {
        QFile device(dev.filePath(name));
        QVERIFY(device.open(QIODevice::WriteOnly));
    }
    const QString folder = dev.filePath("serial/by-id");
    // A relative link resolves from the folder that holds it, so "../../" climbs from serial/by-id
    // to the temporary directory.
    QVERIFY(QFile::link("../../ttyUSB0", folder + "/usb-FTDI_FT232R_A50285BI-if00-port0"));
    QVERIFY(QFile::link("../../ttyUSB1", folder + "/usb-Prolific_PL2303-if00-port0"));

    PortDetails adapter;
    adapter.name = "ttyUSB0";
    adapter.device = dev.filePath("ttyUSB0");
    adapter.description = "FT232R USB UART";
    adapter.manufacturer = "FTDI";
    adapter.serialNumber = "A50285BI";
    adapter.vendorId = 0x0403;
    adapter.productId = 0x6001;
    PortDetails uart;
    uart.name = "ttyS0";
    uart.device = "/dev/ttyS0";
    // ttyUSB1 is left out of the list on purpose of the check: its link matches no listed port, so
    // it is expected as an entry of its own at the end.
    QList<PortDetails> ports{adapter, uart};
    PortList::attachStableNames(ports, folder);

    // Details that are not set leave out their line, so ttyS0 takes a single one. The ids are
    // written as four hexadecimal digits, 0x0403 as "0403".
    QCOMPARE(PortList::text(ports), "ttyUSB0  " + adapter.device +
                                        "\n"
                                        "    description    FT232R USB UART\n"
                                        "    manufacturer   FTDI\n"
                                        "    usb id         0403:6001\n"
                                        "    serial number  A50285BI\n"
                                        "    stable name    " +
                                        folder + "/usb-FTDI_FT232R_A50285BI-if00-port0\n" +
                                        "ttyS0  /dev/ttyS0\n" + folder +
                                        "/usb-Prolific_PL2303-if00-port0  " +
                                        QFileInfo(dev.filePath("ttyUSB1")).canonicalFilePath() +
                                        "\n"
                                        "    description    stable name of ttyUSB1\n");
#else
    QSKIP("the links of /dev/serial/by-id are made by udev");
#endif
}

void TestCtlParts::batchWords_data()
{
    // A leading "!" in the words column marks a refusal, and the rest is the expected reason;
    // batchWords() puts the same mark before the error it gets.
    QTest::addColumn<QString>("line");
    // The words joined by "|", or the reason the line is refused.
    QTest::addColumn<QString>("words");
    QTest::newRow("blanks and tabs") << " set\tvolume  62 "
                                     << "set|volume|62";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("comment line") << "  # set volume 1"
                                  << "";
    QTest::newRow("comment after a command") << "tune 531 # evening"
                                             << "tune|531";
    // "#" opens a comment only where a word would begin; within a word it is an ordinary
    // character.
    QTest::newRow("hash inside a word") << "tune 5#31"
                                        << "tune|5#31";
    QTest::newRow("single quotes as they stand") << "tune ' 531 \\ \"kHz\"'"
                                                 << "tune| 531 \\ \"kHz\"";
    // Inside double quotes a backslash escapes a quote or another backslash, but before "n" it
    // stays, so \n comes out as two characters and not a line break.
    QTest::newRow("double quotes, escaped quote and backslash") << "tune \"a \\\"b\\\" \\\\ \\n\""
                                                                << "tune|a \"b\" \\ \\n";
    QTest::newRow("empty quoted word") << "tune ''"
                                       << "tune|";
    // Quotes do not end a word: the plain, quoted and plain parts join into one, with the quoted
    // blank kept.
    QTest::newRow("quotes joined to a word") << "tune Caf'\u00e9 'Bar"
                                             << "tune|Caf\u00e9 Bar";
    QTest::newRow("backslash outside quotes") << "tune a\\ b\\#"
                                              << "tune|a b#";
    QTest::newRow("option-like value") << "set fm.stereo -1"
                                       << "set|fm.stereo|-1";
    QTest::newRow("unclosed single") << "tune 'Radio"
                                     << "!a single quote that is never closed";
    // The last quote is escaped, so it belongs to the text and the opening one has no partner.
    QTest::newRow("unclosed double") << "tune \"a\\\""
                                     << "!a double quote that is never closed";
    QTest::newRow("backslash at the end") << "tune a\\"
                                          << "!a backslash at the end of the line";
}

void TestCtlParts::batchWords()
{
    QFETCH(QString, line);
    QFETCH(QString, words);
    QString error;
    const std::optional<QStringList> split = BatchWords::split(line, &error);
    QCOMPARE(split ? split->join('|') : '!' + error, words);
}

void TestCtlParts::batchInputLines_data()
{
    using Result = BatchInput::Result;
    const qsizetype most = BatchInput::MaxLineBytes;
    QTest::addColumn<QList<qsizetype>>("lengths");
    QTest::addColumn<QByteArray>("tail");
    // What next() gives, in turn: a line's length, or the result as a negative number.
    QTest::addColumn<QList<qsizetype>>("given");
    // batchInputLines() tells results from lengths by the sign, so the results used here need
    // values above zero; a 0 would read as an empty line.
    const auto result = [](Result r) { return -qsizetype(r); };
    // Lines of many reads, and lines that end in the middle of one.
    QTest::newRow("lines across reads")
        << QList<qsizetype>{1, 70000, most, 0, 5} << QByteArray()
        << QList<qsizetype>{1, 70000, most, 0, 5, result(Result::End)};
    // The limit leaves out the line feed: a line of exactly the limit passes in the row above, one
    // byte more is refused.
    QTest::newRow("one byte over the limit") << QList<qsizetype>{3, most + 1, 3} << QByteArray()
                                             << QList<qsizetype>{3, result(Result::TooLong)};
    QTest::newRow("a cut last line") << QList<qsizetype>{3} << QByteArray("set volume 4")
                                     << QList<qsizetype>{3, result(Result::CutOff)};
    QTest::newRow("nothing") << QList<qsizetype>{} << QByteArray()
                             << QList<qsizetype>{result(Result::End)};
}

// Each line comes back whole, however the reads cut the input; nothing is given beyond the
// limit or past a cut end.
void TestCtlParts::batchInputLines()
{
    QFETCH(QList<qsizetype>, lengths);
    QFETCH(QByteArray, tail);
    QFETCH(QList<qsizetype>, given);
    QTemporaryFile file;
    QVERIFY(file.open());
    QList<QByteArray> lines;
    for (qsizetype i = 0; i < lengths.size(); ++i) {
        // Successive lines get different letters, so a line mixed with bytes of its neighbour
        // fails the comparison even if its length is right.
        lines << QByteArray(lengths.at(i), char('a' + i % 26));
        QVERIFY(file.write(lines.last() + '\n') > 0);
    }
    // The reader gets the bare descriptor, so buffered bytes must be flushed and the position set
    // back to the start first. An empty tail writes 0 bytes, hence ">= 0".
    QVERIFY(file.write(tail) >= 0 && file.flush() && file.seek(0));
    // The descriptor belongs to the temporary file, which is declared earlier and so outlives the
    // reader.
    BatchInput input(file.handle());
    for (qsizetype i = 0; i < given.size(); ++i) {
        const BatchInput::Result read = input.next();
        if (given.at(i) < 0) {
            QCOMPARE(int(read), int(-given.at(i)));
            if (read == BatchInput::Result::CutOff)
                QCOMPARE(input.line().toByteArray(), tail);
            continue;
        }
        QCOMPARE(read, BatchInput::Result::Line);
        // One index serves both lists because the rows put the lines first and the closing result
        // last.
        QCOMPARE(input.line().toByteArray(), lines.at(i));
    }
}

void TestCtlParts::optionsGoFirst_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("ordered");
    QTest::newRow("options in front")
        << QStringList{"ctl", "--port", "p", "set", "volume", "1"}
        << QStringList{"ctl", "--port", "p", "--", "set", "volume", "1"};
    // Without the inserted "--" a parser could take "-1" for an option; after it, everything
    // counts as a plain word.
    QTest::newRow("negative value after the command")
        << QStringList{"ctl", "set", "fm.stereo", "-1"}
        << QStringList{"ctl", "--", "set", "fm.stereo", "-1"};
    // "-s" takes "a.ini" along because it is declared with a value, "--port=x" carries its own,
    // and "--keep-going" takes none.
    QTest::newRow("options after the command, with and without their values")
        << QStringList{"ctl", "program", "fm", "-s", "a.ini", "--port=x", "--keep-going"}
        << QStringList{"ctl", "-s", "a.ini", "--port=x", "--keep-going", "--", "program", "fm"};
    // Nothing is known of a value for "--prot", so "x" stays among the plain words while "--prot"
    // moves ahead of "--".
    QTest::newRow("a mistyped long option stays an option")
        << QStringList{"ctl", "tune", "531", "--prot", "x"}
        << QStringList{"ctl", "--prot", "--", "tune", "531", "x"};
    QTest::newRow("a short option before the command stays an option")
        << QStringList{"ctl", "-1", "ports"} << QStringList{"ctl", "-1", "--", "ports"};
    // The "--" already given is moved to the front of the words, not doubled, and the "--port"
    // behind it stays a word.
    QTest::newRow("-- ends the options")
        << QStringList{"ctl", "tune", "--", "--port"} << QStringList{"ctl", "--", "tune", "--port"};
    QTest::newRow("- is a value") << QStringList{"ctl", "stations", "import", "-"}
                                  << QStringList{"ctl", "--", "stations", "import", "-"};
}

void TestCtlParts::optionsGoFirst()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, ordered);
    // A value name as the third argument is what makes an option take a value; "keep-going" has
    // none and is a plain switch.
    const QList<QCommandLineOption> options{
        QCommandLineOption({"p", "port"}, "", "NAME"),
        QCommandLineOption({"s", "stations"}, "", "FILE"),
        QCommandLineOption("keep-going"),
    };
    QCOMPARE(ArgumentOrder::optionsFirst(arguments, options), ordered);
}

// The slips allowed depend on length: "stashons" has two letters wrong and still finds "stations",
// while "tnu" needs a swap and an added letter to become "tune" and finds nothing. A swap counts
// as one slip, so "tnue" is near enough.
void TestCtlParts::nearestCommand_data()
{
    QTest::addColumn<QString>("typed");
    // The command suggested, empty for none.
    QTest::addColumn<QString>("nearest");
    // The name of the row, what was typed, and the command suggested (empty for none).
    const char *const slips[][3] = {
        {"a letter wrong", "tuna", "tune"},
        {"two letters swapped", "tnue", "tune"},
        {"a letter missing", "progam", "program"},
        {"a letter too many", "portss", "ports"},
        {"in capitals", "BATCH", "batch"},
        {"two slips in a long name", "stashons", "stations"},
        {"two slips in a short name", "tnu", ""},
        {"a word of its own", "reset", ""},
        {"far from all", "volume", ""},
        {"empty", "", ""},
    };
    for (const auto &slip : slips)
        QTest::newRow(slip[0]) << QString::fromUtf8(slip[1]) << QString::fromUtf8(slip[2]);
}

void TestCtlParts::nearestCommand()
{
    QFETCH(QString, typed);
    QFETCH(QString, nearest);
    // No suggestion becomes a null string, which QString compares as equal to the empty one in the
    // row.
    QCOMPARE(CommandHelp::nearest(typed).value_or(QString()), nearest);
}

// The class is declared in a source file, so the moc output has to be included here, after the
// declaration it refers to.
QTEST_MAIN(TestCtlParts)
#include "test_ctlparts.moc"
