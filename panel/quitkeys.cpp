#include "quitkeys.h"

#include <QApplication>
#include <QKeyEvent>

QuitKeys::QuitKeys(QObject *parent, std::function<void()> quit)
    : QObject(parent), m_quit(std::move(quit))
{
    qApp->installEventFilter(this);
}

QList<QKeySequence> QuitKeys::keys()
{
    // Some platforms (Windows) have no Quit keys of their own.
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (!quitKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Q)))
        quitKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    return quitKeys;
}

bool QuitKeys::eventFilter(QObject *watched, QEvent *event)
{
    // Between boxes the window's own shortcut takes the keys.
    if (event->type() != QEvent::KeyPress || !QApplication::activeModalWidget() ||
        !watched->isWidgetType())
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    const QKeySequence pressed(key->keyCombination());
    if (!keys().contains(pressed))
        return false;
    m_quit();
    return true;
}
