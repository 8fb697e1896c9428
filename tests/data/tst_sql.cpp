// Condition lines keep the shapes the lists have always had, so the same rows are selected:
// "where …" first, then "and …" or "or …", values bound, never spliced.
#include "data/sql.h"

#include <QtTest>

Q_DECLARE_METATYPE(Sql::Where)

class TestSql : public QObject {
    Q_OBJECT
private slots:
    void whereLines_data() {
        QTest::addColumn<Sql::Where>("where");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QVariantList>("values");
        const QString like = QStringLiteral(" like ? escape '\\'");
        QTest::newRow("first where, then and, or")
            << Sql::Where().add("shbj=?", {"未审核"}).add("qk<>0").addOr("dh=?", {"D1"})
            << QStringList{"where shbj=?", "and qk<>0", "or dh=?"} << QVariantList{"未审核", "D1"};
        QTest::newRow("typed text is literal")
            << Sql::Where().like("kh", "50%_\\") << QStringList{"where kh" + like} << QVariantList{"%50\\%\\_\\\\%"};
        QTest::newRow("an empty box: always tested, or not at all")
            << Sql::Where().like("jsr", "").likeIfTyped("dh", "").likeIfTyped("txm", "K")
            << QStringList{"where jsr" + like, "and txm" + like} << QVariantList{"%%", "%K%"};
        QTest::newRow("dates, both days in")
            << Sql::Where().within("rq", Sql::DateRange{QDate(2024, 3, 1), QDate(2024, 3, 15)}).within("kdrq", std::nullopt)
            << QStringList{"where rq>=? and rq<=?"} << QVariantList{"2024-03-01", "2024-03-15"};
        QTest::newRow("joined: its where becomes and")
            << Sql::Where().add("ppgg=?", {"可乐"}).then(Sql::Where().add("sl>0").add("rq=?", {"2024-03-01"}))
            << QStringList{"where ppgg=?", "and sl>0", "and rq=?"} << QVariantList{"可乐", "2024-03-01"};
        QTest::newRow("nothing") << Sql::Where().likeIfTyped("kh", "") << QStringList{} << QVariantList{};
    }
    void whereLines() {
        QFETCH(Sql::Where, where);
        QFETCH(QStringList, lines);
        QFETCH(QVariantList, values);
        const Sql::Select s = Sql::Select("select * from xsglz").add(where).add("order by id");
        QCOMPARE(s.text(), (QStringList{"select * from xsglz"} + lines + QStringList{"order by id"}).join('\n'));
        QCOMPARE(s.values(), values);
        QCOMPARE(where.isEmpty(), lines.isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestSql)
#include "tst_sql.moc"
