// Condition lines keep the shapes the lists have always had, so the same rows are selected:
// "where …" first, then "and …" or "or …", values bound, never spliced.
#include "data/dialect.h"
#include "data/sql.h"

#include <QtTest>

// Registers Sql::Where as a metatype so it can be a QTest data column.
Q_DECLARE_METATYPE(Sql::Where)

class TestSql : public QObject {
    Q_OBJECT
private slots:
    void whereLines_data() {
        QTest::addColumn<Sql::Where>("where");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QVariantList>("values");
        // Every like condition ends in this text, with the backslash as its escape character.
        const QString like = QStringLiteral(" like ? escape '\\'");
        // The first condition opens with where, add joins with and, addOr with or; values are
        // bound in the order added.
        QTest::newRow("first where, then and, or")
            << Sql::Where().add("shbj=?", {"未审核"}).add("qk<>0").addOr("dh=?", {"D1"})
            << QStringList{"where shbj=?", "and qk<>0", "or dh=?"} << QVariantList{"未审核", "D1"};
        QTest::newRow("typed text is literal")
            << Sql::Where().like("kh", "50%_\\") << QStringList{"where kh" + like} << QVariantList{"%50\\%\\_\\\\%"};
        // like with empty text still adds a condition bound to %%; likeIfTyped adds nothing for
        // empty text, so txm becomes the second line and opens with and.
        QTest::newRow("an empty box: always tested, or not at all")
            << Sql::Where().like("jsr", "").likeIfTyped("dh", "").likeIfTyped("txm", "K")
            << QStringList{"where jsr" + like, "and txm" + like} << QVariantList{"%%", "%K%"};
        // Both ends are inclusive and bound as ISO date text; a range of nullopt adds no
        // condition.
        QTest::newRow("dates, both days in")
            << Sql::Where().within("rq", Sql::DateRange{QDate(2024, 3, 1), QDate(2024, 3, 15)}).within("kdrq", std::nullopt)
            << QStringList{"where rq>=? and rq<=?"} << QVariantList{"2024-03-01", "2024-03-15"};
        // then appends another Where, and its opening where is written as and.
        QTest::newRow("joined: its where becomes and")
            << Sql::Where().add("ppgg=?", {"可乐"}).then(Sql::Where().add("sl>0").add("rq=?", {"2024-03-01"}))
            << QStringList{"where ppgg=?", "and sl>0", "and rq=?"} << QVariantList{"可乐", "2024-03-01"};
        QTest::newRow("nothing") << Sql::Where().likeIfTyped("kh", "") << QStringList{} << QVariantList{};
    }
    void whereLines() {
        QFETCH(Sql::Where, where);
        QFETCH(QStringList, lines);
        QFETCH(QVariantList, values);
        // Select puts its own text, each added line, then the order clause, one per line.
        const Sql::Select s = Sql::Select("select * from xsglz").add(where).add("order by id");
        QCOMPARE(s.text(), (QStringList{"select * from xsglz"} + lines + QStringList{"order by id"}).join('\n'));
        QCOMPARE(s.values(), values);
        QCOMPARE(where.isEmpty(), lines.isEmpty());
    }

    // The few words the engines read differently; a string literal is never touched.
    void dialect_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("sqlite");
        QTest::addColumn<QString>("postgres");
        // Built through Sql so the rewrite is tested on exactly what Where emits.
        const QString like = Sql::Select("select * from kh").add(Sql::Where().like("kh", "a")).text();
        // Only PostgreSQL turns like into ilike; SQLite keeps the text as is.
        QTest::newRow("search box") << like << like << QString(like).replace(" like ", " ilike ");
        QTest::newRow("planner hint") << "select * from xsfx NOT INDEXED where rq>=?"
                                      << "select * from xsfx NOT INDEXED where rq>=?" << "select * from xsfx where rq>=?";
        QTest::newRow("row lock") << "select id from sp where id=? for update" << "select id from sp where id=?"
                                  << "select id from sp where id=? for update";
        // Doubled quotes inside the literal do not end it, so nothing within it is rewritten for
        // either engine.
        QTest::newRow("inside a literal") << "select 'x like ? escape ''\'' for update NOT INDEXED' from kh"
                                          << "select 'x like ? escape ''\'' for update NOT INDEXED' from kh"
                                          << "select 'x like ? escape ''\'' for update NOT INDEXED' from kh";
        // Only a bare sum(...) without an alias gets one named after its own text on PostgreSQL;
        // aliased sums, count(*), arithmetic and the literal are left alone.
        QTest::newRow("unnamed aggregates") << "SELECT sum(jj),sum(kcsl) as s,count(*),sum(a)-sum(b),'x,from' FROM sp"
                                            << "SELECT sum(jj),sum(kcsl) as s,count(*),sum(a)-sum(b),'x,from' FROM sp"
                                            << "SELECT sum(jj) as \"sum(jj)\",sum(kcsl) as s,count(*),sum(a)-sum(b),'x,from' FROM sp";
        // A doubled quote in an earlier literal must not shift the scan, so the words after it are
        // still rewritten.
        QTest::newRow("a literal before") << "select 'it''s' from kh where kh like ? escape '\\' for update"
                                          << "select 'it''s' from kh where kh like ? escape '\\'"
                                          << "select 'it''s' from kh where kh ilike ? escape '\\' for update";
    }
    void dialect() {
        QFETCH(QString, sql);
        QFETCH(QString, sqlite);
        QFETCH(QString, postgres);
        QCOMPARE(Db::Dialect::statement(sql, Db::Dialect::Engine::Sqlite), sqlite);
        QCOMPARE(Db::Dialect::statement(sql, Db::Dialect::Engine::Postgres), postgres);
    }

    // Sums and decimal columns on the server come as text: read as the integers they are; text stays.
    void dialectValues() {
        const int numeric = 1700, text = 25;
        // An 18-digit value above 2^53, more than a double holds exactly, must come back as the
        // same qlonglong.
        QCOMPARE(Db::Dialect::value(QString("922337203685477580"), numeric), QVariant(922337203685477580LL));
        QCOMPARE(Db::Dialect::value(QString("0012"), text), QVariant(QString("0012")));
        // A fraction from a numeric column stays text.
        QCOMPARE(Db::Dialect::value(QString("1.5"), numeric), QVariant(QString("1.5")));
    }
};

// Runs the tests without creating any application object.
QTEST_APPLESS_MAIN(TestSql)
#include "tst_sql.moc"
