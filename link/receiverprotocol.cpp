#include "receiverprotocol.h"

#include "codepage.h"

void ReceiverProtocol::SendNumber(int number)
{
    const int tens = number / 10;
    if (tens > 0)
        m_serial.SENDBYTE(int16_t('0' + tens));
    m_serial.SENDBYTE(int16_t('0' + number % 10));
}

void ReceiverProtocol::SendText(const QString &text, double pauseMs)
{
    for (const char byte : CodePage::fromUnicode(text)) {
        m_serial.SENDBYTE(int16_t(static_cast<unsigned char>(byte)));
        if (pauseMs > 0)
            m_serial.DELAY(pauseMs);
    }
}

void ReceiverProtocol::AwaitReply()
{
    m_serial.READSTRING();
}

void ReceiverProtocol::sendLetter(char letter)
{
    m_serial.SENDBYTE(int16_t(letter));
    AwaitReply();
}

void ReceiverProtocol::endLine()
{
    m_serial.SENDBYTE(LineEnd);
}

void ReceiverProtocol::Properties(const PendingProperty &pending)
{
    sendLetter('p');
    SendNumber(pending.PropNumber);
    endLine();
    AwaitReply();
    SendNumber(pending.PropValue);
    endLine();
    AwaitReply();
}

void ReceiverProtocol::SendTune(const QString &frequencyText)
{
    sendLetter('f');
    SendText(frequencyText, 0);
    endLine();
    AwaitReply();
}

void ReceiverProtocol::StoreFmSlot(int slotNumber, const StationSlot &slot,
                                   const std::function<void()> &letEventsRun)
{
    sendLetter('n');
    if (letEventsRun)
        letEventsRun();
    m_serial.DELAY(SlotStartPauseMs);
    SendNumber(slotNumber);
    endLine();
    AwaitReply();
    SendText(slot.frequencyText(), CharacterPauseMs);
    endLine();
    AwaitReply();
    m_serial.DELAY(SlotEndPauseMs);
}

void ReceiverProtocol::StoreAmSlot(int slotNumber, const StationSlot &slot)
{
    sendLetter('m');
    m_serial.DELAY(SlotStartPauseMs);
    SendNumber(slotNumber);
    endLine();
    AwaitReply();
    SendText(slot.frequencyText(), CharacterPauseMs);
    endLine();
    AwaitReply();
    // The receiver's answer to the name line is not awaited; the drain timer takes it.
    SendText(slot.nameText(), CharacterPauseMs);
    endLine();
    m_serial.DELAY(SlotEndPauseMs);
}
