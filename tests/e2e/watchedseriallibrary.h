#pragma once

#include "receivercommand.h"
#include "serialportlibrary.h"

#include <QByteArrayList>
#include <functional>

// The program's serial library, noting what the receive drain takes and whether it takes it
// while a command the test names is under way, and every reply that READSTRING returns.
class WatchedSerialLibrary : public SerialPortLibrary
{
public:
    int16_t INBUFFER() override
    {
        noteDrainCall();
        return SerialPortLibrary::INBUFFER();
    }
    int16_t READBYTE() override
    {
        noteDrainCall();
        const int16_t byte = SerialPortLibrary::READBYTE();
        drained += char(byte);
        return byte;
    }
    void SENDBYTE(int16_t value) override
    {
        // What a memory run drops right before a slot's letter is no part of a reply.
        if (!ReceiverCommands::byLetter(char(value)))
            drainCallsInCommand += m_drainCallsPending;
        m_drainCallsPending = 0;
        SerialPortLibrary::SENDBYTE(value);
    }
    QByteArray READSTRING() override
    {
        drainCallsInCommand += m_drainCallsPending;
        m_drainCallsPending = 0;
        const QByteArray reply = SerialPortLibrary::READSTRING();
        replies << reply;
        if (afterReply)
            afterReply();
        return reply;
    }

    std::function<bool()> commandUnderWay = [] { return false; };
    // Runs after every READSTRING, inside the command.
    std::function<void()> afterReply;
    // Drain calls inside a command, besides those right before a letter.
    int drainCallsInCommand = 0;
    QByteArray drained;
    QByteArrayList replies;

private:
    void noteDrainCall()
    {
        if (commandUnderWay())
            ++m_drainCallsPending;
    }

    int m_drainCallsPending = 0;
};
