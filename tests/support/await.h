#pragma once

#include <QDeadlineTimer>
#include <QTest>

#include <functional>

// Waits on a condition in an end-to-end test. A program that does what is awaited does it well
// within AwaitMs; one that does not fails the test at the bound. QTRY_VERIFY, after its bound,
// waits twice as long again to say whether a longer one would have done, so a failing
// end-to-end test took three times its bound to fail.
constexpr int AwaitMs = 5000;

// Waits until the condition holds, up to ms, letting events run meanwhile.
inline bool awaitUntil(const std::function<bool()> &condition, int ms = AwaitMs)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

#define AWAIT_VERIFY_WITH_TIMEOUT(expr, ms)                                                        \
    QVERIFY2(awaitUntil([&] { return bool(expr); }, ms), #expr)
#define AWAIT_VERIFY(expr) AWAIT_VERIFY_WITH_TIMEOUT(expr, AwaitMs)
#define AWAIT_VERIFY2(expr, message)                                                               \
    QVERIFY2(awaitUntil([&] { return bool(expr); }, AwaitMs), message)
// Compares once the values agree or the bound has passed, so that a failure shows both.
#define AWAIT_COMPARE(actual, expected)                                                            \
    do {                                                                                           \
        awaitUntil([&] { return (actual) == (expected); }, AwaitMs);                               \
        QCOMPARE(actual, expected);                                                                \
    } while (false)
