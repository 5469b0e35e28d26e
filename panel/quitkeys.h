#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

#include <functional>

// Ctrl+Q and the desktop's own Quit keys. They close the panel as its close box does, also
// while a box of the panel (a message, a question, a file dialog) is up: the box is a window
// of its own, where the window's shortcut is not seen.
class QuitKeys : public QObject
{
    Q_OBJECT

public:
    // Watches the application's key presses for as long as parent lives.
    QuitKeys(QObject *parent, std::function<void()> quit);

    static QList<QKeySequence> keys();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_quit;
};
