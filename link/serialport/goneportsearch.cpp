#include "goneportsearch.h"

#include <QDir>
#include <QFileInfo>

GonePortSearch::GonePortSearch(SystemPort was, PortSystem system)
    : m_was(std::move(was)), m_system(std::move(system))
{
}

bool GonePortSearch::openedByStableName() const
{
    return !m_system.stableFolder.isEmpty() &&
           QFileInfo(m_was.device).absolutePath() == QDir(m_system.stableFolder).absolutePath();
}

bool GonePortSearch::mayFind() const
{
    return openedByStableName() || PortIdentity::recognisable(m_was);
}

std::optional<QString> GonePortSearch::look()
{
    if (openedByStableName()) {
        // The link is the system's for this adapter; where it led to an adapter known, the
        // device it leads to now must be that one.
        if (!QFileInfo::exists(m_was.device))
            return std::nullopt;
        if (m_was.isUsb() && !PortIdentity::sameAdapter(m_system.identify(m_was.device), m_was))
            return std::nullopt;
        return m_was.device;
    }
    if (!PortIdentity::recognisable(m_was))
        return std::nullopt;
    const QStringList devices = m_system.devices();
    std::optional<QString> found;
    for (const QString &device : devices) {
        // The port's own name is looked at every time: it may have gone and come back
        // between two looks.
        if (m_seen && m_seen->contains(device) && QFileInfo(device).fileName() != m_was.name)
            continue;
        if (PortIdentity::sameAdapter(m_system.identify(device), m_was)) {
            found = device;
            break;
        }
    }
    m_seen = QSet<QString>(devices.begin(), devices.end());
    if (!found)
        return std::nullopt;
    // Should it not open now, it is looked at again next time.
    m_seen->remove(*found);
    // A name of the user's that leads to the adapter again stays the name.
    return PortIdentity::resolved(m_was.device) == PortIdentity::resolved(*found) ? m_was.device
                                                                                  : *found;
}
