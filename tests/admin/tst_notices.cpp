// Change notices from the one place every write passes: what a transaction wrote is told once
// it commits (never when it rolls back), table by table with the rows' ids where a statement
// names them; and the lists that show those tables follow a change made in another window.
// (That every table any rule writes is told is checked by the test database of every test
// program on SQLite: the engine itself says what each commit wrote.)
#include "domain/admin/changes.h"
#include "domain/admin/journal.h"
#include "ui/admin/journalwindow.h"
#include "data/clock.h"
#include "data/db.h"
#include "domain/master/catalogue.h"
#include "ui/master/pickers.h"
#include "domain/members/members.h"
#include "ui/members/memberwindows.h"
#include "domain/members/pricing.h"
#include "domain/members/promotions.h"
#include "ui/members/promotionwindows.h"
#include "ui/records/sliprecords.h"
#include "domain/records/stocktake.h"
#include "ui/records/stocktakewindow.h"
#include "support/testkit.h"

#include <QApplication>
#include <QtTest>
#include <functional>
#include <utility>
#include <memory>

namespace {

// The notices heard while it lives, as "table:id,id" ("table:" when no row was named).
class Heard {
public:
    Heard() {
        c_ = QObject::connect(Changes::hub(), &Changes::rowsChanged, [this](const QString& table, const QList<qint64>& ids) {
            QStringList named;
            for (qint64 id : ids) named << QString::number(id);
            told_ << table + u':' + named.join(u',');
        });
    }
    ~Heard() { QObject::disconnect(c_); }
    QStringList take() { return std::exchange(told_, {}); }

private:
    QMetaObject::Connection c_;
    QStringList told_;
};

// A window of a list, open and shown, with the number of rows it shows and a change made by
// a rule, as another window or another PC makes it.
struct Follower {
    std::function<QWidget*()> open;
    std::function<int(QWidget*)> rows;
    std::function<void()> change;
};

QString today() { return Clock::today().toString(Qt::ISODate); }
QString number(const char* prefix) { return prefix + Clock::today().toString("yyyyMMdd") + "001"; }

int datasetRows(Dataset* ds) { return ds && ds->isOpen() ? ds->recordCount() : -1; }

qint64 goodsId(const char* code) { return TestDb::scalar("select id from sp where txm=?", {code}).toLongLong(); }

const QList<std::pair<const char*, Follower>>& followers() {
    static const QList<std::pair<const char*, Follower>> all{
        {"members",
         {[] { return new TFhy1; }, [](QWidget* w) { return datasetRows(static_cast<TFhy1*>(w)->dataset()); },
          [] { Members::saveEntry({"C9", "13900000009", "赵六", "普通会员", {}, {}}, std::nullopt); }}},
        {"promotions",
         {[] { return new TFcxgl1; }, [](QWidget* w) { return datasetRows(static_cast<TFcxgl1*>(w)->dataset()); },
          [] {
              Promotions::Entry e;
              e.name = "周末特价";
              e.kind = Pricing::Kind::Special;
              e.goods = goodsId("KL");
              e.price = D("7");
              e.from = Clock::today();
              e.to = Clock::today().addDays(7);
              Promotions::saveEntry(e, std::nullopt);
          }}},
        {"goods picker",
         {[] { return new Picker(goodsForSlipsDesc()); }, [](QWidget* w) { return datasetRows(static_cast<Picker*>(w)->dataset()); },
          [] { Catalogue::saveEntry({"饮料", "雪碧", "XB", "瓶", {}, {}, {}}, std::nullopt); }}},
        {"stocktake",
         {[] { return new TFkcpd1; },
          [](QWidget* w) {
              int counted = 0;
              for (const Stocktake::Line& l : static_cast<TFkcpd1*>(w)->model()->count().lines) counted += l.counted ? 1 : 0;
              return counted;
          },
          [] { Stocktake::scan(TestDb::scalar("select max(id) from kcpd").toLongLong(), "KL"); }}},
        {"journal",
         {[] { return new TFczrz1; }, [](QWidget* w) { return datasetRows(static_cast<TFczrz1*>(w)->dataset()); },
          [] {
              Db::Transaction tx;
              Journal::record(Journal::What::SlipDelete, number("XSD"));
              tx.commit();
          }}},
        {"purchase records",
         {[] { return new TFcggl1; }, [](QWidget* w) { return datasetRows(static_cast<TFcggl1*>(w)->dataset()); },
          [] { savedSlip(Slips::Kind::Purchase, number("CGD"), "甲厂", "1", "2", nullptr, false, {today()}); }}},
        {"sales records",
         {[] { return new TFxsgl1; }, [](QWidget* w) { return datasetRows(static_cast<TFxsgl1*>(w)->dataset()); },
          [] { savedSlip(Slips::Kind::Wholesale, number("PFD"), "张三", "1", "2", nullptr, false, {today()}); }}},
        {"movement records",
         {[] { return new TFrkgl1; }, [](QWidget* w) { return datasetRows(static_cast<TFrkgl1*>(w)->dataset()); },
          [] { savedSlip(Slips::Kind::Movement, number("YDD"), "盘盈", "1", "2", nullptr, false, {today()}); }}},
    };
    return all;
}

} // namespace

class TestNotices : public QObject {
    Q_OBJECT
private slots:
    // One transaction, one notice per table written, after its commit; the ids an insert made
    // and a statement "… where id=? …" named; none when a statement named no row; nothing for
    // a statement that changed no row, and nothing at all for a transaction rolled back.
    void toldAfterTheCommit() {
        TestDb db;
        TestDb::exec("insert into sp (lb, txm, ppgg, dw) values ('饮料', 'KL', '可乐', '瓶')");
        Heard heard;
        qint64 unit = 0;
        {
            Db::Transaction tx;
            unit = Db::insert("insert into dw (dw) values ('箱')");
            Db::exec("update dw set dw='盒' where id=? and dw=?", {unit, "箱"});
            Db::exec("update sp set bz='x' where txm=(select s.txm from sp s where s.id=?)",
                     {TestDb::scalar("select id from sp").toLongLong()});
            Db::exec("insert into lb (lb) values ('零食')");
            Db::exec("update lb set lb='零食' where lb='没有'");
            QCOMPARE(heard.take(), QStringList());   // not before the commit
            tx.commit();
        }
        QCOMPARE(heard.take(), (QStringList{"dw:" + QString::number(unit), "sp:", "lb:"}));
        {
            Db::Transaction tx;
            Db::insert("insert into dw (dw) values ('袋')");
        }
        QCOMPARE(heard.take(), QStringList());
        // Outside a transaction each statement is its own.
        Db::exec("update dw set dw='只' where id=?", {unit});
        QCOMPARE(heard.take(), QStringList{"dw:" + QString::number(unit)});
        // A rule that never says what it wrote is heard all the same.
        const Words::Saved saved = Members::saveEntry({"C1", "13800000001", "李小红", "普通会员", {}, {}}, std::nullopt);
        QVERIFY(std::holds_alternative<qint64>(saved));
        QVERIFY(heard.take().contains("hy:" + QString::number(std::get<qint64>(saved))));
    }

    void listsFollowAChangeMadeElsewhere_data() {
        QTest::addColumn<int>("which");
        for (int i = 0; i < followers().size(); ++i) QTest::newRow(followers()[i].first) << i;
    }
    void listsFollowAChangeMadeElsewhere() {
        QFETCH(int, which);
        const Follower& f = followers()[which].second;
        TestDb db;
        MsgScript msgs;
        TestDb::exec("insert into sp (lb, txm, ppgg, dw, xjls, kcsl) values ('饮料', 'KL', '可乐', '瓶', ?, ?)", {R("10"), R("5")});
        TestDb::exec("insert into ghs (mc) values ('甲厂')");
        TestDb::exec("insert into kh (mc) values ('张三')");
        QVERIFY(Stocktake::start({}, "系统管理员"));
        std::unique_ptr<QWidget> w(f.open());
        w->show();
        QApplication::processEvents();
        const int before = f.rows(w.get());
        QVERIFY(before >= 0);
        f.change();
        QTRY_COMPARE_WITH_TIMEOUT(f.rows(w.get()), before + 1, 5000);
        QCOMPARE(msgs.texts(), QStringList());
    }
};

QTEST_MAIN(TestNotices)
#include "tst_notices.moc"
