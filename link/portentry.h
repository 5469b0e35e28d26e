#pragma once

#include <QString>

// One serial port as a user would type it, and what it is.
struct PortEntry
{
    QString name;
    QString description;

    bool operator==(const PortEntry &other) const
    {
        return name == other.name && description == other.description;
    }
};
