#pragma once

#include "receivercommand.h"
#include "seriallibrary.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// A station slot as the memory commands see it: the texts are read from the slot at the
// moment they go out, so an edit made while a command lets window events run is what is sent.
struct StationSlot
{
    std::function<QString()> frequencyText;
    std::function<QString()> nameText;
};

// The four commands the receiver understands, sent by their shapes (receivercommand.h). Each
// is a lowercase letter followed by lines closed by a carriage return; the receiver's replies
// are awaited and thrown away, which paces the exchange. Bytes go out one at a time through
// the serial library, never assembled into a line first.
class ReceiverProtocol
{
public:
    explicit ReceiverProtocol(SerialLibrary &serial) : m_serial(serial) {}

    // Decimal digits without leading zeros; a tens digit of 10 goes out as ':' (100 is ":0").
    void sendNumber(int number);
    // One byte per character in the 8-bit code page; with pauseMs > 0 a DELAY after each byte.
    void sendText(const QString &text, double pauseMs);
    void awaitReply();

    // A receiver property's number (the property table's), then its value (0 to 100).
    void sendProperty(int16_t property, int16_t value);
    void sendTune(const QString &frequencyText);
    // runEvents is called once, after the reply to the command letter.
    void storeFmSlot(int slotNumber, const StationSlot &slot,
                     const std::function<void()> &runEvents);
    void storeAmSlot(int slotNumber, const StationSlot &slot);

    // The port was lost in the middle of a command, and the receiver may still be inside it:
    // before the next command, on the port found again, the cut command's lines left are
    // closed, one line end each, each reply awaited, so that the receiver does not take the
    // next command's bytes for the rest of the cut one. Counted from the last reply that
    // came: the receiver got at least that far, and a line end more than it needs reaches
    // it outside a command, where it is answered and changes nothing. The cut command takes
    // what had reached the receiver (a memory slot with its text cut short).
    bool holdsCutCommand() const { return m_cut.has_value(); }
    // Another port was opened: what was cut on the old one is not sent there.
    void forgetCutCommand() { m_cut.reset(); }

private:
    void begin(const ReceiverCommand &command, const std::function<void()> &runEvents = {});
    void numberLine(const ReceiverCommand &command, int step, int number);
    void textLine(const ReceiverCommand &command, int step, const QString &text);
    void endLine(const ReceiverCommand &command, int step);
    void awaitStep(int step);
    void finish(const ReceiverCommand &command);
    void pause(double milliseconds);
    void closeCutCommand();

    struct UnderWay
    {
        const ReceiverCommand *command = nullptr;
        // The last step (0: the letter) whose reply came.
        int answeredStep = -1;
        bool portWasOpen = false;
    };

    SerialLibrary &m_serial;
    UnderWay m_underWay;
    std::optional<UnderWay> m_cut;
};
