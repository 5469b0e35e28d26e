/*
 * Types into a real QLineEdit with a PortCompleter on it and checks the list that opens, the text
 * left in the box and the entries behind the list. The PortBox helper builds a small window whose
 * completer asks a source for the ports; usually that source reads the helper's own ports list, so
 * a test plugs and unplugs by changing the list. focusBox() has to succeed before keys are sent.
 * Other tests call SerialPorts itself, with links in a temporary folder, a pseudo-terminal or the
 * machine's own ports.
 */
#include "platformcode.h"
#include "portcompleter.h"
#include "pseudoterminal.h"
#include "serialports.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

// Checks the completion list of the port box: what it offers, how typing narrows it, what
// choosing an entry puts into the box, that any name can still be typed, and that the list
// follows the ports the system has.
class TestPortCompleter : public QObject
{
    Q_OBJECT

private slots:
    void offersTheSystemsPorts();
    void typingFilters_data();
    void typingFilters();
    void choosingPutsTheName_data();
    void choosingPutsTheName();
    void anyNameCanBeTyped_data();
    void anyNameCanBeTyped();
    void followsTheSystemsPorts();
    void stableNames();
    void stableNamesTakeTheDevicesDescription();
    void portsGoByTheNameThatOpensThem();
    void listIsAsWideAsItsLongestEntry();
    void defaultSourceWithPseudoTerminal();
};

// Names the entry in a failed comparison.
char *toString(const PortEntry &entry)
{
    // QCOMPARE finds this function by the type of the entry and frees the returned string with
    // delete[], which suits what QTest::toString allocates.
    return QTest::toString(entry.name + " | " + entry.description);
}

namespace {

const QString ById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

// The entries differ in what can match: ttyACM0 has no description, and the stable name holds
// FT232R and USB in its path, so a search can hit an entry by its name, its description or both.
QList<PortEntry> adapters()
{
    return {{"ttyUSB0", "FT232R USB UART"},
            {"ttyUSB1", "CP2102 USB to UART Bridge Controller"},
            {"ttyACM0", ""},
            {ById, "stable name of ttyUSB0"}};
}

// The port box in a window, with a second box to take the focus away.
struct PortBox
{
    explicit PortBox(QList<PortEntry> entries = adapters()) : ports(std::move(entries))
    {
        // The source captures this and reads ports anew at each call, so a later change to the
        // field reaches the completer. The object must therefore stay where it was made.
        build([this] { return this->ports; });
    }

    explicit PortBox(PortCompleter::PortSource source) { build(std::move(source)); }

    void build(PortCompleter::PortSource source)
    {
        auto *layout = new QVBoxLayout(&window);
        box = new QLineEdit(&window);
        other = new QLineEdit(&window);
        layout->addWidget(box);
        layout->addWidget(other);
        completer = new PortCompleter(box, std::move(source));
        window.show();
        // Focus starts elsewhere, so that focusBox() brings the box a real focus change.
        other->setFocus();
    }

    bool focusBox()
    {
        // A widget has the keyboard focus only in the active window, so hasFocus() would be false
        // before activation. If the window never becomes active the result is false, which the
        // caller checks.
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        box->setFocus();
        return box->hasFocus();
    }

    QStringList offered() const
    {
        QStringList texts;
        QAbstractItemModel *model = completer->completionModel();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, 0).data().toString();
        return texts;
    }

    bool popupShown() const { return completer->popup()->isVisible(); }

    // Declared before window, so it is destroyed after it: the completer's source can read this
    // list as long as the widgets live.
    QList<PortEntry> ports;
    QWidget window;
    QLineEdit *box = nullptr;
    QLineEdit *other = nullptr;
    PortCompleter *completer = nullptr;
};

} // namespace

void TestPortCompleter::offersTheSystemsPorts()
{
    PortBox port;
    QVERIFY(port.focusBox());
    // With nothing typed, each entry is there in source order. Name and description are joined by
    // a long dash between blanks, and an entry without a description, ttyACM0, is its name alone.
    QCOMPARE(port.offered(), QStringList({"ttyUSB0 \u2014 FT232R USB UART",
                                          "ttyUSB1 \u2014 CP2102 USB to UART Bridge Controller",
                                          "ttyACM0", ById + " \u2014 stable name of ttyUSB0"}));
    QVERIFY(!port.popupShown());
}

void TestPortCompleter::typingFilters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("names");
    // Case does not count, and a match anywhere in the name or description will do. The letters
    // usb drop only ttyACM0, while ft232r finds ttyUSB0 by its description and the stable name by
    // its path.
    QTest::newRow("part of the name, other case")
        << "usb" << QStringList{"ttyUSB0", "ttyUSB1", ById};
    QTest::newRow("the adapter's chip") << "cp2102" << QStringList{"ttyUSB1"};
    QTest::newRow("name and description") << "ft232r" << QStringList{"ttyUSB0", ById};
    QTest::newRow("stable names") << "by-id" << QStringList{ById};
    QTest::newRow("whole name") << "ttyACM0" << QStringList{"ttyACM0"};
    QTest::newRow("no such port") << "ttyS7" << QStringList{};
}

void TestPortCompleter::typingFilters()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, names);
    PortBox port;
    QVERIFY(port.focusBox());
    QTest::keyClicks(port.box, typed);
    QStringList offeredNames;
    // Cuts the text at the dash to get the name; section() returns the whole text where there is
    // no dash, as for ttyACM0.
    for (const QString &text : port.offered())
        offeredNames << text.section(" \u2014 ", 0, 0);
    QCOMPARE(offeredNames, names);
    QCOMPARE(port.popupShown(), !names.isEmpty());
    QCOMPARE(port.box->text(), typed);
}

void TestPortCompleter::choosingPutsTheName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("chosen");
    // No row is selected when the list opens, so the first Down goes to the first match and the
    // second to the next: usb and two steps give ttyUSB1.
    QTest::newRow("first of usb") << "usb" << 1 << "ttyUSB0";
    QTest::newRow("second of usb") << "usb" << 2 << "ttyUSB1";
    QTest::newRow("by description") << "bridge" << 1 << "ttyUSB1";
    QTest::newRow("stable name") << "a50285" << 1 << ById;
}

void TestPortCompleter::choosingPutsTheName()
{
    QFETCH(QString, typed);
    QFETCH(int, downs);
    QFETCH(QString, chosen);
    PortBox port;
    QVERIFY(port.focusBox());
    QTest::keyClicks(port.box, typed);
    QVERIFY(port.popupShown());
    // Keys go to the popup because it handles them while it is open; Return then puts the bare
    // name in the box, without the description.
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(port.completer->popup(), Qt::Key_Down);
    QTest::keyClick(port.completer->popup(), Qt::Key_Return);
    QCOMPARE(port.box->text(), chosen);
    QVERIFY(!port.popupShown());
    // Typing goes on in the box after a choice.
    QTest::keyClicks(port.box, ":");
    QCOMPARE(port.box->text(), chosen + ":");
}

void TestPortCompleter::anyNameCanBeTyped_data()
{
    QTest::addColumn<bool>("withPorts");
    QTest::addColumn<QString>("typed");
    QTest::newRow("a name not listed") << true << "/dev/ttyAMA0";
    // The list is open up to ttyUSB0 and has to close at the x, which leaves no match.
    QTest::newRow("past a listed name") << true << "ttyUSB0x";
    QTest::newRow("COM name with colon") << true << "COM1:";
    QTest::newRow("no port on the system") << false << "ttyUSB0";
}

void TestPortCompleter::anyNameCanBeTyped()
{
    QFETCH(bool, withPorts);
    QFETCH(QString, typed);
    PortBox port(withPorts ? adapters() : QList<PortEntry>{});
    QVERIFY(port.focusBox());
    QTest::keyClicks(port.box, typed);
    QCOMPARE(port.box->text(), typed);
    QVERIFY(!port.popupShown());
    // Escape on a shown list leaves the typed text alone.
    port.box->clear();
    QTest::keyClicks(port.box, "tty");
    // The letters tty occur in every entry of adapters(), in the stable one through its
    // description, so the list opens exactly when there are ports.
    QCOMPARE(port.popupShown(), withPorts);
    if (withPorts)
        QTest::keyClick(port.completer->popup(), Qt::Key_Escape);
    QCOMPARE(port.box->text(), "tty");
    QVERIFY(!port.popupShown());
}

void TestPortCompleter::followsTheSystemsPorts()
{
    PortBox port(QList<PortEntry>{{"ttyUSB0", "FT232R USB UART"}});
    QVERIFY(port.focusBox());
    QCOMPARE(port.completer->entries().size(), 1);

    // Plugged in while the box has the focus: there when typing starts.
    port.ports.append(PortEntry{"ttyUSB1", "CP2102"});
    QTest::keyClicks(port.box, "tty");
    QCOMPARE(port.offered().size(), 2);

    // Unplugged while elsewhere: gone when the box gets the focus again.
    port.ports.removeFirst();
    port.other->setFocus();
    port.box->setFocus();
    QCOMPARE(port.completer->entries(), port.ports);

    // Plugged in after a choice: there when typing starts again.
    port.box->clear();
    QTest::keyClicks(port.box, "tty");
    QTest::keyClick(port.completer->popup(), Qt::Key_Down);
    QTest::keyClick(port.completer->popup(), Qt::Key_Return);
    QCOMPARE(port.box->text(), "ttyUSB1");
    port.ports.append(PortEntry{"ttyUSB2", ""});
    port.box->clear();
    QTest::keyClicks(port.box, "usb2");
    QCOMPARE(port.offered(), QStringList{"ttyUSB2"});
}

void TestPortCompleter::stableNames()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dev;
    QVERIFY(dev.isValid());
    // mkpath() makes the parents too. The folder not-a-port lies among the links and must not turn
    // up as an entry.
    QVERIFY(QDir(dev.path()).mkpath("serial/by-id/not-a-port"));
    QFile device(dev.filePath("ttyUSB7"));
    QVERIFY(device.open(QIODevice::WriteOnly));
    const QString folder = dev.filePath("serial/by-id");
    // As udev makes them: relative links up to the device.
    QVERIFY(QFile::link("../../ttyUSB7", folder + "/usb-Test_Adapter-if00-port10"));
    QVERIFY(QFile::link("../../ttyUSB7", folder + "/usb-Test_Adapter-if00-port2"));

    const QList<PortEntry> entries = SerialPorts::stableNames(folder);
    // Numbers in the names sort by value: port2 comes before port10, though plain text order would
    // put port10 first.
    QCOMPARE(entries, QList<PortEntry>(
                          {{folder + "/usb-Test_Adapter-if00-port2", "stable name of ttyUSB7"},
                           {folder + "/usb-Test_Adapter-if00-port10", "stable name of ttyUSB7"}}));
    QVERIFY(SerialPorts::stableNames(dev.filePath("no-such-folder")).isEmpty());
#else
    QSKIP("the links of /dev/serial/by-id are made by udev");
#endif
}

void TestPortCompleter::stableNamesTakeTheDevicesDescription()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dev;
    QVERIFY(dev.isValid());
    QVERIFY(QDir(dev.path()).mkpath("serial/by-id"));
    const QString folder = dev.filePath("serial/by-id");
    QVERIFY(QFile::link("../../ttyUSB0", folder + "/usb-FTDI_FT232R_USB_UART_A5-if00-port0"));
    QVERIFY(QFile::link("../../ttyACM0", folder + "/usb-Arduino-if00"));

    // The link targets do not exist in this folder, so the description comes from the ports passed
    // in, found by the device name the link ends in. ttyACM0 has an empty description and falls
    // back to "stable name of ttyACM0"; ttyUSB1 has no link and yields no entry.
    const QList<PortEntry> entries = SerialPorts::stableNames(
        folder, {{"ttyUSB0", "FT232R USB UART"}, {"ttyUSB1", "CP2102"}, {"ttyACM0", ""}});
    QCOMPARE(entries, QList<PortEntry>({{folder + "/usb-Arduino-if00", "stable name of ttyACM0"},
                                        {folder + "/usb-FTDI_FT232R_USB_UART_A5-if00-port0",
                                         "FT232R USB UART on ttyUSB0"}}));
#else
    QSKIP("the links of /dev/serial/by-id are made by udev");
#endif
}

// What the list offers, and what a failed open lists, opens the port when typed: a name for a
// device in /dev, the path for one deeper down, and nothing for a port the system lists
// without its device (a container without /dev/ttyS0).
void TestPortCompleter::portsGoByTheNameThatOpensThem()
{
    SKIP_WITHOUT_LINUX_CODE("the names that open a port in /dev");
    // The pseudo-terminal below is compiled where the Linux code is.
#ifdef Q_OS_LINUX
    PseudoTerminal pty;
    QVERIFY(pty.isOpen());
    QTemporaryDir dev;
    QVERIFY(dev.isValid());
    const QString ptyName = pty.slavePath().mid(int(qstrlen("/dev/")));
    const auto port = [](const QString &device, const QString &name, const QString &what) {
        SystemPort listed;
        listed.device = device;
        listed.name = name;
        listed.description = what;
        return listed;
    };
    const QList<SystemPort> ports{port(pty.slavePath(), ptyName, "pty"),
                                  port(dev.filePath("ttyS31"), "ttyS31", "16550A"),
                                  port("/dev/null", "null", "device")};
    // The pseudo-terminal lies in a folder below /dev and keeps its whole path, ttyS31 was never
    // created in the temporary folder and is left out, and /dev/null stands directly in /dev and
    // goes by null.
    QCOMPARE(SerialPorts::typeable(ports),
             QList<PortEntry>({{pty.slavePath(), "pty"}, {"null", "device"}}));
#endif
}

void TestPortCompleter::listIsAsWideAsItsLongestEntry()
{
    const QString longest = ById + " \u2014 FT232R USB UART on ttyUSB0";
    PortBox port({{"ttyUSB0", "FT232R USB UART"}, {ById, "FT232R USB UART on ttyUSB0"}});
    port.box->setFixedWidth(49);
    QVERIFY(port.focusBox());
    QTest::keyClicks(port.box, "usb");
    QTRY_VERIFY(port.popupShown());
    QAbstractItemView *list = port.completer->popup();
    const QRect screen = port.box->screen()->availableGeometry();
    const int needed = list->fontMetrics().horizontalAdvance(longest);
    // The list must fit the longest entry, or fill the screen width where the entry is wider
    // still: an entry of 900 pixels on an 800 pixel screen asks for 800.
    QVERIFY2(list->width() >= std::min(needed, screen.width()),
             qPrintable(QString("list %1 px wide, entry %2 px").arg(list->width()).arg(needed)));
    QVERIFY(list->width() <= screen.width());
    QVERIFY(screen.contains(list->geometry()));
    // Narrowing the choice keeps the width the entries need.
    QTest::keyClicks(port.box, "0");
    // The text is now usb0, which matches ttyUSB0 by name and the stable name by its description,
    // so the list stays up.
    QTRY_VERIFY(port.popupShown());
    QVERIFY(list->width() >= std::min(needed, screen.width()));
}

void TestPortCompleter::defaultSourceWithPseudoTerminal()
{
#ifdef Q_OS_UNIX
    PseudoTerminal pty;
    QVERIFY(pty.isOpen());
    const QString slave = pty.slavePath();

    // What the machine has is unknown, so the loop checks rules that hold for any set of ports: no
    // empty name, no name twice, and no stable name whose link leads nowhere.
    const QList<PortEntry> entries = SerialPorts::available();
    QStringList names;
    for (const PortEntry &entry : entries) {
        QVERIFY(!entry.name.isEmpty());
        QVERIFY2(!names.contains(entry.name), qPrintable(entry.name));
        names << entry.name;
        if (entry.name.startsWith("/dev/serial/by-id/"))
            QVERIFY2(QFileInfo::exists(entry.name), qPrintable(entry.name));
    }
    bool ptyListed = false;
    // Whether the system lists a pseudo-terminal differs, so this is only logged and never fails
    // the test.
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ptyListed = ptyListed || info.systemLocation() == slave;
    qInfo("system ports: %s; the pseudo-terminal %s is %s", qPrintable(names.join(", ")),
          qPrintable(slave), ptyListed ? "listed" : "not listed by QSerialPortInfo");

    PortBox port(SerialPorts::available);
    QVERIFY(port.focusBox());
    QCOMPARE(port.completer->entries().size(), entries.size());
#else
    QSKIP("pseudo-terminals are a POSIX device");
#endif
}

QTEST_MAIN(TestPortCompleter)
#include "test_portcompleter.moc"
