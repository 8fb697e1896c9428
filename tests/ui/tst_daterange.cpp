// A from/to pair of date boxes kept in order.
#include "ui/daterange.h"

#include <QtTest>

class TstDateRange : public QObject {
    Q_OBJECT
private slots:
    void orderedRange_data() {
        QTest::addColumn<bool>("startMoved");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QDate>("newFrom");
        QTest::addColumn<QDate>("newTo");
        const QDate a(2024, 3, 1), b(2024, 3, 20);
        QTest::newRow("ordered start") << true << a << b << a << b;
        // The start is moved past the end, so the end follows it: from 20 March to 1 March becomes
        // 20 to 20 March.
        QTest::newRow("start after end moves the end") << true << b << a << b << b;
        // The same pair with the end moved pulls the start back instead, giving 1 to 1 March.
        QTest::newRow("end before start moves the start") << false << b << a << a << a;
        QTest::newRow("same day") << false << a << a << a << a;
    }
    void orderedRange() {
        QFETCH(bool, startMoved);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QDate, newFrom);
        QFETCH(QDate, newTo);
        // startMoved tells which box changed; the other box is the one that gets adjusted.
        const Sql::DateRange r = ::orderedRange({from, to}, startMoved);
        QCOMPARE(r.from, newFrom);
        QCOMPARE(r.to, newTo);
    }
};

QTEST_APPLESS_MAIN(TstDateRange)
#include "tst_daterange.moc"
