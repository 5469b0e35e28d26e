#pragma once

#include "receivercommand.h"
#include "simreceiver.h"

#include <QList>

// How many letters and lines reached the simulated receiver before its reply to the letter or
// line before them: every one must wait for that reply, and an exchange that runs ahead of
// its replies looks fast for the wrong reason. The receiver's replies to every step count,
// so this holds for runs of commands whose every step is answered (not the AM memory
// command, whose last reply is not awaited).
inline int linesAheadOfTheirReply(const SimReceiver &sim)
{
    const QList<SimReceiver::ReceivedByte> bytes = sim.receivedRecords();
    const QList<qint64> replies = sim.replyTimesUs();
    int ahead = 0;
    int unit = 0; // the letter or line that the next byte starts
    bool inLine = false;
    for (const SimReceiver::ReceivedByte &byte : bytes) {
        if (!inLine && unit > 0 && (unit > replies.size() || byte.atUs < replies.at(unit - 1)))
            ++ahead;
        const bool letter = !inLine && ReceiverCommands::byLetter(char(byte.value));
        inLine = !letter && byte.value != quint8(ReceiverCommands::LineEnd);
        if (!inLine)
            ++unit;
    }
    return ahead;
}
