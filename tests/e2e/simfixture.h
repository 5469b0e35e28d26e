#pragma once

#include "form1.h"
#include "simreceiver.h"
#include "watchedseriallibrary.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The window on the real serial library, talking over a pseudo-terminal to the simulated
// receiver, in a working directory of its own.
struct SimFixture
{
    explicit SimFixture(SimReceiver::Options options = {}) : sim(options)
    {
        QString error;
        started = sim.start(&error);
        if (!started)
            qWarning("simulated receiver: %s", qPrintable(error));
        QFile port(path("COM.ini"));
        if (port.open(QIODevice::WriteOnly))
            port.write(sim.slavePath().toLocal8Bit() + "\r\n");
        port.close();
        form = std::make_unique<Form1>(serial, dir.path());
        form->showMessage = [this](const QString &text) { messages << text; };
        form->startUp();
    }

    // A file in the settings folder.
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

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
    QTemporaryDir dir;
    WatchedSerialLibrary serial;
    std::unique_ptr<Form1> form;
    QStringList messages;
};
