#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// One line of a batch of trelmo-ctl commands split into its words as a POSIX shell splits a
// command line, so that a line reads as it would be typed after "trelmo-ctl": blanks and tabs
// between words, '...' taken as it stands, "..." with \" and \\ inside, a backslash outside
// quotes taking the next character as it stands, and '#' at the start of a word beginning a
// comment that runs to the end of the line.
namespace BatchWords {

// The words; none for an empty line or a comment. std::nullopt, with the reason in *error,
// for a quote that is never closed or a backslash at the end of the line.
std::optional<QStringList> split(const QString &line, QString *error);

} // namespace BatchWords
