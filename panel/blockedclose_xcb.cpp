#include "blockedclose.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The close request of the window manager's protocol: WM_PROTOCOLS with WM_DELETE_WINDOW.
struct CloseAtoms
{
    xcb_atom_t protocols = XCB_ATOM_NONE;
    xcb_atom_t deleteWindow = XCB_ATOM_NONE;
};

const CloseAtoms *closeAtoms()
{
    // The offscreen platform may also say it has an X11 connection, without one.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    static const CloseAtoms atoms{atomNamed(connection, "WM_PROTOCOLS"),
                                  atomNamed(connection, "WM_DELETE_WINDOW")};
    return &atoms;
}

} // namespace

BlockedCloseWatch::BlockedCloseWatch(QWidget *window) : m_window(window)
{
    // Other platforms have no xcb events to look at; the atoms are asked for once, here.
    if (closeAtoms())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

BlockedCloseWatch::~BlockedCloseWatch()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool BlockedCloseWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !m_window)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = static_cast<const xcb_client_message_event_t *>(message);
    const CloseAtoms *atoms = closeAtoms();
    if (!atoms || client->format != 32 || client->type != atoms->protocols ||
        client->data.data32[0] != atoms->deleteWindow)
        return false;
    QWindow *window = m_window->windowHandle();
    if (!window || client->window != window->winId())
        return false;
    // Not blocked, the request reaches the window's close handling the usual way.
    QWindow *modal = QGuiApplication::modalWindow();
    if (!modal || modal == window)
        return false;
    QMetaObject::invokeMethod(m_window, &QWidget::close, Qt::QueuedConnection);
    return false;
}
