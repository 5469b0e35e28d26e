/*
 * Steps in when a tooltip is due on the window or one of its widgets, and shows a plain hint as
 * rich text in place of Qt's own display. Other events, empty hints and rich hints pass through
 * untouched.
 */
#include "wrappedtooltips.h"

#include "tooltips.h"

#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

WrappedToolTips::WrappedToolTips(QWidget *window) : QObject(window)
{
    window->installEventFilter(this);
    for (QWidget *widget : window->findChildren<QWidget *>())
        widget->installEventFilter(this);
}

bool WrappedToolTips::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    const QString hint = widget->toolTip();
    // A hint made rich text already (one that holds a typed name) wraps as it is.
    if (hint.isEmpty() || Qt::mightBeRichText(hint))
        return false;
    const auto *help = static_cast<QHelpEvent *>(event);
    QToolTip::showText(help->globalPos(), ToolTips::asTyped(hint), widget, QRect(),
                       widget->toolTipDuration());
    // Passed on, the event would make the widget show its plain hint as well.
    return true;
}
