#pragma once

#include <QObject>

class QWidget;

// Shows the hints of a window's controls wrapped at a readable width. The toolkit shows a
// plain-text hint on a single line however long it is, and wraps only rich text; so a plain
// hint is shown as rich text made from it, its characters escaped and its line breaks kept.
// The controls' hints stay plain text, which is also what a screen reader reads as their
// description.
class WrappedToolTips : public QObject
{
    Q_OBJECT

public:
    // Wraps the hints of window and of every widget it holds now.
    explicit WrappedToolTips(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
