#pragma once

#include "filesnapshot.h"

#include <QString>

#include <optional>

// The port file: one line holding the name of the serial port the receiver is on.
namespace PortFile {

constexpr char FileName[] = "COM.ini";

// The first line of the port file; std::nullopt when the file is missing, unreadable or
// holds no bytes at all, so that the caller keeps its default. An empty first line gives "".
// With a snapshot, also what the file was (see StationFile::read()).
std::optional<QString> read(const QString &path, FileSnapshot *snapshot = nullptr);
// Writes the name as the file's one line. On failure returns false, leaves the old file as
// it was and puts the reason into *error.
bool write(const QString &path, const QString &portName, QString *error);
// What write() makes of this name, as FileSnapshot::of() would see it.
FileSnapshot snapshotOf(const QString &portName);

} // namespace PortFile
