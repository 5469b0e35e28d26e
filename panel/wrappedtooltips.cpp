#include "wrappedtooltips.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

WrappedToolTips::WrappedToolTips(QWidget *window) : QObject(window)
{
    window->installEventFilter(this);
    for (QWidget *widget : window->findChildren<QWidget *>())
        widget->installEventFilter(this);
}

QString WrappedToolTips::richText(const QString &plain)
{
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + plain.toHtmlEscaped() +
           QStringLiteral("</p>");
}

bool WrappedToolTips::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->toolTip().isEmpty())
        return false;
    const auto *help = static_cast<QHelpEvent *>(event);
    QToolTip::showText(help->globalPos(), richText(widget->toolTip()), widget, QRect(),
                       widget->toolTipDuration());
    return true;
}
