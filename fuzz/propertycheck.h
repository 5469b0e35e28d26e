#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

// What the fuzz programs do when a reader breaks one of its promises: say which promise
// and for what text, then abort, so that libFuzzer keeps the input as a crash.
namespace PropertyCheck {

// The text as UTF-16 code units in hex, so that blanks, controls and stray surrogates
// all show.
inline QByteArray codeUnits(const QString &text)
{
    QByteArray units;
    for (const QChar c : text)
        units += QByteArray::number(c.unicode(), 16).rightJustified(4, '0') + ' ';
    return units.trimmed();
}

[[noreturn]] inline void fail(const char *promise, const QString &text, const QString &detail)
{
    std::fprintf(stderr, "BROKEN: %s\n  text (UTF-16): %s\n  %s\n", promise,
                 codeUnits(text).constData(), detail.toUtf8().constData());
    std::abort();
}

} // namespace PropertyCheck
