// The writes the windows once made through their datasets, as rules over values: what each
// refuses, that a failing statement leaves nothing written, and that on the server a
// transaction broken off by a deadlock runs again. (The journal's lines of the goods delete
// and the codes are in tst_journal.)
#include "domain/admin/shopinfo.h"
#include "data/db.h"
#include "domain/finance/methods.h"
#include "domain/finance/shifts.h"
#include "domain/master/catalogue.h"
#include "domain/master/parties.h"
#include "domain/master/words.h"
#include "domain/slips/slipdomain.h"
#include "domain/slips/slipkinds.h"
#include "support/testdb.h"

#include <QtTest>

#include <functional>

namespace {

const Words::List Categories{"lb", "lb", "商品类别不可为空！", "商品类别不可重复！"};
const Parties::Book Suppliers{"ghs", "mc", "名称不可为空！", "厂商名称不可重复！"};
const Slips::KindDesc& retail() { return Slips::kindDesc(Slips::Kind::Retail); }

qint64 idOf(const QString& table, const QString& where) {
    return TestDb::scalar(QStringLiteral("select id from %1 where %2").arg(table, where)).toLongLong();
}

// A shop with one goods row whose code is not its initials, a supplier, a category, a
// retail slip's working line, and this till's shift open with a float of 100.
void fixture() {
    QVERIFY(std::holds_alternative<Shifts::Shift>(Shifts::start(D("100"))));
    TestDb::exec("insert into sp (lb, txm, ppgg, dw, kcsl, kcjg, kcje) values ('饮料', 'X1', '可口可乐', '瓶', ?, ?, ?)",
                 {R("5"), R("2"), R("10")});
    TestDb::exec("insert into ghs (mc) values ('甲厂')");
    TestDb::exec("insert into lb (lb) values ('饮料')");
    TestDb::exec("insert into xsglc (dh, txm, ppgg, dw, sl, jg, je, cbjg, cbje, maoli, bj) "
                 "values ('XSD20240301001', 'X1', '可口可乐', '瓶', ?, ?, ?, ?, ?, ?, 'dz')",
                 {R("1"), R("3"), R("3"), R("2"), R("2"), R("1")});
}

Shop::Info shopNamed(const QString& name, const QString& header) {
    Shop::Info info = Shop::read();
    info.insert("mczc", name);
    info.insert("mcdy", header);
    return info;
}

// WeChat hidden in the method list.
void weChatHidden() {
    Methods::Method m = Methods::all().at(1);
    m.hidden = true;
    const auto saved = Methods::save(m);
    if (const QString* refusal = std::get_if<QString>(&saved)) throw Db::Error(*refusal);
}

// The shift handed over with the float counted.
void handedOver() {
    const auto closed = Shifts::close(Shifts::currentId(), {{Methods::Cash, D("100")}});
    if (const QString* refusal = std::get_if<QString>(&closed)) throw Db::Error(*refusal);
}

// The repeated scan at the till: the working line edited to two.
void scannedAgain() {
    const qint64 line = idOf("xsglc", "dh='XSD20240301001'");
    const auto edited = Slips::editedLine(retail(), line, {D("2"), {}}, {D("3"), {}});
    Slips::editWorkingLine(retail(), line, std::get<Slips::Line>(edited));
}

struct Case {
    const char* name;
    std::function<void()> run;       // the rule as its window calls it
    QString table, event;            // a statement it runs
    std::function<QString()> effect; // what it wrote, as text
    QString done;                    // the effect once it ran
};

QList<Case> cases() {
    return {
        {"goods delete", [] { Catalogue::remove(idOf("sp", "txm='X1'")); }, "sp", "delete",
         [] { return QString::number(TestDb::count("sp")); }, "0"},
        {"pinyin codes",
         [] {
             const auto r = Catalogue::regenerateCodes({idOf("sp", "txm='X1'")});
             if (!std::holds_alternative<QList<qint64>>(r)) throw Db::Error(std::get<Words::Refusal>(r).text);
         },
         "sp", "update", [] { return TestDb::scalar("select txm from sp").toString(); }, "KKKL"},
        {"party delete", [] { Parties::remove(Suppliers, idOf("ghs", "mc='甲厂'")); }, "ghs", "delete",
         [] { return QString::number(TestDb::count("ghs")); }, "0"},
        {"word delete", [] { Words::remove(Categories, idOf("lb", "lb='饮料'")); }, "lb", "delete",
         [] { return QString::number(TestDb::count("lb")); }, "0"},
        {"shop", [] { QVERIFY(!Shop::save(shopNamed("老街小卖部", "老街小卖部"))); }, "danwei", "update",
         [] { return Shop::read().value("mczc"); }, "老街小卖部"},
        {"repeated scan", scannedAgain, "xsglc", "update",
         [] { return TestDb::scalar("select sl from xsglc").toString() + u'/' + TestDb::scalar("select maoli from xsglc").toString(); },
         QString::number(D("2").raw()) + u'/' + QString::number(D("2").raw())},
        {"payment method", weChatHidden, "skfs", "update",
         [] { return TestDb::scalar("select yc from skfs where mc='微信'").toString(); }, "1"},
        {"handover", handedOver, "jb", "update",
         [] { return TestDb::scalar("select zt from jb").toString() + u'/' + QString::number(TestDb::count("jbmx")); },
         QStringLiteral("已交班/5")},   // a count per method
    };
}

void addCases() {
    QTest::addColumn<int>("index");
    const QList<Case> all = cases();
    for (int i = 0; i < all.size(); ++i) QTest::newRow(all[i].name) << i;
}

} // namespace

class TstWriteRules : public QObject {
    Q_OBJECT
private slots:
    void refusals();
    void failingStatementWritesNothing_data() { addCases(); }
    void failingStatementWritesNothing();
    void runsAgainAfterDeadlock_data() { addCases(); }
    void runsAgainAfterDeadlock();
};

// What each rule refuses, and that a refusal writes nothing.
void TstWriteRules::refusals() {
    TestDb db;
    fixture();
    const auto refusedWith = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const Db::Error& e) {
            return e.text();
        }
        return QString();
    };
    // Rows another PC deleted first.
    QCOMPARE(refusedWith([] { Catalogue::remove(999); }), QStringLiteral("没有可删除的记录"));
    QCOMPARE(refusedWith([] { Parties::remove(Suppliers, 999); }), QStringLiteral("没有可删除的记录"));
    QCOMPARE(refusedWith([] { Words::remove(Categories, 999); }), QStringLiteral("没有可删除的记录"));
    QCOMPARE(refusedWith([] { Slips::editWorkingLine(retail(), 999, Slips::Line{}); }), QStringLiteral("没有可修改的记录"));

    // Codes that would make two goods rows one.
    TestDb::exec("insert into sp (lb, txm, ppgg, dw) values ('饮料', 'KKKL', '可口可乐', '瓶')");
    const auto codes = Catalogue::regenerateCodes({idOf("sp", "txm='X1'")});
    QVERIFY(std::holds_alternative<Words::Refusal>(codes));
    QCOMPARE(std::get<Words::Refusal>(codes).text, QStringLiteral("“KKKL 可口可乐（瓶）”生成拼音码后与其他商品重复，编码未作修改！"));
    QCOMPARE(TestDb::count("sp", "txm='X1'"), 1);
    QCOMPARE(TestDb::count("czrz"), 0);

    // The shop's name and print header, in that order.
    const QList<std::tuple<QString, QString, QString, QString>> shop{
        {"", "", "店铺名称不可为空！", "mczc"}, {" ", "抬头", "店铺名称不可为空！", "mczc"}, {"店", "  ", "打印抬头不可为空！", "mcdy"}};
    const QString before = Shop::read().value("mczc");
    for (const auto& [name, header, text, field] : shop) {
        const auto refused = Shop::save(shopNamed(name, header));
        QVERIFY(refused);
        QCOMPARE(refused->text, text);
        QCOMPARE(refused->field, field);
        QVERIFY(!refused->warning);
    }
    QCOMPARE(Shop::read().value("mczc"), before);
}

void TstWriteRules::failingStatementWritesNothing() {
    QFETCH(int, index);
    TestDb db;
    fixture();
    const Case c = cases().at(index);
    const QString before = c.effect();
    if (c.event == "delete") TestDb::failDeletes(c.table, "磁盘已满");
    else TestDb::failUpdates(c.table, "磁盘已满");
    QString error;
    try {
        c.run();
    } catch (const Db::Error& e) {
        error = e.text();
    }
    QVERIFY2(error.contains("磁盘已满"), qPrintable(error));
    QCOMPARE(c.effect(), before);
    QCOMPARE(TestDb::count("czrz"), 0);
}

// On SQLite nothing breaks off, and the rule runs once.
void TstWriteRules::runsAgainAfterDeadlock() {
    QFETCH(int, index);
    TestDb db;
    fixture();
    const Case c = cases().at(index);
    TestDb::breakOffOnce(c.table, c.event);
    try {
        c.run();
    } catch (const Db::Error& e) {
        QFAIL(qPrintable(e.text()));
    }
    QCOMPARE(c.effect(), c.done);
}

QTEST_MAIN(TstWriteRules)
#include "tst_writerules.moc"
