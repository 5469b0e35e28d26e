#pragma once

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
    QByteArray READSTRING() override
    {
        const QByteArray reply = SerialPortLibrary::READSTRING();
        replies << reply;
        if (afterReply)
            afterReply();
        return reply;
    }

    std::function<bool()> commandUnderWay = [] { return false; };
    // Runs after every READSTRING, inside the command.
    std::function<void()> afterReply;
    int drainCallsInCommand = 0;
    QByteArray drained;
    QByteArrayList replies;

private:
    void noteDrainCall()
    {
        if (commandUnderWay())
            ++drainCallsInCommand;
    }
};
