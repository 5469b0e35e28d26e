#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Comma-separated records after RFC 4180, read and written as bytes: fields that hold a
// comma, a double quote or a line break stand in double quotes, and a double quote inside
// them is written twice. Lines may end in CR LF, LF or CR; a quoted field may span lines.
// Spreadsheets in many locales separate fields by semicolons instead, and people typing a
// file put blanks after the separators: reading takes either separator and drops the blanks
// and tabs around a field that is not quoted.
namespace CsvRecords {

struct Record
{
    // The line of the file the record starts on, from 1.
    int line = 0;
    QList<QByteArray> fields;
};

constexpr char Comma = ',';
constexpr char Semicolon = ';';
constexpr char Tab = '\t';

// The separator the first line uses: a comma or a semicolon, whichever comes first outside
// double quotes; a tab where the line has neither (a spreadsheet's "Unicode text"); a comma
// when it has none of them.
char separatorOf(const QByteArray &text);
// Every record of the text; empty lines are passed over. None at the first malformed record,
// with its line and what is wrong in *error ("line 2: a quoted field that is never closed").
std::optional<QList<Record>> parse(const QByteArray &text, char separator, QString *error);
// One field as it stands in a record: in quotes when it needs them, or when blanks at its
// ends could be lost to a program that trims unquoted fields.
QByteArray field(const QByteArray &value);
// The fields joined by commas and closed by CR LF.
QByteArray record(const QList<QByteArray> &fields);

} // namespace CsvRecords
