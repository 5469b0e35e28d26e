#pragma once

#include "form1.h"
#include "testfiles.h"

#include <QDir>
#include <QStringList>
#include <memory>

// The window on serial in folder, started as a user's would be with a port file naming
// portName; the messages it shows go to messages, its list of the system's ports is empty.
inline std::unique_ptr<Form1> startWindow(SerialLibrary &serial, const QString &folder,
                                          const QString &portName, QStringList &messages)
{
    putFile(QDir(folder).filePath("COM.ini"), portName.toUtf8() + "\r\n");
    auto form = std::make_unique<Form1>(serial, folder);
    form->showMessage = [&messages](const QString &text) { messages << text; };
    form->portSource = [] { return QList<PortEntry>{}; };
    form->startUp();
    return form;
}
