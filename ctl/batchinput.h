#pragma once

#include "linefile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The lines of a batch of trelmo-ctl commands, read from a file or from standard input
// through one buffer: a line is given as soon as its line end is in, so that a program can
// feed commands through a pipe one at a time, and a read takes whatever waits, many lines at
// once from a file. A line longer than the limit, or a last line without its line end (cut
// off where a pipe closed mid-line), is never given as a line to run.
class BatchInput
{
public:
    // The longest line a batch takes: a tune with a text as long as a slot box holds, each
    // character up to three bytes in UTF-8, with room to spare.
    static constexpr qsizetype MaxLineBytes = 4 * LineFile::MaxLineBytes;

    enum class Result {
        Line,    // a whole line, in line(), without its line end
        End,     // the input ended after a line end (or held nothing)
        CutOff,  // the input ended in the middle of a line, in line()
        TooLong, // a line went past MaxLineBytes; nothing after it is read
        Failed,  // the input could not be read; errorString() says why
    };

    // Reads the descriptor, which stays open and belongs to the caller.
    explicit BatchInput(int descriptor);

    Result next();
    // The line next() gave, valid until the next call.
    QByteArrayView line() const { return m_line; }
    QString errorString() const { return m_error; }

private:
    // One read of what waits, at most size bytes: the count, 0 at the end of the input, or
    // -1 with the reason in *error.
    static qsizetype readSome(int descriptor, char *into, qsizetype size, QString *error);

    int m_descriptor;
    QByteArray m_buffer;
    // Where the next line begins in m_buffer, and how far it has been searched for a line end.
    qsizetype m_start = 0;
    qsizetype m_searched = 0;
    QByteArrayView m_line;
    QString m_error;
};
