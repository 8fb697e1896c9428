#include "data/rowstore.h"

#include <QDate>
#include <QTest>

using Cells = QList<QVariant>;
Q_DECLARE_METATYPE(Cells)

namespace {

// The same type and nullness, and an equal value.
bool same(const QVariant& a, const QVariant& b) {
    return a.metaType() == b.metaType() && a.isNull() == b.isNull() && (a.isNull() || a == b);
}

QString shown(const QVariant& v) {
    return QStringLiteral("%1(%2%3)").arg(QString::fromLatin1(v.typeName() ? v.typeName() : "invalid"),
                                          v.isNull() ? QStringLiteral("null ") : QString(), v.toString());
}

} // namespace

class TestRowStore : public QObject {
    Q_OBJECT
private slots:
    // One column's cells in, the same cells out: SQLite lets a column mix types, the server
    // sends typed nulls, and a text may be empty without being null.
    void cellsComeBackAsTheyWent_data() {
        QTest::addColumn<Cells>("cells");
        const QVariant nullText{QMetaType::fromType<QString>()};
        const QVariant nullInt{QMetaType::fromType<qlonglong>()};
        QTest::newRow("integers and nulls") << Cells{nullText, qlonglong(5), nullText, qlonglong(-7)};
        QTest::newRow("ints stay ints") << Cells{1, 2, QVariant(QMetaType::fromType<int>())};
        QTest::newRow("texts, empty and null") << Cells{QStringLiteral("可乐"), QString(), QStringLiteral(""), nullText};
        QTest::newRow("doubles") << Cells{2.5, nullText, -0.125};
        QTest::newRow("mixed types") << Cells{qlonglong(1), QStringLiteral("x"), nullText, 2.5, qlonglong(3)};
        QTest::newRow("nulls of two types") << Cells{nullText, qlonglong(4), nullInt};
        QTest::newRow("integer then int") << Cells{qlonglong(1), 2};
        QTest::newRow("only nulls") << Cells{nullText, QVariant(), nullText};
        QTest::newRow("bytes (a stored sort key) and nulls") << Cells{QByteArray("\x01\x00k", 3), nullText, QByteArray("ab")};
        QTest::newRow("a date among texts") << Cells{QStringLiteral("a"), QDate(2024, 3, 15), QStringLiteral("b")};
    }
    void cellsComeBackAsTheyWent() {
        QFETCH(Cells, cells);
        RowStore s;
        s.reset(2);
        for (int i = 0; i < cells.size(); ++i) s.append({qlonglong(i), cells[i]});
        QCOMPARE(s.count(), cells.size());
        for (int i = 0; i < cells.size(); ++i) {
            const QVariant got = s.value(i, 1);
            QVERIFY2(same(got, cells[i]), qPrintable(QStringLiteral("row %1: %2 for %3").arg(i).arg(shown(got), shown(cells[i]))));
            QCOMPARE(s.isNull(i, 1), cells[i].isNull());
            QCOMPARE(s.text(i, 1), cells[i].toString());
            QCOMPARE(s.integer(i, 1), cells[i].toLongLong());
            QCOMPARE(s.integer(i, 0), qlonglong(i));
        }

        // Rows written over with the other cells, then removed and reordered, keep to their rows.
        for (int i = 0; i < cells.size(); ++i) s.setRow(i, {qlonglong(i), cells[cells.size() - 1 - i]});
        s.remove(0);
        std::vector<int> order(size_t(s.count()));
        for (size_t i = 0; i < order.size(); ++i) order[i] = int(order.size() - 1 - i);
        s.reorder(order);
        QCOMPARE(s.count(), cells.size() - 1);
        for (int r = 0; r < s.count(); ++r) {
            const int i = int(s.integer(r, 0));
            QVERIFY(same(s.value(r, 1), cells[cells.size() - 1 - i]));
            QCOMPARE(s.row(r).size(), 2);
        }

        // Once reordered, rows are still written over, removed, added and reordered again, each
        // where the order put it.
        s.setRow(0, {qlonglong(100), cells[0]});
        s.remove(1);
        s.append({qlonglong(101), cells[1]});
        QVERIFY(same(s.value(0, 1), cells[0]));
        QCOMPARE(s.integer(s.count() - 1, 0), 101LL);
        std::vector<qint64> before;
        for (int r = 0; r < s.count(); ++r) before.push_back(s.integer(r, 0));
        std::vector<int> again(size_t(s.count()));
        for (size_t i = 0; i < again.size(); ++i) again[i] = int((i + 2) % again.size());
        s.reorder(again);
        for (int r = 0; r < s.count(); ++r) QCOMPARE(s.integer(r, 0), before[size_t(again[size_t(r)])]);
        QVERIFY(same(s.value(s.count() - 2, 1), cells[0]));   // row 0 went to the end but one
    }
};

QTEST_APPLESS_MAIN(TestRowStore)
#include "tst_rowstore.moc"
