#include "commandqueue.h"

#include <QtTest>
#include <utility>

// The queue that keeps the serial line to one command at a time.
class TestCommandQueue : public QObject
{
    Q_OBJECT

private slots:
    void order_data();
    void order();
    void discardKeepsTheCommandUnderWay();
    void betweenCommandsOnlyWhileOthersWait();
    void afterEveryCommandTheLastIncluded();
    void newerRequestWithTheSameKeyTakesItsPlace();
    void startOnlyOnAFreeLine();
};

namespace {

// A request that logs its name, and runs the nested requests while it is under way, the way
// a memory run lets the user's clicks in during its event runs.
struct Script
{
    CommandQueue queue;
    QStringList log;

    void request(const QString &name, const QStringList &nested = {})
    {
        queue.request([this, name, nested] {
            log << name + " starts";
            QVERIFY(queue.busy());
            for (const QString &inner : nested)
                request(inner);
            log << name + " ends";
        });
    }
};

} // namespace

void TestCommandQueue::order_data()
{
    QTest::addColumn<QStringList>("nested");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nothing under way: runs at once")
        << QStringList() << QStringList{"run starts", "run ends"};
    QTest::newRow("asked for during a run: waits for its end")
        << QStringList{"slider"}
        << QStringList{"run starts", "run ends", "slider starts", "slider ends"};
    QTest::newRow("several: in the order they were asked for")
        << QStringList{"slider", "tune", "open"}
        << QStringList{"run starts",  "run ends",  "slider starts", "slider ends",
                       "tune starts", "tune ends", "open starts",   "open ends"};
}

void TestCommandQueue::order()
{
    QFETCH(QStringList, nested);
    QFETCH(QStringList, expected);
    Script script;
    script.request("run", nested);
    QCOMPARE(script.log, expected);
    QVERIFY(!script.queue.busy());
    QCOMPARE(script.queue.waiting(), 0);
}

void TestCommandQueue::discardKeepsTheCommandUnderWay()
{
    Script script;
    script.queue.request([&] {
        script.request("slider");
        script.request("tune");
        QCOMPARE(script.queue.waiting(), 2);
        script.queue.discardWaiting();
        script.log << "run ends";
    });
    QCOMPARE(script.log, QStringList{"run ends"});
    // The queue works on as before once the discarded requests are gone.
    script.request("open");
    QCOMPARE(script.log, (QStringList{"run ends", "open starts", "open ends"}));
}

// The window takes the user's input between two queued commands, never after the last one
// (the event loop takes over there) and never when nothing waits.
void TestCommandQueue::betweenCommandsOnlyWhileOthersWait()
{
    Script script;
    script.queue.setEventRun([&] { script.log << "between"; });
    script.request("alone");
    QCOMPARE(script.log, (QStringList{"alone starts", "alone ends"}));
    script.log.clear();
    script.request("run", {"slider", "tune"});
    QCOMPARE(script.log, (QStringList{"run starts", "run ends", "between", "slider starts",
                                      "slider ends", "between", "tune starts", "tune ends"}));
}

// Input taken after the last command joins the queue instead of starting a command of its own:
// it runs before the queue goes idle.
void TestCommandQueue::afterEveryCommandTheLastIncluded()
{
    Script script;
    script.queue.setIdleHandler([&] { script.log << "idle"; });
    bool taken = false;
    script.queue.setAfterEachHandler([&] {
        script.log << "after";
        if (!std::exchange(taken, true))
            script.request("slider");
    });
    script.request("tune");
    QCOMPARE(script.log, (QStringList{"tune starts", "tune ends", "after", "slider starts",
                                      "slider ends", "after", "idle"}));
}

// Of the requests that wait, one with the key of a newer one is replaced where it stands;
// other keys and requests without a key keep theirs.
void TestCommandQueue::newerRequestWithTheSameKeyTakesItsPlace()
{
    CommandQueue queue;
    QStringList log;
    auto logged = [&log](const QString &name) { return [&log, name] { log << name; }; };
    queue.request([&] {
        log << "run";
        queue.request(logged("volume 62"), 0);
        queue.request(logged("tune"));
        queue.request(logged("stereo 50"), 2);
        queue.request(logged("volume 61"), 0);
        queue.request(logged("tune again"));
        queue.request(logged("volume 60"), 0);
        QCOMPARE(queue.waiting(), 4);
    });
    QCOMPARE(log, (QStringList{"run", "volume 60", "tune", "stereo 50", "tune again"}));
    // The change under way is not waiting: a newer one goes out after it.
    log.clear();
    queue.request(
        [&] {
            log << "volume 59";
            queue.request(logged("volume 58"), 0);
        },
        0);
    QCOMPARE(log, (QStringList{"volume 59", "volume 58"}));
}

// The start handler tells that the event loop ran just before: only a command that finds the
// line free begins there; those that waited begin behind another.
void TestCommandQueue::startOnlyOnAFreeLine()
{
    Script script;
    script.queue.setStartHandler([&] { script.log << "from the event loop"; });
    script.request("run", {"slider", "tune"});
    script.request("open");
    QCOMPARE(script.log, (QStringList{"from the event loop", "run starts", "run ends",
                                      "slider starts", "slider ends", "tune starts", "tune ends",
                                      "from the event loop", "open starts", "open ends"}));
}

QTEST_APPLESS_MAIN(TestCommandQueue)
#include "test_commandqueue.moc"
