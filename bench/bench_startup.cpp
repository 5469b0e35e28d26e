// How long the panel takes from its start until its window is mapped on the X server,
// against a bare Qt program that shows the same widgets (barewindow.cpp) and does nothing
// else: no settings files, no port, no icons. Both are started the cheapest way, turn about,
// on the xcb platform; the panel opens the simulated receiver's pseudo-terminal, named in its
// COM.ini. The X server is the one in DISPLAY, or an Xvfb of the benchmark's own. Printed:
// min, median and max of each, the ratio of the medians, the goal and the verdict.
//
//   bench_startup [--panel PATH]
//
// --panel times another build's trelmo-radio against this one's bare program.

#include "benchfigures.h"
#include "benchline.h"
#include "panelwindow.h"
#include "serialportlibrary.h"
#include "simreceiver.h"
#include "spawn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <xcb/xcb.h>

namespace {

constexpr int Rounds = 15;
constexpr double Goal = 1.2;
constexpr int MapTimeoutMs = 10000;

QByteArray kindOf(const QWidget *widget)
{
    for (const char *kind : {"QGroupBox", "QLineEdit", "QPushButton", "QScrollBar", "QLabel"}) {
        if (widget->inherits(kind))
            return kind;
    }
    return "QWidget";
}

void listWidget(QFile &list, const QWidget *widget, int parent, int &count)
{
    QByteArray text;
    if (const auto *box = qobject_cast<const QGroupBox *>(widget))
        text = box->title().toUtf8();
    else if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        text = edit->text().toUtf8();
    else if (const auto *button = qobject_cast<const QPushButton *>(widget))
        text = button->text().toUtf8();
    else if (const auto *label = qobject_cast<const QLabel *>(widget))
        text = label->text().toUtf8();
    else if (parent < 0)
        text = widget->windowTitle().toUtf8();
    const QRect g = widget->geometry();
    QByteArray line = kindOf(widget) + ' ' + QByteArray::number(parent) + ' ' +
                      QByteArray::number(g.x()) + ' ' + QByteArray::number(g.y()) + ' ' +
                      QByteArray::number(g.width()) + ' ' + QByteArray::number(g.height()) +
                      (widget->isHidden() && parent >= 0 ? " hidden " : " shown ") +
                      (text.isEmpty() ? QByteArray("-") : text.toPercentEncoding());
    if (parent < 0)
        line += ' ' + widget->font().family().toUtf8().toPercentEncoding() + ' ' +
                QByteArray::number(widget->font().pointSize());
    list.write(line + '\n');
    const int self = count++;
    for (const QObject *child : widget->children()) {
        if (const auto *childWidget = qobject_cast<const QWidget *>(child);
            childWidget && !childWidget->isWindow())
            listWidget(list, childWidget, self, count);
    }
}

// The panel's window as the bare program is to build it; gives the number of widgets.
int writeWidgetList(const QString &path, const QString &folder)
{
    SerialPortLibrary unopened;
    PanelWindow form(unopened, folder);
    QFile list(path);
    if (!list.open(QIODevice::WriteOnly))
        return 0;
    int count = 0;
    listWidget(list, &form, -1, count);
    return count;
}

// An X server of the benchmark's own when DISPLAY names none.
std::unique_ptr<QProcess> startXvfb()
{
    auto xvfb = std::make_unique<QProcess>();
    // It tells of every display number it found taken on its way to a free one.
    xvfb->setStandardErrorFile(QProcess::nullDevice());
    xvfb->start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (!xvfb->waitForStarted(5000))
        return nullptr;
    QByteArray number;
    while (!number.endsWith('\n') && xvfb->waitForReadyRead(5000))
        number += xvfb->readAllStandardOutput();
    if (number.trimmed().isEmpty())
        return nullptr;
    qputenv("DISPLAY", ":" + number.trimmed());
    return xvfb;
}

// Watches the screen's root window for a top-level window being mapped.
struct MapWatch
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;

    bool connect()
    {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection))
            return false;
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        // A round trip: the server has taken the mask once its answer is in.
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        return true;
    }
    void forget()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection))
            free(event);
    }
    // True once a window of the root is mapped, false when none is within the time-out.
    bool waitForMap()
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < MapTimeoutMs) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
                const bool mapped =
                    (event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                    reinterpret_cast<xcb_map_notify_event_t *>(event)->event == root;
                free(event);
                if (mapped)
                    return true;
            }
            pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&readable, 1, 100);
        }
        return false;
    }
};

// The time from the start until the window was mapped, in ms; negative when it was not.
double timeToMap(MapWatch &watch, const QList<QByteArray> &arguments)
{
    watch.forget();
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = spawnProgram(arguments);
    if (pid < 0)
        return -1;
    const bool mapped = watch.waitForMap();
    const double ms = timer.nsecsElapsed() / 1e6;
    ::kill(pid, SIGTERM);
    const int status = waitForProgram(pid);
    if (!mapped)
        std::fprintf(stderr, "%s: no window mapped (exit status %d)\n", arguments.first().data(),
                     status);
    return mapped ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    QByteArray panel = TRELMO_RADIO_PATH;
    if (const qsizetype at = arguments.indexOf("--panel"); at > 0 && at + 1 < arguments.size())
        panel = arguments.at(at + 1).toLocal8Bit();
    std::printf("trelmo-radio: %s\n", panel.constData());

    QTemporaryDir folder;
    SimReceiver sim;
    if (!startReceiver(sim, folder))
        return 1;
    const QString list = folder.filePath("widgets.txt");
    const int widgets = writeWidgetList(list, folder.path());
    if (widgets == 0)
        return 1;

    std::unique_ptr<QProcess> xvfb;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        xvfb = startXvfb();
        if (!xvfb)
            return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("XDG_RUNTIME_DIR", folder.path().toLocal8Bit());
    MapWatch watch;
    if (!watch.connect()) {
        std::fprintf(stderr, "cannot reach the X server %s\n", qgetenv("DISPLAY").constData());
        return 1;
    }
    std::printf("display %s, %d widgets in each window\n", qgetenv("DISPLAY").constData(), widgets);
    RunTimes panelTimes;
    RunTimes bareTimes;
    for (int round = 0; round < Rounds; ++round) {
        const double panelMs =
            timeToMap(watch, {panel, "--settings-folder", folder.path().toLocal8Bit()});
        const double bareMs = timeToMap(watch, {BAREWINDOW_PATH, list.toLocal8Bit()});
        if (panelMs < 0 || bareMs < 0)
            return 1;
        panelTimes.ms.append(panelMs);
        bareTimes.ms.append(bareMs);
    }
    std::printf("\n== window mapped after the start\n");
    panelTimes.print("trelmo-radio");
    bareTimes.print("bare Qt");
    printVerdict("ratio of the medians trelmo-radio / bare Qt",
                 panelTimes.median() / bareTimes.median(), Goal);
    xcb_disconnect(watch.connection);
    if (xvfb) {
        xvfb->terminate();
        xvfb->waitForFinished(5000);
    }
    return 0;
}
