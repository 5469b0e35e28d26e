#include "portcompleter.h"

#include <QCollator>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QSerialPortInfo>
#include <QStandardItemModel>

#include <algorithm>

namespace {

constexpr int NameRole = Qt::UserRole + 1;

QString displayText(const PortEntry &entry)
{
    if (entry.description.isEmpty())
        return entry.name;
    return entry.name + QStringLiteral(" \u2014 ") + entry.description;
}

// ttyUSB2 before ttyUSB10. Port names are not words of the user's language, and the C locale
// of a bare session would compare them character by character.
void sortByName(QList<PortEntry> &entries)
{
    QCollator collator{QLocale(QLocale::English)};
    collator.setNumericMode(true);
    std::sort(entries.begin(), entries.end(), [&](const PortEntry &a, const PortEntry &b) {
        return collator.compare(a.name, b.name) < 0;
    });
}

} // namespace

PortCompleter::PortCompleter(QLineEdit *box, PortSource source)
    : QCompleter(box), m_box(box), m_source(std::move(source)),
      m_ports(new QStandardItemModel(this))
{
    setModel(m_ports);
    setCompletionRole(Qt::DisplayRole);
    setCaseSensitivity(Qt::CaseInsensitive);
    setFilterMode(Qt::MatchContains);
    setCompletionMode(QCompleter::PopupCompletion);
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

QList<PortEntry> PortCompleter::systemPorts()
{
    QList<PortEntry> entries;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        entries.append({port.portName(), port.description()});
    sortByName(entries);
#ifdef Q_OS_LINUX
    entries.append(stableNames(QStringLiteral("/dev/serial/by-id")));
#endif
    return entries;
}

QList<PortEntry> PortCompleter::stableNames(const QString &folder)
{
    QList<PortEntry> entries;
    const QFileInfoList links =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &link : links) {
        if (link.isDir())
            continue;
        QString description;
        if (link.isSymLink())
            description =
                QStringLiteral("stable name of %1").arg(QFileInfo(link.symLinkTarget()).fileName());
        entries.append({link.absoluteFilePath(), description});
    }
    sortByName(entries);
    return entries;
}

void PortCompleter::refresh()
{
    QList<PortEntry> found = m_source ? m_source() : QList<PortEntry>();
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

QString PortCompleter::pathFromIndex(const QModelIndex &index) const
{
    return index.data(NameRole).toString();
}

bool PortCompleter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box && event->type() == QEvent::FocusIn) {
        m_typingStarted = false;
        refresh();
    }
    return QCompleter::eventFilter(watched, event);
}
