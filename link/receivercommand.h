#pragma once

#include <array>
#include <cstdint>

// The shape of one of the receiver's four commands: the letter, the lines that follow it,
// after which of them the receiver's reply is awaited, the fixed pauses, and whether window
// events run in the middle. The protocol sends by these shapes, the simulated receiver
// parses by them, and the benchmarks read the letters and the awaited replies off them.
struct ReceiverCommand
{
    enum class Line { None, Number, Text };

    char letter = 0;
    // The lines after the letter, in order; the entries after the last line stay None.
    std::array<Line, 3> lines{};
    // Replies are awaited after the letter and then after each line, in order, for the
    // first repliesAwaited of them; the rest are left to whoever reads next.
    int repliesAwaited = 0;
    // Window events are let run once, right after the letter's reply.
    bool eventsAfterLetter = false;
    double startPauseMs = 0;     // after the letter's reply (and the event run)
    double characterPauseMs = 0; // after every byte of a text line
    double endPauseMs = 0;       // after the last line

    constexpr int lineCount() const
    {
        int count = 0;
        while (count < int(lines.size()) && lines[count] != Line::None)
            ++count;
        return count;
    }
    // The letter is step 0, the lines are steps 1 to lineCount().
    constexpr bool awaitsReplyAfter(int step) const { return step < repliesAwaited; }
    constexpr Line line(int step) const { return lines.at(step - 1); }
};

namespace ReceiverCommands {

// Ends every line.
inline constexpr char LineEnd = 13;

using Line = ReceiverCommand::Line;

inline constexpr ReceiverCommand Properties{
    .letter = 'p',
    .lines = {Line::Number, Line::Number}, // property number, property value
    .repliesAwaited = 3,
};

inline constexpr ReceiverCommand Tune{
    .letter = 'f',
    .lines = {Line::Text}, // frequency
    .repliesAwaited = 2,
};

inline constexpr ReceiverCommand FmSlot{
    .letter = 'n',
    .lines = {Line::Number, Line::Text}, // slot number, frequency
    .repliesAwaited = 3,
    .eventsAfterLetter = true,
    .startPauseMs = 10,
    .characterPauseMs = 20,
    .endPauseMs = 200,
};

// The reply to the name line is not awaited.
inline constexpr ReceiverCommand AmSlot{
    .letter = 'm',
    .lines = {Line::Number, Line::Text, Line::Text}, // slot number, frequency, name
    .repliesAwaited = 3,
    .startPauseMs = 10,
    .characterPauseMs = 20,
    .endPauseMs = 200,
};

inline constexpr std::array<ReceiverCommand, 4> All{Properties, Tune, FmSlot, AmSlot};

// The command that a letter starts; nothing for any other byte.
constexpr const ReceiverCommand *byLetter(char letter)
{
    for (const ReceiverCommand &command : All) {
        if (command.letter == letter)
            return &command;
    }
    return nullptr;
}

} // namespace ReceiverCommands
