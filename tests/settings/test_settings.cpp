/*
 * Runs the station file and port file code against real files and checks texts, raw bytes and
 * error reports. The functions ending in _data fill a table, and Qt Test calls the function of the
 * same name once per row, with init() before and cleanup() after, so a row starts in a fresh
 * temporary folder. Input is laid down with putFile() and results are inspected with fileBytes(),
 * which keeps the reader out of the writer's checks where exact bytes matter. Short expected lists
 * are brought to full length by padded().
 */
#include "linefile.h"
#include "portfile.h"
#include "stationfile.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <utility>

#ifdef Q_OS_UNIX
#include "unprivileged.h"

#include <csignal>
#include <sys/resource.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Bytes this process has read from files so far, or -1 where the system does not tell.
qint64 bytesReadByProcess()
{
    // Linux counts under rchar what read calls have handed to the process, whether it came from
    // disk or from the cache, so a file just written by the test still counts in full when it is
    // read.
    QFile io(u"/proc/self/io"_s);
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar: "))
            return line.mid(7).toLongLong();
    }
    return -1;
}

} // namespace

// The station file and the port file: what is written reads back, what other files hold is
// read line by line, and a write that fails leaves the stored lists alone.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void writtenBytes_data();
    void writtenBytes();
    void missingFileWritesBackEmptyLines();
    void readContents_data();
    void readContents();
    void binaryGarbage();
    void largeFileReadIsBounded_data();
    void largeFileReadIsBounded();
    void portFile_data();
    void portFile();
    void portFileWrite_data();
    void portFileWrite();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();

private:
    QString pathOf(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Open to every user, for the rows that act on files as someone else.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ExeOwner | QFile::ExeGroup |
                                                     QFile::ExeOther));
}

void TestSettings::cleanup()
{
    // A test that took write rights from a folder must not stop the folder's removal.
    QFile::setPermissions(pathOf(u"old"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_dir.reset();
}

void TestSettings::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Texts that read back as they stand.
    const std::pair<const char *, QString> kept[] = {
        {"empty", u""_s},
        {"comma", u"WDR 2, Ruhr"_s},
        {"commas only", u",,"_s},
        {"leading blank", u"  98.5"_s},
        {"blanks only", u"   "_s},
        {"quote at start", u"\"Rock\" FM"_s},
        {"quote inside", u"Radio \"Eins\""_s},
        {"lone quote", u"\""_s},
        {"tab", u"\tA"_s},
        {"code page above 127", u"Süd é €"_s},
    };
    for (const auto &[row, text] : kept)
        QTest::newRow(row) << text << text;
    // One question mark stands in for each character without a Windows-1252 code: five letters
    // give five, the blank stays, and the Omega gives one.
    QTest::newRow("outside the code page") << u"Радио Ω"_s << u"????? ?"_s;
    // The radio sign takes two UTF-16 units in a QString but must give one question mark, not two.
    QTest::newRow("outside the basic plane") << u"FM 📻"_s << u"FM ?"_s;
    // CR and LF are replaced singly, so CR LF gives two marks. Written raw, they would split the
    // text and move the entries after it down by a line or more.
    QTest::newRow("line ends inside") << u"a\r\nb\rc\nd"_s << u"a??b?c?d"_s;
}

void TestSettings::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString path = pathOf(StationFile::FileName);
    QVERIFY(putFile(path, numberedLines(100))); // an older, longer file is replaced whole

    // A text right behind the tested one and another at index 79, the last line, show that
    // neighbours keep their places across the empty lines between.
    QStringList texts = padded({text, u"after"_s});
    texts[79] = u"last"_s;
    QString error;
    QVERIFY2(StationFile::write(path, texts, &error), qPrintable(error));

    texts[0] = expected;
    QCOMPARE(StationFile::read(path), texts);
}

void TestSettings::writtenBytes_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QByteArray>("expected");

    // Six texts and 74 empty lines make up the 80 lines of the file. The literals are broken after
    // \xFC and \x80 because a hex escape swallows the hex digits that follow it, here the d and
    // the 1.
    QTest::newRow("Windows-1252 bytes, CR LF")
        << QStringList{u"87.5"_s, u"Süd é"_s, u"€1"_s, u"Ω"_s, u""_s, u"x"_s}
        << "87.5\r\nS\xFC"
           "d \xE9\r\n\x80"
           "1\r\n?\r\n\r\nx\r\n"_ba +
               QByteArray("\r\n").repeated(74);
    QTest::newRow("texts after the 80th ignored") << numberedTexts(81) << numberedLines(80);
}

void TestSettings::writtenBytes()
{
    QFETCH(QStringList, texts);
    QFETCH(QByteArray, expected);
    const QString path = pathOf(StationFile::FileName);

    QString error;
    QVERIFY2(StationFile::write(path, texts, &error), qPrintable(error));
    QCOMPARE(fileBytes(path), expected);
}

// A missing file reads as 80 empty texts, not as a failure, and those can go straight back to
// write(). 80 lines of CR LF alone make 160 bytes.
void TestSettings::missingFileWritesBackEmptyLines()
{
    const QString path = pathOf(StationFile::FileName);
    const QStringList texts = StationFile::read(path);
    QCOMPARE(texts, padded({}));

    QString error;
    QVERIFY2(StationFile::write(path, texts, &error), qPrintable(error));
    const QByteArray written = fileBytes(path);
    QCOMPARE(written.size(), 160);
    QCOMPARE(written, QByteArray("\r\n").repeated(80));
}

// The lists leave out trailing empty lines, since readContents() pads them. The exists column
// tells a missing file from an empty one, as contents is empty for both.
void TestSettings::readContents_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("expected");

    const QString longX(LineFile::MaxLineBytes, u'x');
    QTest::newRow("no file") << false << QByteArray() << QStringList();
    QTest::newRow("empty file") << true << QByteArray() << QStringList();
    QTest::newRow("40 lines, rest empty") << true << numberedLines(40) << numberedTexts(40);
    QTest::newRow("81 lines, first 80") << true << numberedLines(81) << numberedTexts(80);
    QTest::newRow("LF only") << true << "a\nb\n\nc\n"_ba << QStringList{"a", "b", "", "c"};
    QTest::newRow("lone CR") << true << "a\rb\r\rc\r"_ba << QStringList{"a", "b", "", "c"};
    QTest::newRow("mixed, last line without end")
        << true << "a\r\nb\nc\rd"_ba << QStringList{"a", "b", "c", "d"};
    // Only CR directly followed by LF is a single line end. In the other order LF ends "a" and CR
    // ends an empty line.
    QTest::newRow("LF CR is two line ends") << true << "a\n\rb"_ba << QStringList{"a", "", "b"};
    QTest::newRow("CR CR LF is two line ends")
        << true << "a\r\r\nb"_ba << QStringList{"a", "", "b"};
    QTest::newRow("empty lines keep their place")
        << true << "\r\n\r\nx\r\n"_ba << QStringList{"", "", "x"};
    QTest::newRow("Windows-1252 bytes")
        << true << "\xE4\x80\x9F\xFF\r\n"_ba << QStringList{u"ä€Ÿÿ"_s};
    QTest::newRow("NUL bytes kept")
        << true << "a\0b\r\n\0\r\n"_ba << QStringList{u"a\0b"_s, QString(QChar(0))};
    // The CR is the last byte of the first chunk and the LF the first byte of the next. A reader
    // that forgets the CR in between would put an empty line before "next". Expecting longX also
    // needs ChunkBytes - 1 to be no less than MaxLineBytes.
    QTest::newRow("CR LF across a chunk end")
        << true << QByteArray(LineFile::ChunkBytes - 1, 'x') + "\r\nnext"
        << QStringList{longX, u"next"_s};
    QTest::newRow("over-long line cut")
        << true << QByteArray(LineFile::MaxLineBytes + 10, 'x') + "\r\nnext"
        << QStringList{longX, u"next"_s};
    QTest::newRow("3 MB line, the 79 lines after it kept")
        << true << QByteArray(3'000'000, 'x') + "\r\n" + numberedLines(79)
        << QStringList{longX} + numberedTexts(79);
    QTest::newRow("UTF-8 byte-order mark: UTF-8 lines")
        << true
        << "\xEF\xBB\xBF"
           "98500\r\nS\xC3\xBC"
           "d Welle \xE2\x82\xAC\r\n\xCE\xA9\r\n"_ba
        << QStringList{u"98500"_s, u"Süd Welle €"_s, u"Ω"_s};
    // The choice falls line by line: a lone \xFC is not valid UTF-8, so that whole line is read as
    // Windows-1252, where \xC3\xA9 gives two characters, while the line after it is UTF-8 again.
    QTest::newRow("byte-order mark, a line not UTF-8 stays in the code page")
        << true
        << "\xEF\xBB\xBF"
           "98500\r\nS\xFC"
           "d \xC3\xA9\r\nS\xC3\xBC"
           "d\r\n"_ba
        << QStringList{u"98500"_s, u"Süd Ã©"_s, u"Süd"_s};
    QTest::newRow("byte-order mark, U+FEFF at a later line's start kept")
        << true
        << "\xEF\xBB\xBF"
           "a\r\n\xEF\xBB\xBF"
           "b\r\n"_ba
        << QStringList{u"a"_s, u"\uFEFFb"_s};
    QTest::newRow("byte-order mark alone") << true << "\xEF\xBB\xBF"_ba << QStringList();
    QTest::newRow("start of a byte-order mark is code page text")
        << true << "\xEF\xBB\r\n"_ba << QStringList{u"ï»"_s};
    QTest::newRow("byte-order mark after the start is code page text")
        << true
        << "a\r\n\xEF\xBB\xBF"
           "b\r\n"_ba
        << QStringList{u"a"_s, u"ï»¿b"_s};
}

void TestSettings::readContents()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, expected);
    const QString path = pathOf(StationFile::FileName);
    if (exists)
        QVERIFY(putFile(path, contents));

    QCOMPARE(StationFile::read(path), padded(expected));
}

void TestSettings::binaryGarbage()
{
    QRandomGenerator generator(20240611);
    QByteArray garbage(256 * 1024, Qt::Uninitialized);
    for (char &byte : garbage)
        byte = char(generator.bounded(256));
    const QString path = pathOf(StationFile::FileName);
    QVERIFY(putFile(path, garbage));

    // About one byte in 128 is a CR or LF, which makes some 2000 line ends in 256 KiB, so the 80
    // lines fill up long before the file ends.
    const QStringList texts = StationFile::read(path);
    QCOMPARE(texts.size(), StationFile::LineCount);
    for (const QString &text : texts)
        QVERIFY(!text.contains(u'\r') && !text.contains(u'\n'));

    // What was read is written back byte for byte: nothing shifts at the next start.
    QString error;
    QVERIFY2(StationFile::write(path, texts, &error), qPrintable(error));
    QCOMPARE(StationFile::read(path), texts);
}

void TestSettings::largeFileReadIsBounded_data()
{
    QTest::addColumn<QByteArray>("head");
    // How many NUL bytes without a line end follow the head.
    QTest::addColumn<qint64>("nulBytes");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<qint64>("mostBytesRead");

    const qint64 huge = 256 * 1024 * 1024;
    const QString nulLine(LineFile::MaxLineBytes, QChar(0));
    // The 80th line end lies within the first chunk, so no second chunk may be read.
    QTest::newRow("80 lines, then a huge tail")
        << numberedLines(80) << huge << QByteArray() << numberedTexts(80) << LineFile::ChunkBytes;
    // No line end ever comes, so the read limit has to stop the search; one chunk may go beyond
    // it.
    QTest::newRow("one huge line") << QByteArray() << huge << QByteArray() << QStringList{nulLine}
                                   << LineFile::MaxReadBytes + LineFile::ChunkBytes;
    // Here the long line must be read through to its end, or the 79 lines behind it would be lost.
    // That needs a MaxReadBytes above the 100 MB.
    QTest::newRow("100 MB line, then 79 lines")
        << QByteArray() << qint64(100'000'000) << "\r\n" + numberedLines(79)
        << QStringList{nulLine} + numberedTexts(79) << qint64(100'000'000) + LineFile::ChunkBytes;
}

void TestSettings::largeFileReadIsBounded()
{
    QFETCH(QByteArray, head);
    QFETCH(qint64, nulBytes);
    QFETCH(QByteArray, tail);
    QFETCH(QStringList, expected);
    QFETCH(qint64, mostBytesRead);
    const QString path = pathOf(StationFile::FileName);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(head), head.size());
        // Growing the file fills the gap with zero bytes without a 256 MB write.
        QVERIFY(file.resize(head.size() + nulBytes));
        // resize() leaves the position behind the head; without this seek the tail would overwrite
        // the first zero bytes instead of following the last.
        QVERIFY(file.seek(file.size()));
        QCOMPARE(file.write(tail), tail.size());
    }

    // The count is taken before the read of /proc/self/io itself is added, so that small read
    // falls into the difference below.
    const qint64 before = bytesReadByProcess();
    QCOMPARE(StationFile::read(path), padded(expected));
    const qint64 after = bytesReadByProcess();
    if (before < 0 || after < 0)
        QSKIP("the system does not tell how many bytes a process has read");
    QCOMPARE_LE(after - before, mostBytesRead + 4096); // slack for reading /proc/self/io
}

// The found column tells an empty name from no name: a file whose first line is empty yields an
// empty string, while a file without a line, or no file, yields no value.
void TestSettings::portFile_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("name");

    QTest::newRow("no file") << false << QByteArray() << false << QString();
    QTest::newRow("empty file keeps the default") << true << QByteArray() << false << QString();
    QTest::newRow("empty first line") << true << "\r\nCOM2:\r\n"_ba << true << u""_s;
    QTest::newRow("COM1: with CR LF") << true << "COM1:\r\n"_ba << true << u"COM1:"_s;
    QTest::newRow("only the first line") << true << "COM3:\nCOM4:\n"_ba << true << u"COM3:"_s;
    QTest::newRow("comma kept") << true << "COM5:,x\r\n"_ba << true << u"COM5:,x"_s;
    QTest::newRow("blanks kept, no line end") << true << " ttyUSB0 "_ba << true << u" ttyUSB0 "_s;
    QTest::newRow("byte-order mark alone keeps the default")
        << true << "\xEF\xBB\xBF"_ba << false << QString();
}

void TestSettings::portFile()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, contents);
    QFETCH(bool, found);
    QFETCH(QString, name);
    const QString path = pathOf(PortFile::FileName);
    if (exists)
        QVERIFY(putFile(path, contents));

    const std::optional<QString> read = PortFile::read(path);
    QCOMPARE(read.has_value(), found);
    if (found)
        QCOMPARE(*read, name);
}

void TestSettings::portFileWrite_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("COM7:") << u"COM7:"_s << "COM7:\r\n"_ba;
    QTest::newRow("empty name") << u""_s << "\r\n"_ba;
    QTest::newRow("path with a comma") << u"/dev/ttyS0:,é"_s << "/dev/ttyS0:,\xE9\r\n"_ba;
}

void TestSettings::portFileWrite()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    const QString path = pathOf(PortFile::FileName);
    QVERIFY(putFile(path, "COM2:\r\nold second line\r\n"));

    QString error;
    QVERIFY2(PortFile::write(path, name, &error), qPrintable(error));
    QCOMPARE(fileBytes(path), expected);
    QCOMPARE(PortFile::read(path), std::optional<QString>(name));
}

// Ten rows, five failures for each of the two files. failedWriteKeepsOldFile() branches on the
// same words, so a renamed failure that no longer matches would run as a plain write without its
// setup.
void TestSettings::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<bool>("station");
    QTest::addColumn<QString>("failure");

    for (const bool station : {true, false}) {
        const char *file = station ? "station file" : "port file";
        for (const char *failure :
             {"name taken by a folder", "read-only folder and file", "disk full",
              "file-size limit, SIGXFSZ at its default", "folder missing"})
            QTest::addRow("%s, %s", file, failure) << station << QString::fromLatin1(failure);
    }
}

void TestSettings::failedWriteKeepsOldFile()
{
    QFETCH(bool, station);
    QFETCH(QString, failure);
    const QString folder = pathOf(u"old"_s);
    QVERIFY(QDir().mkpath(folder));
    const QString name = station ? StationFile::FileName : PortFile::FileName;
    // The folder gone is never created, so the write has no place to go while the old file sits
    // one level up.
    const QString path = folder + (failure == "folder missing" ? u"/gone/"_s : u"/"_s) + name;
    const QByteArray oldBytes = station ? QByteArray("old\r\n").repeated(80) : "COM2:\r\n"_ba;
    // With a folder in the file's place, what must survive is the folder and its content.
    const QString oldFile =
        failure == "name taken by a folder" ? path + u"/inside"_s : folder + u'/' + name;
    if (failure == "name taken by a folder")
        QVERIFY(QDir().mkpath(path));
    QVERIFY(putFile(oldFile, oldBytes));

    QString error;
    const auto write = [&] {
        return station ? StationFile::write(path, padded({u"new"_s}), &error)
                       : PortFile::write(path, u"COM9:"_s, &error);
    };
    bool written = false;
    if (failure == "read-only folder and file") {
        // A folder that takes no new file holding a file that may be written is written in
        // place; with the file read-only too, nothing may be written.
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        // The execute bits stay, so the folder can be entered and its file looked up while new
        // entries are refused.
        QVERIFY(QFile::setPermissions(folder, readOnly | QFile::ExeOwner | QFile::ExeGroup |
                                                  QFile::ExeOther));
        QVERIFY(QFile::setPermissions(oldFile, readOnly));
#ifdef Q_OS_UNIX
        const Unprivileged unprivileged;
        QVERIFY(unprivileged.modesBite());
#endif
        // File modes do not hold back a privileged user. If the probe can be created, the row
        // would prove nothing.
        QFile probe(folder + u"/probe"_s);
        if (probe.open(QIODevice::WriteOnly))
            QSKIP("running with rights that write into read-only folders");
        written = write();
    } else if (failure == "disk full" || failure.startsWith(u"file-size limit")) {
#ifdef Q_OS_UNIX
        // The largest file this process may write stands in for a disk that fills up. Going
        // beyond it sends SIGXFSZ, which ends the process unless it is ignored: the first row
        // ignores it, the second leaves it at its default, as the program has it.
        const bool ignoreSignal = failure == "disk full";
        rlimit limit;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
        // Only the soft limit drops, to 4 bytes, so it can be raised again without privileges. The
        // shorter of the two contents, "COM9:" with CR LF, has 7 bytes and must still run into it.
        const rlimit small{4, limit.rlim_max};
        const auto oldHandler = std::signal(SIGXFSZ, ignoreSignal ? SIG_IGN : SIG_DFL);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept, not checked here: a check that returned early would leave the limit
        // and the signal handler in force for later rows.
        written = write();
        setrlimit(RLIMIT_FSIZE, &limit);
        // signal() returns the handler it replaces, so one call restores the old one and tells
        // what the write left behind.
        const auto handlerAfter = std::signal(SIGXFSZ, oldHandler);
        QVERIFY(handlerAfter == (ignoreSignal ? SIG_IGN : SIG_DFL)); // the save put it back
#else
        QSKIP("no file size limit to stand in for a full disk");
#endif
    } else {
        written = write();
    }

    QVERIFY(!written);
    // The reason goes into a message box: it must say something.
    QVERIFY2(!error.isEmpty() && error != u"Unknown error"_s, qPrintable(error));
    QCOMPARE(fileBytes(oldFile), oldBytes);
    // With the folder missing, this also shows that the write did not create it.
    QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{name}); // no half-written file left behind
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
