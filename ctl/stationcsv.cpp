#include "stationcsv.h"

#include "band.h"
#include "codepage.h"
#include "csvencoding.h"
#include "csvrecords.h"
#include "linefile.h"
#include "stationfile.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace StationCsv {

namespace {

// The order must agree with the enum below: readHeader stores a column's place under its index
// here, and Reader looks it up by the enum's value.
const std::array<const char *, 4> Columns = {"band", "slot", "frequency", "name"};
enum Column { BandColumn, SlotColumnNumber, FrequencyColumn, NameColumn };

// Whether a spreadsheet would not keep the text as it stands: it takes one that begins with
// '=', '+', '-' or '@' for a formula, and the apostrophe in front of one that begins with '\''
// for the mark of a text, which it drops.
bool needsGuard(QStringView text)
{
    return !text.isEmpty() && QStringView(u"=+-@'").contains(text.front());
}

QString guarded(const QString &text, Formulas formulas)
{
    return formulas == Formulas::Guarded && needsGuard(text) ? QLatin1Char('\'') + text : text;
}

// Takes off the apostrophe that guarded() put in front; any other text stays as it is, so
// that "'Tis", which a spreadsheet gives back for the exported "''Tis", keeps its apostrophe.
QString unguarded(const QString &text)
{
    return text.startsWith(QLatin1Char('\'')) && needsGuard(QStringView(text).mid(1)) ? text.mid(1)
                                                                                      : text;
}

// The first line of a CSV saved by a spreadsheet for a locale of its own: "sep=;" names the
// separator of the lines after it.
std::optional<char> separatorLine(const QByteArray &text)
{
    qsizetype end = 0;
    while (end < text.size() && text.at(end) != '\r' && text.at(end) != '\n')
        ++end;
    if (end == 5 && text.first(4).toLower() == "sep=")
        return text.at(4);
    return std::nullopt;
}

QString describe(QStringView character)
{
    // toUcs4 joins a surrogate pair into one code, so a character beyond U+FFFF shows its real
    // number. Shorter numbers are padded to four digits: "ł" gives U+0142.
    const char32_t code = character.toUcs4().value(0);
    return QStringLiteral("\"%1\" (U+%2)")
        .arg(character.toString(), QString::number(code, 16).toUpper().rightJustified(4, '0'));
}

// The first character (a surrogate pair counts as one) that the code page has no byte for.
std::optional<QString> firstUnmappable(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? 2
                : 1;
        const QString character = text.mid(i, length);
        // The test is the way there and back: a character without a byte returns as something
        // else. A question mark that really stands in the text returns as itself and is not
        // reported.
        if (CodePage::toUnicode(CodePage::fromUnicode(character)) != character)
            return describe(character);
        // Steps over the second half of a surrogate pair; the loop's own increment does the rest.
        i += length - 1;
    }
    return std::nullopt;
}

// Why a CSV is refused into *error; false, for the routine to return.
bool refuse(QString *error, const QString &reason)
{
    *error = reason;
    return false;
}

// Reads the header into the place of each column; false when one of the four is missing or
// named twice. Columns of other names (notes) are passed over, each named in a note.
bool readHeader(const CsvRecords::Record &header, std::array<int, 4> &place, QStringList &notes,
                QString *error)
{
    // -1 means not found yet; the checks for a repeated and for a missing column both rest on it.
    place.fill(-1);
    QStringList others;
    for (qsizetype i = 0; i < header.fields.size(); ++i) {
        // Only the case is evened out, so "Band" is found.
        const QByteArray name = header.fields.at(i).toLower();
        const auto known = std::find_if(Columns.begin(), Columns.end(),
                                        [&](const char *column) { return name == column; });
        if (known == Columns.end()) {
            // Collected rather than refused at once, because whether an unknown column is harmless
            // depends on the four known ones all being there. Columns without a name are counted
            // from 1, as the user sees them.
            others << (name.isEmpty()
                           ? QStringLiteral("column %1 (no name)").arg(i + 1)
                           : QStringLiteral("\"%1\"").arg(QString::fromUtf8(header.fields.at(i))));
            continue;
        }
        // A reference into place, so the assignment at the loop's end records the column.
        int &slotOfColumn = place[std::size_t(known - Columns.begin())];
        if (slotOfColumn >= 0)
            return refuse(error, QStringLiteral("the header names the column \"%1\" twice")
                                     .arg(QString::fromLatin1(*known)));
        slotOfColumn = int(i);
    }
    if (std::find(place.begin(), place.end(), -1) != place.end()) {
        // With a column missing, an unknown name is the likelier cause and is told first:
        // "band,slot,freq,name" is refused for the column "freq".
        if (!others.isEmpty())
            return refuse(error, QStringLiteral("the header names the column %1; the columns are "
                                                "band, slot, frequency and name")
                                     .arg(others.front()));
        return refuse(error, QStringLiteral("the header must be band,slot,frequency,name"));
    }
    if (!others.isEmpty())
        notes << QStringLiteral("the header's %1 %2 not imported")
                     .arg(others.join(QLatin1String(", ")),
                          others.size() == 1 ? QLatin1String("is") : QLatin1String("are"));
    return true;
}

bool isEmptyRow(const CsvRecords::Record &record)
{
    return std::all_of(record.fields.begin(), record.fields.end(),
                       [](const QByteArray &field) { return field.isEmpty(); });
}

struct Reader
{
    std::array<int, 4> place{};
    qsizetype headerSize = 0;
    bool replaceUnmappable = false;
    // The first line whose fields go beyond the header's, and how many such lines there are.
    int firstLongLine = 0;
    int longLines = 0;
    // Starts as a copy of the caller's texts at the station file's full length, so that take() can
    // assign by line number.
    Imported result;
    // Where each slot was named: (band, index) to the line.
    QHash<int, int> seen;

    // The text of a column, as the station file holds it.
    bool text(const CsvRecords::Record &record, Column column, const char *what, QString &value,
              QString *error)
    {
        const QString decoded =
            unguarded(QString::fromUtf8(record.fields.value(place[std::size_t(column)])));
        if (decoded.contains(QLatin1Char('\n')) || decoded.contains(QLatin1Char('\r')))
            return refuse(error,
                          QStringLiteral("the %1 holds a line break, and the station file keeps "
                                         "each text on one line")
                              .arg(QLatin1String(what)));
        if (const std::optional<QString> bad = firstUnmappable(decoded)) {
            if (!replaceUnmappable)
                return refuse(
                    error, QStringLiteral("the %1 holds %2, which the station file (Windows-1252) "
                                          "cannot hold; --replace-unmappable writes such "
                                          "characters as ?")
                               .arg(QLatin1String(what), *bad));
        }
        const QByteArray bytes = CodePage::fromUnicode(decoded);
        if (bytes.size() > LineFile::MaxLineBytes)
            return refuse(error,
                          QStringLiteral("the %1 is longer than the %2 characters a line of the "
                                         "station file keeps")
                              .arg(QLatin1String(what))
                              .arg(LineFile::MaxLineBytes));
        value = CodePage::toUnicode(bytes);
        result.replaced += int(std::count(bytes.begin(), bytes.end(), '?') -
                               std::count(decoded.begin(), decoded.end(), QLatin1Char('?')));
        return true;
    }

    // The slot a record names, put into the station texts.
    bool take(const CsvRecords::Record &record, QString *error)
    {
        // A spreadsheet may leave out the empty cells at the end of a row; the fields a row
        // lacks are empty.
        if (record.fields.size() > headerSize &&
            !std::all_of(record.fields.begin() + headerSize, record.fields.end(),
                         [](const QByteArray &field) { return field.isEmpty(); })) {
            if (longLines++ == 0)
                firstLongLine = record.line;
        }
        const std::optional<Band> named =
            bandNamed(record.fields.value(place[BandColumn]).toUpper().toStdString());
        if (!named)
            return refuse(error,
                          QStringLiteral("the band \"%1\" is neither FM nor AM")
                              .arg(QString::fromUtf8(record.fields.value(place[BandColumn]))));
        const Band band = *named;
        const QByteArray slotField = record.fields.value(place[SlotColumnNumber]);
        const bool digits = !slotField.isEmpty() && slotField.size() <= 2 &&
                            std::all_of(slotField.begin(), slotField.end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
        const int slot = digits ? slotField.toInt() : 0;
        if (slot < 1 || slot > SlotCount)
            return refuse(error,
                          QStringLiteral("the slot \"%1\" is not a number from 1 to %2")
                              .arg(QString::fromUtf8(slotField), QString::number(SlotCount)));
        const int key = StationFile::lineOf(band, SlotColumn::Frequency, slot - 1);
        if (seen.contains(key))
            return refuse(error,
                          QStringLiteral("%1 slot %2 is named a second time (first on line %3)")
                              .arg(QLatin1String(bandName(band)))
                              .arg(slot)
                              .arg(seen.value(key)));
        QString frequency;
        QString name;
        if (!text(record, FrequencyColumn, "frequency", frequency, error) ||
            !text(record, NameColumn, "name", name, error))
            return false;
        seen.insert(key, record.line);
        result.stationTexts[StationFile::lineOf(band, SlotColumn::Frequency, slot - 1)] = frequency;
        result.stationTexts[StationFile::lineOf(band, SlotColumn::Name, slot - 1)] = name;
        return true;
    }
};

} // namespace

// Empty slots get a row too, so that importing the file again also clears the slots that were
// empty. A list that is too short counts as empty texts from its end on. The bytes are UTF-8
// without a byte-order mark.
QByteArray fromStationTexts(const QStringList &stationTexts, Formulas formulas)
{
    QByteArray csv = CsvRecords::record({"band", "slot", "frequency", "name"});
    for (const Band band : Bands) {
        for (int index = 0; index < SlotCount; ++index) {
            csv += CsvRecords::record(
                {bandName(band), QByteArray::number(index + 1),
                 guarded(
                     stationTexts.value(StationFile::lineOf(band, SlotColumn::Frequency, index)),
                     formulas)
                     .toUtf8(),
                 guarded(stationTexts.value(StationFile::lineOf(band, SlotColumn::Name, index)),
                         formulas)
                     .toUtf8()});
        }
    }
    return csv;
}

std::optional<Imported> intoStationTexts(const QByteArray &csv, const QStringList &stationTexts,
                                         bool replaceUnmappable, QStringList *notes, QString *error)
{
    Reader reader;
    reader.replaceUnmappable = replaceUnmappable;
    reader.result.stationTexts = stationTexts.mid(0, StationFile::LineCount);
    reader.result.stationTexts.resize(StationFile::LineCount);
    const auto refused = [&](int line, const QString &reason) {
        *error = QStringLiteral("line %1: %2").arg(line).arg(reason);
        return std::nullopt;
    };

    const std::optional<QByteArray> text = CsvEncoding::toUtf8(csv, notes, error);
    if (!text)
        return std::nullopt;
    const std::optional<char> named = separatorLine(*text);
    std::optional<QList<CsvRecords::Record>> records =
        CsvRecords::parse(*text, named.value_or(CsvRecords::separatorOf(*text)), error);
    if (!records)
        return std::nullopt;
    if (named)
        records->removeFirst();
    if (records->isEmpty())
        return refused(named ? 2 : 1,
                       QStringLiteral("the header band,slot,frequency,name is missing"));
    const CsvRecords::Record &header = records->front();
    QString reason;
    if (!readHeader(header, reader.place, *notes, &reason))
        return refused(header.line, reason);
    reader.headerSize = header.fields.size();
    for (qsizetype i = 1; i < records->size(); ++i) {
        // A spreadsheet writes a row it holds no text in as separators alone.
        if (isEmptyRow(records->at(i)))
            continue;
        if (!reader.take(records->at(i), &reason))
            return refused(records->at(i).line, reason);
    }
    if (reader.longLines > 0)
        *notes << QStringLiteral("%1 %2 more fields than the header (the first on line %3); "
                                 "those fields were not imported")
                      .arg(reader.longLines)
                      .arg(reader.longLines == 1 ? QLatin1String("line has")
                                                 : QLatin1String("lines have"))
                      .arg(reader.firstLongLine);
    return reader.result;
}

} // namespace StationCsv
