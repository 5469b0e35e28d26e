#pragma once

#include "portidentity.h"

#include <QSet>
#include <QString>
#include <optional>

// Looks, once a second, for a local port that has gone, without a look at every terminal of
// the system each time: a USB adapter by what identified it, among the terminals that are new
// since the last look (all of them the first time) and under its own name; a stable name
// (/dev/serial/by-id/...) the user opened the port by, by that name. Nothing else is ever
// looked for: a pseudo-terminal or a built-in port that is there again under the same name
// may be another program's or another device.
class GonePortSearch
{
public:
    GonePortSearch(SystemPort was, PortSystem system);

    // The device under which the port is back, if it is.
    std::optional<QString> look();
    // Anything could ever be found.
    bool mayFind() const;

private:
    bool openedByStableName() const;

    SystemPort m_was;
    PortSystem m_system;
    std::optional<QSet<QString>> m_seen;
};
