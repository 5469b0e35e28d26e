#include "portstate.h"

#include <QCoreApplication>

QString portProblem(PortState state)
{
    switch (state) {
    case PortState::Answering:
        break;
    case PortState::NotOpen:
        return QCoreApplication::translate("PortState",
                                           "Not open: type the port's name and press Enter.");
    case PortState::Gone:
        return QCoreApplication::translate(
            "PortState", "Gone: the system took the port away (adapter unplugged?). Plug it "
                         "in and press Enter.");
    case PortState::NoReply:
        return QCoreApplication::translate(
            "PortState", "No reply to the last command: is the receiver on and connected?");
    }
    return QString();
}
