#pragma once

#include <QString>

#include <optional>

// The port file: one line holding the name of the serial port the receiver is on.
namespace PortFile {

constexpr char FileName[] = "COM.ini";

// The first line of the port file; std::nullopt when the file is missing, unreadable or
// holds no bytes at all, so that the caller keeps its default. An empty first line gives "".
std::optional<QString> read(const QString &path);
// Writes the name as the file's one line. On failure returns false, leaves the old file as
// it was and puts the reason into *error.
bool write(const QString &path, const QString &portName, QString *error);

} // namespace PortFile
