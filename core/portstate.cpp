/*
 * Turns a port state into the hint for the user, translated in the context "PortState", which a
 * free function has to name itself.
 */
#include "portstate.h"

#include <QCoreApplication>

QString portProblem(PortState state)
{
    switch (state) {
    // Answering needs no hint and leaves the switch for the empty string at the end.
    case PortState::Answering:
        break;
    case PortState::NotOpen:
        return QCoreApplication::translate("PortState",
                                           "Not open: type the port's name and press Enter.");
    case PortState::Gone:
        return QCoreApplication::translate(
            "PortState",
            "Gone: the port was taken away (adapter unplugged? connection lost?). The panel "
            "looks for it every second and opens it again when it is back.");
    case PortState::NoReply:
        return QCoreApplication::translate(
            "PortState", "No reply to the last command: is the receiver on and connected?");
    }
    return QString();
}
