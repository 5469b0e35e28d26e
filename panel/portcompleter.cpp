#include "portcompleter.h"

#include "announcer.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>

namespace {

constexpr int NameRole = Qt::UserRole + 1;

QString displayText(const PortEntry &entry)
{
    if (entry.description.isEmpty())
        return entry.name;
    return entry.name + QStringLiteral(" \u2014 ") + entry.description;
}

} // namespace

PortCompleter::PortCompleter(QLineEdit *box, PortSource source, Announcer *announcer)
    : QCompleter(box), m_box(box), m_source(std::move(source)), m_announcer(announcer),
      m_ports(new QStandardItemModel(this))
{
    setModel(m_ports);
    setCompletionRole(Qt::DisplayRole);
    setCaseSensitivity(Qt::CaseInsensitive);
    setFilterMode(Qt::MatchContains);
    setCompletionMode(QCompleter::PopupCompletion);
    m_list = popup();
    m_box->setCompleter(this);
    m_box->installEventFilter(this);
    connect(m_box, &QLineEdit::textEdited, this, [this] {
        if (m_typingStarted)
            return;
        m_typingStarted = true;
        refresh();
    });
    connect(this, qOverload<const QString &>(&QCompleter::activated), this,
            [this] { m_typingStarted = false; });
}

void PortCompleter::refresh()
{
    QList<PortEntry> found = m_source ? m_source() : QList<PortEntry>();
    // An unchanged set of ports leaves the model alone, so an open list is not reset.
    if (found == m_current)
        return;
    m_current = std::move(found);
    m_ports->clear();
    for (const PortEntry &entry : std::as_const(m_current)) {
        auto *item = new QStandardItem(displayText(entry));
        item->setData(entry.name, NameRole);
        item->setEditable(false);
        m_ports->appendRow(item);
    }
}

// Gives the box the bare name: choosing "COM3 — USB Serial" enters "COM3", though typing "usb"
// finds it too.
QString PortCompleter::pathFromIndex(const QModelIndex &index) const
{
    return index.data(NameRole).toString();
}

// A click into the box, Down or F4 (or Alt+Down, as in a drop-down box) list every port,
// whatever the box holds; the list stays a choice: the box takes any name typed.
bool PortCompleter::opensTheList(const QEvent *event) const
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        return mouse->button() == Qt::LeftButton &&
               m_box->rect().contains(mouse->position().toPoint());
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    // Arrow keys can carry the keypad flag, which would fail the exact comparisons below.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_F4 && modifiers == Qt::NoModifier) ||
           (key->key() == Qt::Key_Down &&
            (modifiers == Qt::NoModifier || modifiers == Qt::AltModifier));
}

void PortCompleter::showAllPorts()
{
    refresh();
    if (m_ports->rowCount() == 0) {
        // No list opens: a sighted user sees that nothing happened, a reader hears why.
        if (m_announcer)
            m_announcer->announce(tr("No serial ports found; type the port's name"));
        return;
    }
    setCompletionPrefix(QString());
    complete();
}

bool PortCompleter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box && event->type() == QEvent::FocusIn) {
        m_typingStarted = false;
        refresh();
    }
    if (watched == m_box && !m_list->isVisible() && opensTheList(event)) {
        showAllPorts();
        // A key that opens the list does nothing else; a click has placed the cursor.
        if (event->type() == QEvent::KeyPress)
            return true;
    }
    if (watched == m_list && event->type() == QEvent::Show)
        listShown();
    // The box sees Enter before the list puts the entry in: the entry goes in first, so that
    // Enter opens the port picked.
    if (watched == m_list && event->type() == QEvent::KeyPress && m_list->isVisible() &&
        m_list->currentIndex().isValid()) {
        const int key = static_cast<const QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            m_box->setText(pathFromIndex(m_list->currentIndex()));
    }
    if (watched == m_list && (event->type() == QEvent::Show || event->type() == QEvent::Move))
        fitPopup();
    return QCompleter::eventFilter(watched, event);
}

void PortCompleter::listShown()
{
    // The box puts each entry the list passes over into itself, and connects that anew
    // whenever it gets the focus; here the text changes only when an entry is picked.
    disconnect(this, SIGNAL(highlighted(QString)), m_box, nullptr);
    if (!m_announcer)
        return;
    const int count = completionCount();
    m_announcer->announce(count == 1 ? tr("List of serial ports, 1 entry")
                                     : tr("List of serial ports, %1 entries").arg(count));
}

// The completer gives its list the width of the box; here it takes what its longest entry
// needs, and stays on the screen.
void PortCompleter::fitPopup()
{
    QAbstractItemView *list = m_list;
    const QRect screen = m_box->screen()->availableGeometry();
    const int needed = list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                       list->verticalScrollBar()->sizeHint().width();
    // At least as wide as the box, at most the screen: a 300-pixel list at x 1700 on a screen
    // spanning 0 to 1919 moves to 1620.
    const int width = std::min(std::max(needed, m_box->width()), screen.width());
    QRect place = list->geometry();
    place.setWidth(width);
    if (place.right() > screen.right())
        place.moveRight(screen.right());
    if (place.left() < screen.left())
        place.moveLeft(screen.left());
    // Setting the geometry can send another Move event, which leads back here; the comparison ends
    // that loop.
    if (place != list->geometry()) {
        list->setMinimumWidth(width);
        list->setGeometry(place);
    }
}
