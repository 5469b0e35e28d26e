#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The station lists as CSV for spreadsheets and other programs: a header line
// "band,slot,frequency,name", then one record per slot, in UTF-8. The station file itself
// stays in the 8-bit code page, so an import takes only texts that the station file can hold
// exactly, unless unmappable characters may become '?'.
//
// An import takes what spreadsheets write: commas, semicolons or tabs (as the header has
// them, or as a first line "sep=;" names them), the encodings of CsvEncoding, rows without
// any text, rows that leave out their empty cells at the end, columns besides the four
// (notes), blanks around unquoted fields.
namespace StationCsv {

// The most bytes an import reads. Eighty texts of LineFile::MaxLineBytes characters, each at
// most three bytes in UTF-8 and every double quote written twice, stay under 16 MiB as CSV;
// twice that leaves room for columns of notes. A longer input (a device, an endless pipe) is
// refused before it fills the memory.
constexpr qint64 MaxCsvBytes = 32 * 1024 * 1024;

// How a text that a spreadsheet would not keep as it stands is exported: one that begins with
// '=', '+', '-' or '@' (a formula) or with an apostrophe (which a spreadsheet drops as the
// mark of a text) gets an apostrophe in front, which spreadsheets take as the mark of a text
// and which an import takes off again; or every text as it stands.
enum class Formulas { Guarded, AsTyped };

// The forty slots of the station file's eighty texts, FM 1 to 20 and then AM 1 to 20.
QByteArray fromStationTexts(const QStringList &stationTexts, Formulas formulas = Formulas::Guarded);

struct Imported
{
    // The station file's eighty texts with the slots of the CSV put in.
    QStringList stationTexts;
    // How many characters became '?'.
    int replaced = 0;
};

// Puts the slots the CSV names into the station texts; the other slots keep theirs. What the
// import passes over or reads otherwise than as UTF-8 goes into *notes, a sentence each, also
// when the CSV is refused. None, with the line and the reason in *error ("line 3: the slot
// ..."), when the CSV is refused: nothing of it is then taken.
std::optional<Imported> intoStationTexts(const QByteArray &csv, const QStringList &stationTexts,
                                         bool replaceUnmappable, QStringList *notes,
                                         QString *error);

} // namespace StationCsv
