/*
 * Sends each command as single bytes by walking its shape: begin, one numberLine or textLine per
 * step in ascending order, then finish. Replies serve only as pacing and as a record of progress
 * in m_underWay. When the port is lost during a command, finish keeps that record in m_cut, and
 * the next begin on an open port closes the leftover lines before sending its own letter.
 */
#include "receiverprotocol.h"

#include "codepage.h"

// 47 goes out as '4' then '7', 7 as '7' alone, and 0 still sends one '0'.
void ReceiverProtocol::sendNumber(int number)
{
    const int tens = number / 10;
    if (tens > 0)
        m_serial.SENDBYTE(int16_t('0' + tens));
    m_serial.SENDBYTE(int16_t('0' + number % 10));
}

void ReceiverProtocol::sendText(const QString &text, double pauseMs)
{
    for (const char byte : CodePage::fromUnicode(text)) {
        // Through unsigned char, byte 0xE4 is passed as 228; a signed char would widen to -28.
        m_serial.SENDBYTE(int16_t(static_cast<unsigned char>(byte)));
        pause(pauseMs);
    }
}

void ReceiverProtocol::awaitReply()
{
    m_serial.READSTRING();
}

void ReceiverProtocol::sendProperty(int16_t property, int16_t value)
{
    const ReceiverCommand &command = ReceiverCommands::Properties;
    begin(command);
    numberLine(command, 1, property);
    numberLine(command, 2, value);
    finish(command);
}

void ReceiverProtocol::sendTune(const QString &frequencyText)
{
    const ReceiverCommand &command = ReceiverCommands::Tune;
    begin(command);
    textLine(command, 1, frequencyText);
    finish(command);
}

void ReceiverProtocol::storeFmSlot(int slotNumber, const StationSlot &slot,
                                   const std::function<void()> &runEvents)
{
    const ReceiverCommand &command = ReceiverCommands::FmSlot;
    begin(command, runEvents);
    numberLine(command, 1, slotNumber);
    textLine(command, 2, slot.frequencyText());
    finish(command);
}

void ReceiverProtocol::storeAmSlot(int slotNumber, const StationSlot &slot)
{
    const ReceiverCommand &command = ReceiverCommands::AmSlot;
    begin(command);
    numberLine(command, 1, slotNumber);
    textLine(command, 2, slot.frequencyText());
    // The receiver's answer to the name line is not awaited; the drain timer takes it.
    textLine(command, 3, slot.nameText());
    finish(command);
}

void ReceiverProtocol::begin(const ReceiverCommand &command, const std::function<void()> &runEvents)
{
    m_serial.beginCommand();
    // While the port is still gone the record is kept for a later command.
    if (m_cut && m_serial.isOpen())
        closeCutCommand();
    // Taken after the closing above, so that those replies do not count for this command; -1 means
    // not even the letter was answered.
    m_underWay = {&command, -1, m_serial.isOpen()};
    m_serial.SENDBYTE(int16_t(command.letter));
    if (command.awaitsReplyAfter(0))
        awaitStep(0);
    if (command.eventsAfterLetter && runEvents)
        runEvents();
    pause(command.startPauseMs);
}

// Each line's text is taken by the caller when the line's step begins.
void ReceiverProtocol::numberLine(const ReceiverCommand &command, int step, int number)
{
    Q_ASSERT(command.line(step) == ReceiverCommand::Line::Number);
    sendNumber(number);
    endLine(command, step);
}

void ReceiverProtocol::textLine(const ReceiverCommand &command, int step, const QString &text)
{
    Q_ASSERT(command.line(step) == ReceiverCommand::Line::Text);
    sendText(text, command.characterPauseMs);
    endLine(command, step);
}

void ReceiverProtocol::endLine(const ReceiverCommand &command, int step)
{
    m_serial.SENDBYTE(ReceiverCommands::LineEnd);
    if (command.awaitsReplyAfter(step))
        awaitStep(step);
}

void ReceiverProtocol::awaitStep(int step)
{
    // The count tells an answer from a time-out, which the returned text, possibly empty in both
    // cases, could not.
    const quint64 answered = m_serial.replyCounts().answered;
    awaitReply();
    if (m_serial.replyCounts().answered > answered)
        m_underWay.answeredStep = step;
}

void ReceiverProtocol::finish(const ReceiverCommand &command)
{
    pause(command.endPauseMs);
    // A command begun without a port sent nothing, so it leaves an earlier cut in place.
    if (m_underWay.portWasOpen && !m_serial.isOpen())
        m_cut = m_underWay;
}

void ReceiverProtocol::closeCutCommand()
{
    const ReceiverCommand &command = *m_cut->command;
    // With only the letter of an FM slot answered, this is 1 and two line ends follow; with
    // nothing answered it is 0, raised to 1 because the letter has no line end.
    const int from = m_cut->answeredStep + 1;
    m_cut.reset();
    for (int step = std::max(from, 1); step <= command.lineCount(); ++step) {
        m_serial.SENDBYTE(ReceiverCommands::LineEnd);
        awaitReply();
    }
    pause(command.endPauseMs);
}

void ReceiverProtocol::pause(double milliseconds)
{
    if (milliseconds > 0)
        m_serial.DELAY(milliseconds);
}
