#pragma once

#include "simreceiver.h"
#include "simstart.h"
#include "windowonport.h"

#include <QtTest>

// The window on the real serial library, talking over a pseudo-terminal to the simulated
// receiver, in a working directory of its own.
struct SimFixture : WindowFixture
{
    // onCommand runs on the receiver's thread as each command is complete.
    explicit SimFixture(SimReceiver::Options options = {},
                        SimReceiver::CommandHandler onCommand = {})
        : sim(options)
    {
        if (onCommand)
            sim.setHandlers({}, std::move(onCommand));
        started = simStarted(sim);
        openWindow(sim.slavePath());
    }
    ~SimFixture() { closeWindow(); }

    // The commands the receiver has seen, one text each: the letter, then each line.
    QStringList commandTexts() const
    {
        QStringList texts;
        for (const SimReceiver::Command &command : sim.commands()) {
            QStringList parts{QString(command.letter)};
            for (const QByteArray &line : command.lines)
                parts << QString::fromLatin1(line);
            texts << parts.join(' ');
        }
        return texts;
    }

    SimReceiver sim;
    bool started = false;
};
