#pragma once

#include "portentry.h"

#include <QCompleter>
#include <QList>
#include <QString>

#include <functional>

class Announcer;
class QAbstractItemView;
class QLineEdit;
class QStandardItemModel;

// Offers the serial ports that the system has right now while the user types into the port
// box, and lists all of them on a click into the box, on Down and on F4. The list is read
// again when the box gets focus, when the user starts typing and when it is opened, so an
// adapter plugged in a moment ago shows up. The box stays a plain text box: any name can be
// typed, and choosing an entry puts its name, not its description, into the box. Entries
// match case-insensitively anywhere in "name — description", so "ft232" finds an adapter
// by its chip. Browsing the list leaves the box as it is until Enter or a click picks an
// entry, so Escape keeps what was typed; a screen reader hears that the list opened and how
// many entries it has. The list is as wide as its longest entry needs, within the screen, since the
// box itself is too narrow to tell one long stable name from the next.
class PortCompleter : public QCompleter
{
    Q_OBJECT

public:
    using PortSource = std::function<QList<PortEntry>()>;

    // Attaches itself to the box, which owns it from then on.
    PortCompleter(QLineEdit *box, PortSource source, Announcer *announcer = nullptr);

    void refresh();
    // Opens the list with every port, whatever the box holds.
    void showAllPorts();
    QList<PortEntry> entries() const { return m_current; }

    QString pathFromIndex(const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool opensTheList(const QEvent *event) const;
    void fitPopup();
    void listShown();

    QLineEdit *m_box;
    QAbstractItemView *m_list = nullptr;
    PortSource m_source;
    Announcer *m_announcer;
    QStandardItemModel *m_ports;
    QList<PortEntry> m_current;
    bool m_typingStarted = false;
};
