// Feeds bytes to the station-file and port-file readers as files on disk, and writes
// station files from texts made of the same bytes to read them back.
#include "codepage.h"
#include "linefile.h"
#include "portfile.h"
#include "propertycheck.h"
#include "stationfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>

namespace {

// Scratch space for the files; on tmpfs when there is one, since the writer syncs every file
// to disk and a real disk would make each run wait for it.
const QString &scratchDir()
{
    static const QString shared = QStringLiteral("/dev/shm");
    static const QTemporaryDir dir(
        (QFileInfo(shared).isDir() && QFileInfo(shared).isWritable() ? shared : QDir::tempPath()) +
        QStringLiteral("/trelmo-fuzz-XXXXXX"));
    static const QString path = dir.path();
    return path;
}

QString fileHolding(const QByteArray &bytes)
{
    const QString path = scratchDir() + QStringLiteral("/input.ini");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        PropertyCheck::fail("scratch file written", path, file.errorString());
    return path;
}

const QByteArray ByteOrderMark("\xEF\xBB\xBF");

// The lines of a file as linefile.h describes them, read byte by byte: CR LF, a lone LF or a
// lone CR ends a line, a line keeps its first MaxLineBytes bytes, only the first MaxReadBytes
// bytes of the file are read, after a UTF-8 byte-order mark at the start every line that is
// valid UTF-8 (it comes back whole from UTF-16) is UTF-8, a U+FEFF at a line's start
// included, and a last line without a line end counts unless it is empty. Left out of the
// coverage that steers libFuzzer, which is the reader's to give.
__attribute__((no_sanitize("coverage"))) QStringList slowLines(const QByteArray &file, int maxLines)
{
    QByteArray read = file.left(LineFile::MaxReadBytes);
    const bool utf8 = read.startsWith(ByteOrderMark);
    if (utf8)
        read.remove(0, ByteOrderMark.size());
    // Behind a letter, so that fromUtf8() keeps a U+FEFF at the line's start as a character.
    const auto text = [utf8](const QByteArray &line) {
        const QString asUtf8 = QString::fromUtf8('a' + line);
        return utf8 && asUtf8.toUtf8() == 'a' + line ? asUtf8.mid(1) : CodePage::toUnicode(line);
    };
    QStringList lines;
    QByteArray line;
    for (qsizetype i = 0; i < read.size() && lines.size() < maxLines; ++i) {
        const char c = read.at(i);
        if (c == '\r' || c == '\n') {
            lines.append(text(line));
            line.clear();
            if (c == '\r' && i + 1 < read.size() && read.at(i + 1) == '\n')
                ++i;
        } else if (line.size() < LineFile::MaxLineBytes) {
            line.append(c);
        }
    }
    if (!line.isEmpty() && lines.size() < maxLines)
        lines.append(text(line));
    return lines;
}

// A text for a report: its length and how it begins.
QString brief(const QString &text)
{
    return QStringLiteral("%1 characters [%2]")
        .arg(text.size())
        .arg(QString::fromLatin1(PropertyCheck::codeUnits(text.left(40))));
}

QString firstDifference(const QStringList &got, const QStringList &expected)
{
    for (int i = 0; i < qMax(got.size(), expected.size()); ++i) {
        const QString a = got.value(i, QStringLiteral("<none>"));
        const QString b = expected.value(i, QStringLiteral("<none>"));
        if (a != b)
            return QStringLiteral("line %1: read %2, expected %3")
                .arg(i + 1)
                .arg(brief(a), brief(b));
    }
    return QStringLiteral("%1 texts, expected %2").arg(got.size()).arg(expected.size());
}

void checkReaders(const QByteArray &bytes)
{
    const QString path = fileHolding(bytes);
    const QString shown = CodePage::toUnicode(bytes.left(200));

    const QStringList texts = StationFile::read(path);
    if (texts.size() != StationFile::LineCount)
        PropertyCheck::fail("the station file fills exactly 80 boxes", shown,
                            QStringLiteral("%1 texts").arg(texts.size()));
    QStringList expected = slowLines(bytes, StationFile::LineCount);
    expected.resize(StationFile::LineCount);
    if (texts != expected)
        PropertyCheck::fail("the station file reads line by line", shown,
                            firstDifference(texts, expected));

    // Read with a snapshot, the file gives the same texts, and the snapshot is the one a look
    // at the file now gives, and the one of its bytes.
    FileSnapshot snapshot;
    const QStringList withSnapshot = StationFile::read(path, &snapshot);
    if (withSnapshot != texts)
        PropertyCheck::fail("the station file reads the same with a snapshot", shown,
                            firstDifference(withSnapshot, texts));
    if (snapshot != FileSnapshot::of(path) || snapshot != FileSnapshot::ofBytes(bytes))
        PropertyCheck::fail("a snapshot stands for the file's bytes", shown,
                            QStringLiteral("%1 bytes").arg(bytes.size()));

    const std::optional<QString> port = PortFile::read(path);
    if (port && (port->contains(u'\r') || port->contains(u'\n')))
        PropertyCheck::fail("the port file gives one line", shown, *port);
    // No line at all (an empty file, or a byte-order mark alone) keeps the default.
    const QStringList firstLine = slowLines(bytes, 1);
    const std::optional<QString> expectedPort =
        firstLine.isEmpty() ? std::nullopt : std::optional<QString>(firstLine.first());
    if (port != expectedPort)
        PropertyCheck::fail(
            "the port file gives its first line", shown,
            firstDifference(port ? QStringList{*port} : QStringList(),
                            expectedPort ? QStringList{*expectedPort} : QStringList()));
}

// The same bytes with a long run of one byte put in, so that short inputs also reach lines
// beyond MaxLineBytes, the end of the first 64 KiB read chunk and the port file's read
// limit. Two bytes give the length of the run, one the byte, one where it goes.
QByteArray stretched(const QByteArray &bytes)
{
    const auto at = [&](int i) { return uchar(bytes.at(i)); };
    const QByteArray rest = bytes.mid(4);
    const qsizetype length = at(0) << 8 | at(1);
    const qsizetype where = rest.size() * at(3) / 255;
    return rest.left(where) + QByteArray(length, bytes.at(2)) + rest.mid(where);
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        PropertyCheck::fail("a written file can be opened", path, file.errorString());
    return file.readAll();
}

// Texts of the code page: the bytes after the first, split at every occurrence of the first,
// at most MaxLineBytes characters each as in a slot box. The writer turns CR and LF into '?'
// and puts every other character down as the byte it was read from.
void checkRoundTrip(const QByteArray &bytes)
{
    const QList<QByteArray> parts = bytes.mid(1).split(bytes.at(0));
    QStringList texts;
    QByteArray expectedFile;
    for (const QByteArray &part : parts)
        texts.append(CodePage::toUnicode(part.left(LineFile::MaxLineBytes)));
    for (int i = 0; i < StationFile::LineCount; ++i) {
        QByteArray line = parts.value(i).left(LineFile::MaxLineBytes);
        expectedFile += line.replace('\r', '?').replace('\n', '?') + "\r\n";
    }

    const QString path = scratchDir() + QLatin1Char('/') + QLatin1String(StationFile::FileName);
    QString error;
    if (!StationFile::write(path, texts, &error))
        PropertyCheck::fail("the station file is written", path, error);
    if (contentsOf(path) != expectedFile)
        PropertyCheck::fail("the station file holds the texts' bytes, one line each",
                            CodePage::toUnicode(bytes.left(200)),
                            QStringLiteral("file of %1 bytes, expected %2")
                                .arg(contentsOf(path).size())
                                .arg(expectedFile.size()));
    if (FileSnapshot::of(path) != StationFile::snapshotOf(texts))
        PropertyCheck::fail("a written station file is what it was to be",
                            CodePage::toUnicode(bytes.left(200)),
                            QStringLiteral("file of %1 bytes").arg(contentsOf(path).size()));
    QStringList expected = texts.mid(0, StationFile::LineCount);
    expected.resize(StationFile::LineCount);
    for (QString &text : expected)
        text.replace(u'\r', u'?').replace(u'\n', u'?');
    // A first text that begins with the code page's "ï»¿" makes a file that begins with a
    // byte-order mark, and that reads as UTF-8 where it can.
    if (expectedFile.startsWith(ByteOrderMark)) {
        expected = slowLines(expectedFile, StationFile::LineCount);
        expected.resize(StationFile::LineCount);
    }
    const QStringList readBack = StationFile::read(path);
    if (readBack != expected)
        PropertyCheck::fail("the station file reads back what was written",
                            CodePage::toUnicode(bytes.left(200)),
                            firstDifference(readBack, expected));

    const QString portPath = scratchDir() + QLatin1Char('/') + QLatin1String(PortFile::FileName);
    if (!PortFile::write(portPath, texts.first(), &error))
        PropertyCheck::fail("the port file is written", portPath, error);
    if (PortFile::read(portPath) != expected.first())
        PropertyCheck::fail("the port file reads back what was written", texts.first(),
                            PortFile::read(portPath).value_or(QStringLiteral("<nothing>")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkReaders(bytes);
    if (bytes.size() >= 4)
        checkReaders(stretched(bytes));
    if (!bytes.isEmpty())
        checkRoundTrip(bytes);
    return 0;
}
