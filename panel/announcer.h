#pragma once

#include <QWidget>

// Tells a screen reader what the window does not show in a control: a memory run's progress
// and end, a list that opened. It is a notification without pixels of its own: each text
// shows it anew, which readers speak at once whatever has the focus. Nothing moves on screen.
class Announcer : public QWidget
{
    Q_OBJECT

public:
    explicit Announcer(QWidget *parent);

    void announce(const QString &text);
    // What was said last, for the tests.
    QString lastText() const { return m_text; }

private:
    QString m_text;
};
