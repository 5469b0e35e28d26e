// The entry point of trelmo-ctl's bus module: loaded when a run looks for the running panel
// that holds its port.

#include "buspanellink.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT PanelLink *trelmo_ctl_find_panel(const QString &service,
                                                          const QString &portName, QString *why)
{
    return BusPanelLink::find(service, portName, why);
}

static_assert(std::is_same_v<decltype(&trelmo_ctl_find_panel), PanelLink::Entry>);
