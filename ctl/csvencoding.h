#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The text encodings a CSV of the station lists comes in, as spreadsheets and editors save
// it: UTF-8 with or without a byte-order mark, UTF-16 with its byte-order mark (a
// spreadsheet's "Unicode text"), or Windows-1252 (a spreadsheet's plain CSV on Windows).
namespace CsvEncoding {

// The file's text in UTF-8, without a byte-order mark. A file that is UTF-8 text is read as
// UTF-8; one that holds no UTF-8 character beyond ASCII and is not UTF-8 text is read as
// Windows-1252, and *notes says so. None, with the line and the reason in *error
// ("line 3: ..."), for a file that mixes UTF-8 with bytes that are not UTF-8, UTF-8 or
// UTF-16 that its byte-order mark promises but that does not follow, and UTF-16 without a
// byte-order mark.
std::optional<QByteArray> toUtf8(const QByteArray &file, QStringList *notes, QString *error);

} // namespace CsvEncoding
