#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The station lists as CSV for spreadsheets and other programs: a header line
// "band,slot,frequency,name", then one record per slot, in UTF-8. The station file itself
// stays in the 8-bit code page, so an import takes only texts that the station file can hold
// exactly, unless unmappable characters may become '?'.
namespace StationCsv {

// The forty slots of the station file's eighty texts, FM 1 to 20 and then AM 1 to 20.
QByteArray fromStationTexts(const QStringList &stationTexts);

struct Refusal
{
    int line = 0;
    QString reason;
};

struct Imported
{
    // The station file's eighty texts with the slots of the CSV put in.
    QStringList stationTexts;
    // How many slots the CSV named.
    int slotCount = 0;
    // How many characters became '?'.
    int replaced = 0;
    std::optional<Refusal> refusal;
};

// Puts the slots the CSV names into the station texts; the other slots keep theirs. On a
// refusal nothing of the CSV is taken.
Imported intoStationTexts(const QByteArray &csv, const QStringList &stationTexts,
                          bool replaceUnmappable);

} // namespace StationCsv
