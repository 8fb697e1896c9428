// Members at the retail till: the member attached by card or mobile and the lines priced again
// (member price, level discount, promotions), points earned over a week and taken back by an
// un-audit, top-ups with a bonus, the administrator's adjustments, the promotion report against
// the sales ledger, and the refusals that change nothing.
#include "ui/slips/settlepanel.h"
#include "ui/slips/slipwindow.h"
#include "domain/slips/slipdomain.h"
#include "domain/admin/journal.h"
#include "data/dataset.h"
#include "data/session.h"
#include "domain/finance/closing.h"
#include "domain/finance/methods.h"
#include "domain/finance/payments.h"
#include "domain/members/loyalty.h"
#include "domain/members/members.h"
#include "ui/members/memberwindows.h"
#include "domain/members/promotions.h"
#include "ui/members/tillmember.h"
#include "domain/slips/till.h"
#include "domain/records/overview.h"
#include "ui/records/overviewwindow.h"
#include "support/testkit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace Slips;

namespace {

// Goods: 可乐 retail 10 (member price 8, cost 5), 薯片 retail 6 (none, cost 3).
void shelf() {
    TestDb::exec("insert into sp (lb, txm, ppgg, dw, jj, xjls, hyj, kcsl, kcjg, kcje) values "
                 "('饮料', 'KL', '可乐', '瓶', ?, ?, ?, ?, ?, ?), ('零食', 'SP', '薯片', '包', ?, ?, ?, ?, ?, ?)",
                 {R("5"), R("10"), R("8"), R("100"), R("5"), R("500"), R("3"), R("6"), R("0"), R("100"), R("3"), R("300")});
    TestDb::exec("insert into hydj (mc, zk, yhyj) values ('金卡', ?, 0)", {R("0.85")});
}

qint64 member(const QString& card, const QString& mobile, const QString& name, const QString& level) {
    const Words::Saved s = Members::saveEntry({card, mobile, name, level, {}, {}}, std::nullopt);
    if (!std::holds_alternative<qint64>(s)) qFatal("member not saved");
    return std::get<qint64>(s);
}

// 李小红, card C1: 50.00 stored (40 topped up, 10 given) and 500 points.
qint64 memberWithWallet() {
    const qint64 id = member("C1", "13800000001", "李小红", "普通会员");
    if (!std::holds_alternative<Loyalty::Voucher>(Loyalty::topUp({id, D("40"), D("10"), "现金", {}, {}}))
        || !std::holds_alternative<Decimal>(Loyalty::adjust(Loyalty::Ledger::Points, id, D("500"), "开卡赠送")))
        qFatal("the member's wallet not filled");
    return id;
}

qint64 goodsId(const char* code) { return TestDb::scalar("select id from sp where txm=?", {code}).toLongLong(); }

void scan(SlipWindow& w, const QString& code, const QString& quantity) {
    QLineEdit* txm = w.box("txm");
    txm->setFocus();
    typeText(txm, code);
    pressKey(txm, Qt::Key_Return);
    if (w.box("ppgg")->text().isEmpty()) return;   // not goods
    w.box("sl")->selectAll();
    typeText(w.box("sl"), quantity);
    pressKey(w.box("sl"), Qt::Key_Return);
}

// "会员-F2", the card or mobile typed into its box.
void attach(SlipWindow& w, DialogScript& dialogs, const QString& typed) {
    dialogs.next([typed](QDialog& d) {
        auto& box = static_cast<TFhysk1&>(d);
        typeText(box.cardBox(), typed);
        box.okButton()->click();
    });
    pressKey(&w, Qt::Key_F2);
}

// The lines as "name qty×price=amount rule".
QStringList lines(const SlipWindow& w) {
    QStringList out;
    Dataset* ds = w.lineDataset();
    for (int i = 0; i < ds->recordCount(); ++i)
        out << QStringLiteral("%1 %2×%3=%4 %5")
                   .arg(ds->textAt(i, "ppgg"), ds->textAt(i, "sl"), ds->decAt(i, "jg").toString(),
                        ds->decAt(i, "je").format00(), ds->textAt(i, "jgly"))
                   .trimmed();
    return out;
}

// Types over what a box holds, as the cashier does once it is focused and selected.
void typeOver(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    typeText(box, text);
}

// The settle panel takes all of what is due in cash.
void settleInCash(DialogScript& dialogs) {
    dialogs.on<TFjs1>([](TFjs1& p) { p.confirm(); });
}

QString checkOut(SlipWindow& w) {
    const qint64 before = TestDb::count("xsglz", "shbj='已审核'");
    w.button("BB4")->click();
    if (TestDb::count("xsglz", "shbj='已审核'") == before) return {};
    return TestDb::scalar("select dh from xsglz where shbj='已审核' order by id desc").toString();
}

Decimal balance(const char* column, qint64 id) {
    return Decimal::fromRaw(TestDb::scalar(QStringLiteral("select %1 from hy where id=?").arg(column), {id}).toLongLong());
}

Promotions::Entry special(const QString& name, qint64 goods, const char* price, const QDate& from, const QDate& to) {
    Promotions::Entry e;
    e.name = name;
    e.kind = Pricing::Kind::Special;
    e.goods = goods;
    e.price = D(price);
    e.from = from;
    e.to = to;
    return e;
}

qint64 saved(const Words::Saved& s) {
    if (!std::holds_alternative<qint64>(s)) qFatal("%s", qPrintable(std::get<Words::Refusal>(s).text));
    return std::get<qint64>(s);
}

} // namespace

class TestMembers : public QObject {
    Q_OBJECT
private slots:
    void init() {
        day_.emplace(QDate(2024, 3, 11));   // a Monday
        Session::set("系统管理员", true, true);
    }
    void cleanup() { day_.reset(); }

    // A member's entry: what is missing or wrong is named in the editor's order; a card and a
    // mobile number belong to one member each; the search finds the name by its initials.
    void memberEntry_data() {
        QTest::addColumn<QStringList>("entry");   // card, mobile, name, level, birthday
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no card") << QStringList{"", "138", "张三", "普通会员", ""} << Members::CardEmpty;
        QTest::newRow("mobile with letters") << QStringList{"C9", "138a", "张三", "普通会员", ""} << Members::MobileDigits;
        QTest::newRow("no name") << QStringList{"C9", "138", "", "普通会员", ""} << Members::NameEmpty;
        QTest::newRow("no level") << QStringList{"C9", "138", "张三", "", ""} << Members::LevelMissing;
        QTest::newRow("bad birthday") << QStringList{"C9", "138", "张三", "普通会员", "1990-02-30"} << Members::BirthdayBad;
        QTest::newRow("level gone") << QStringList{"C9", "138", "张三", "钻石", ""} << Members::LevelGone.arg("钻石");
        QTest::newRow("card taken (other case)") << QStringList{"c1", "139", "张三", "普通会员", ""} << Members::CardTaken;
        QTest::newRow("mobile taken") << QStringList{"C9", "13800000001", "张三", "普通会员", ""}
                                      << Members::MobileTaken.arg("李小红");
        QTest::newRow("saved") << QStringList{"C9", "139", "张三", "金卡", "1990-05-01"} << QString();
    }
    void memberEntry() {
        QFETCH(QStringList, entry);
        QFETCH(QString, refusal);
        TestDb db;
        shelf();
        member("C1", "13800000001", "李小红", "普通会员");
        const Words::Saved s = Members::saveEntry({entry[0], entry[1], entry[2], entry[3], entry[4], {}}, std::nullopt);
        if (refusal.isEmpty()) {
            QVERIFY(std::holds_alternative<qint64>(s));
            QCOMPARE(Members::find("c9")->name, QString("张三"));
            QCOMPARE(Members::find("139")->card, QString("C9"));
            QCOMPARE(TestDb::scalar("select pym from hy where hykh='C9'").toString(), QString("ZS"));
        } else {
            QCOMPARE(std::get<Words::Refusal>(s).text, refusal);
            QCOMPARE(TestDb::count("hy"), 1);
        }
        QVERIFY(!Members::find("C404"));
        QCOMPARE(TestDb::count("hy", "xm like '%小红%'"), 1);
    }

    // At the till: an unknown card is refused and changes nothing; the member's card attaches
    // it and the lines already typed take the member's price, those after too; taking the
    // member off gives the retail prices back. A level's discount beats no member price.
    void memberPricesAtTheTill() {
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        settleInCash(dialogs);
        shelf();
        member("C1", "13800000001", "李小红", "普通会员");
        member("G1", "13900000002", "王金", "金卡");
        auto w = openSlipWindow<TFtjxsd1>();
        scan(*w, "KL", "2");
        scan(*w, "SP", "1");
        QCOMPARE(lines(*w), (QStringList{"可乐 2×10=20.00", "薯片 1×6=6.00"}));

        dialogs.next([](QDialog& d) {
            auto& box = static_cast<TFhysk1&>(d);
            typeText(box.cardBox(), "C404");
            box.okButton()->click();
            QCOMPARE(Msg::texts().last(), Members::Unknown);
            QVERIFY(d.isVisible());
            box.cardBox()->selectAll();
            typeText(box.cardBox(), "13800000001");
            box.okButton()->click();
        });
        pressKey(w.get(), Qt::Key_F2);
        QVERIFY(w->member()->attached());
        QCOMPARE(lines(*w), (QStringList{"可乐 2×8=16.00 会员价", "薯片 1×6=6.00"}));
        QVERIFY(w->member()->label()->text().contains("李小红"));
        scan(*w, "KL", "1");
        QCOMPARE(lines(*w).last(), QString("可乐 1×8=8.00 会员价"));

        // A gold card: 8.5折 on everything, no member price.
        attach(*w, dialogs, "G1");
        QCOMPARE(lines(*w), (QStringList{"可乐 2×8.5=17.00 会员8.5折", "薯片 1×5.1=5.10 会员8.5折", "可乐 1×8.5=8.50 会员8.5折"}));
        // A card scanned where the goods go attaches its member too.
        scan(*w, "C1", "");
        QCOMPARE(w->member()->attached()->card, QString("C1"));
        QCOMPARE(lines(*w)[1], QString("薯片 1×6=6.00"));

        dialogs.next([](QDialog& d) { static_cast<TFhysk1&>(d).noneButton()->click(); });
        pressKey(w.get(), Qt::Key_F2);
        QCOMPARE(lines(*w), (QStringList{"可乐 2×10=20.00", "薯片 1×6=6.00", "可乐 1×10=10.00"}));

        attach(*w, dialogs, "C1");
        const QString dh = checkOut(*w);
        QVERIFY(!dh.isEmpty());
        QCOMPARE(TestDb::scalar("select hykh from xsglz where dh=?", {dh}).toString(), QString("C1"));
        QCOMPARE(TestDb::count("xsfx", "dh=? and jgly='会员价'", {dh}), 2);
        QCOMPARE(TestDb::scalar("select sum(je) from xsfx where dh=?", {dh}).toLongLong(), D("30").raw());
        QCOMPARE(msgs.texts(), QStringList{Members::Unknown});
        // The next slip starts without a member.
        QVERIFY(!w->member()->attached());
    }

    // Points over a week, by hand: 1 point a yuan paid, whole points.
    //   Mon 可乐×3 at 8 = 24 → 24;  Wed 薯片×3 + 可乐×1 = 18 + 8 = 26 → 50;
    //   Fri return 可乐×1 = −8 → 42;  Sun 薯片 ×1.5 = 9 → 51;  Wednesday's slip un-audited → 25.
    // The receipt shows what a slip earned and the balance; the balance column equals its rows.
    void pointsOverAWeek() {
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        settleInCash(dialogs);
        shelf();
        const qint64 id = member("C1", "13800000001", "李小红", "普通会员");
        struct Day {
            int offset;
            QList<std::pair<QString, QString>> goods;
            const char* points;
        };
        const QList<Day> week = {{0, {{"KL", "3"}}, "24"},
                                 {2, {{"SP", "3"}, {"KL", "1"}}, "50"},
                                 {4, {{"KL", "-1"}}, "42"},
                                 {6, {{"SP", "1.5"}}, "51"}};
        QStringList numbers;
        for (const Day& d : week) {
            Clock::Fixed at(QDate(2024, 3, 11).addDays(d.offset));
            auto w = openSlipWindow<TFtjxsd1>();
            attach(*w, dialogs, "C1");
            for (const auto& [code, qty] : d.goods) scan(*w, code, qty);
            numbers << checkOut(*w);
            QVERIFY(!numbers.last().isEmpty());
            QCOMPARE(balance("jf", id), D(d.points));
        }
        const std::optional<Loyalty::Posted> wed = Loyalty::postedOn(numbers[1], id);
        QVERIFY(wed);
        QCOMPARE(wed->earned, D("26"));
        QCOMPARE(wed->points, D("51"));
        QCOMPARE(Loyalty::postedOn(numbers[2], id)->earned, D("-8"));

        unauditSlip(kindDesc(Kind::Retail), numbers[1]);
        QCOMPARE(balance("jf", id), D("25"));
        QCOMPARE(TestDb::count("jfmx", "dh=? and lx='反审'", {numbers[1]}), 1);
        const Loyalty::Statement s = Loyalty::statementOf(Loyalty::Ledger::Points, id, {QDate(2024, 3, 1), QDate(2024, 3, 31)});
        QCOMPARE(s.closing, D("25"));
        QCOMPARE(s.lines.size(), 5);
        QCOMPARE(Loyalty::unbalanced(), QList<qint64>());
        QCOMPARE(msgs.texts(), QStringList());
    }

    // A top-up adds the money and its bonus to the stored value, with its money row; a refused
    // top-up writes nothing. The administrator's adjustment is journalled with before and after
    // and never takes a balance below zero; a member with stored value is not deleted.
    void topUpAndAdjust_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("bonus");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("with a bonus") << "100" << "20" << "微信" << QString();
        QTest::newRow("no bonus") << "50.005" << "0" << "现金" << QString();
        QTest::newRow("negative") << "-10" << "0" << "现金" << Loyalty::AmountBad;
        QTest::newRow("zero") << "0" << "5" << "现金" << Loyalty::AmountBad;
        QTest::newRow("negative bonus") << "10" << "-1" << "现金" << Loyalty::BonusBad;
        QTest::newRow("method deleted") << "10" << "0" << "银联" << Methods::Gone.arg("银联");
    }
    void topUpAndAdjust() {
        QFETCH(QString, amount);
        QFETCH(QString, bonus);
        QFETCH(QString, method);
        QFETCH(QString, refusal);
        TestDb db;
        shelf();
        const qint64 id = member("C1", "13800000001", "李小红", "普通会员");
        const auto done = Loyalty::topUp({id, D(amount.toUtf8().constData()), D(bonus.toUtf8().constData()), method, {}, {}});
        if (!refusal.isEmpty()) {
            QCOMPARE(std::get<QString>(done), refusal);
            QCOMPARE(TestDb::count("czmx") + TestDb::count("skfx"), 0);
            QCOMPARE(balance("czye", id), Decimal());
            return;
        }
        const Loyalty::Voucher v = std::get<Loyalty::Voucher>(done);
        const Decimal paid = D(amount.toUtf8().constData()).round2(), credited = paid + D(bonus.toUtf8().constData());
        QCOMPARE(v.number, QString("CZD20240311001"));
        QCOMPARE(v.balance, credited);
        QCOMPARE(balance("czye", id), credited);
        QCOMPARE(TestDb::scalar("select je from skfx where dh=?", {v.number}).toLongLong(), paid.raw());
        QCOMPARE(TestDb::scalar("select fs from skfx where dh=?", {v.number}).toString(), method);
        QCOMPARE(Members::storedValueOwed(), credited);

        QCOMPARE(std::get<QString>(Loyalty::adjust(Loyalty::Ledger::Stored, id, -(credited + D("0.01")), "退卡")),
                 Loyalty::BelowZero);
        QCOMPARE(std::get<QString>(Loyalty::adjust(Loyalty::Ledger::Points, id, D("1.5"), "补录")), Loyalty::PointsWhole);
        QCOMPARE(std::get<QString>(Loyalty::adjust(Loyalty::Ledger::Points, id, D("10"), " ")), Loyalty::ReasonEmpty);
        QCOMPARE(TestDb::count("czrz"), 0);
        QCOMPARE(std::get<Decimal>(Loyalty::adjust(Loyalty::Ledger::Stored, id, D("-20"), "退卡")), credited - D("20"));
        QCOMPARE(TestDb::count("czrz", "cz=?", {Journal::What::MemberStored}), 1);
        QVERIFY(TestDb::scalar("select bgq from czrz").toString().contains(Journal::money(credited)));
        QVERIFY(TestDb::scalar("select bgh from czrz").toString().contains(Journal::money(credited - D("20"))));

        QCOMPARE(*Members::remove(id), Members::StoredLeft.arg("李小红", Journal::money(credited - D("20"))));
        QCOMPARE(TestDb::count("hy"), 1);
        QCOMPARE(Loyalty::unbalanced(), QList<qint64>());
        // Not taken back as a slip's receipt is.
        const qint64 money = TestDb::scalar("select id from skfx").toLongLong();
        try {
            Payments::unauditPayment(Payments::receiptSide(), money);
            QFAIL("un-audited");
        } catch (const Db::Error& e) {
            QCOMPARE(e.text(), Payments::TopUpNoUnaudit);
        }
    }

    // Stored value and points as tenders at the till. 李小红 has 50.00 stored (40 topped up,
    // 10 given) and 500 points (worth 0.01 each); she buys 可乐×3 at 8 = 24.00, part by a
    // ledger's key (储值卡 F6, 积分 F7), the rest in cash, and earns points on the cash alone.
    // Then 可乐×1 comes back on a return naming the sale (paid back by its largest tender), and
    // the sale is un-audited: both ledgers end exactly as the rows say. Spent or deleted on
    // another PC while the panel was open, or no member attached: said, and nothing of it moved.
    void ledgerTendersAtTheTill_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("meanwhile");   // "", "spent", "deleted", "no member"
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("after");   // stored, points after the sale, after the return, after the un-audit
        QTest::newRow("stored value") << "储值卡" << "20" << "" << "" << QStringList{"30", "504", "38", "504", "58", "500"};
        QTest::newRow("points") << "积分" << "5" << "" << "" << QStringList{"50", "19", "50", "11", "50", "492"};
        QTest::newRow("spent on another PC") << "储值卡" << "20" << "spent" << Loyalty::StoredShort.arg("10.00")
                                             << QStringList{"10", "500"};
        QTest::newRow("deleted on another PC") << "储值卡" << "20" << "deleted" << Members::Gone.arg("C1") << QStringList{};
        QTest::newRow("no member") << "储值卡" << "" << "no member" << Settle::NoMember.arg("储值卡")
                                   << QStringList{"50", "500"};
    }
    void ledgerTendersAtTheTill() {
        QFETCH(QString, method);
        QFETCH(QString, amount);
        QFETCH(QString, meanwhile);
        QFETCH(QString, message);
        QFETCH(QStringList, after);
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        shelf();
        const qint64 id = memberWithWallet();
        const auto balances = [&] {
            return QStringList{balance("czye", id).toString(), balance("jf", id).toString()};
        };

        auto w = openSlipWindow<TFtjxsd1>();
        if (meanwhile != "no member") attach(*w, dialogs, "C1");
        scan(*w, "KL", "3");
        dialogs.next([&](QDialog& d) {
            auto& p = static_cast<TFjs1&>(d);
            pressKey(p.amountBox("现金"), method == Methods::StoredValue ? Qt::Key_F6 : Qt::Key_F7);
            if (!amount.isEmpty()) {
                typeOver(p.amountBox(method), amount);
                pressKey(p.amountBox(method), Qt::Key_Return);   // the rest offered in cash
            }
            if (meanwhile == "spent") QVERIFY(std::holds_alternative<Decimal>(Loyalty::adjust(Loyalty::Ledger::Stored, id, D("-40"), "退卡")));
            if (meanwhile == "deleted") TestDb::exec("delete from hy where id=?", {id});
            pressKey(p.amountBox("现金"), Qt::Key_Return);
        });
        const QString dh = checkOut(*w);
        QCOMPARE(msgs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (meanwhile == "no member") {
            // Taken in cash instead, and nobody's ledger moved.
            QCOMPARE(TestDb::scalar("select fs from skfx where dh=?", {dh}).toString(), QString("现金"));
            QCOMPARE(balances(), after);
            return;
        }
        if (!meanwhile.isEmpty()) {
            QVERIFY(dh.isEmpty());
            QCOMPARE(TestDb::count("xsfx") + TestDb::count("skfx", "ly='结单'"), 0);
            QCOMPARE(TestDb::count("czmx", "lx=?", {Loyalty::Kind::Spent}) + TestDb::count("jfmx", "lx<>?", {Loyalty::Kind::Adjusted}), 0);
            if (!after.isEmpty()) QCOMPARE(balances(), after);
            return;
        }
        QVERIFY(!dh.isEmpty());
        QCOMPARE(balances(), after.mid(0, 2));
        const std::optional<Print::Receipt> r = Till::receiptOf(dh);
        QVERIFY(r && r->member);
        QCOMPARE(r->member->storedUsed, method == Methods::StoredValue ? D(amount.toUtf8().constData()) : Decimal());
        QCOMPARE(r->member->used, method == Methods::Points ? D("500") : Decimal());
        QCOMPARE(r->member->stored.toString(), after[0]);
        QCOMPARE(r->member->points.toString(), after[1]);
        // No money came in by stored value or points (the top-up brought it): the day's
        // closing counts only what the other methods took.
        const Closing::Day day = Closing::closingOf(Clock::today(), QString());
        QCOMPARE(day.retail.amount,
                 Decimal::fromRaw(TestDb::scalar("select coalesce(sum(je), 0) from skfx where dh=? and fs='现金'", {dh}).toLongLong()));
        for (const Closing::MethodRow& m : day.methods) QVERIFY2(!Methods::spendsLedger(m.method), qPrintable(m.method));

        attach(*w, dialogs, "C1");
        scan(*w, "KL", "-1");
        dialogs.next([&](QDialog& d) {
            auto& p = static_cast<TFjs1&>(d);
            typeOver(p.originalBox(), dh);
            pressKey(p.originalBox(), Qt::Key_Return);
            p.okButton()->click();
        });
        QVERIFY(!checkOut(*w).isEmpty());
        QCOMPARE(balances(), after.mid(2, 2));

        unauditSlip(kindDesc(Kind::Retail), dh);
        QCOMPARE(balances(), after.mid(4, 2));
        // What the sale moved is taken back exactly, in rows of its own.
        QCOMPARE(TestDb::scalar("select coalesce(sum(je), 0) from czmx where dh=?", {dh}).toLongLong(), 0);
        QCOMPARE(TestDb::scalar("select coalesce(sum(jf), 0) from jfmx where dh=?", {dh}).toLongLong(), 0);
        QVERIFY(TestDb::count("czmx", "dh=? and lx=?", {dh, Loyalty::Kind::Reversed})
                + TestDb::count("jfmx", "dh=? and lx=?", {dh, Loyalty::Kind::Reversed}) > 0);
        QCOMPARE(Loyalty::unbalanced(), QList<qint64>());
        // The overview's 预收款 is what the stored value ledger holds.
        const Decimal ledger = Decimal::fromRaw(TestDb::scalar("select sum(je) from czmx").toLongLong());
        QCOMPARE(ledger.toString(), after[4]);
        QCOMPARE(Overview::load(Clock::today()).storedOwed, ledger);
        TFjygk1 overview;
        overview.refresh();
        QVERIFY2(overview.summary()->text().contains("预收款：" + ledger.toString()), qPrintable(overview.summary()->text()));
        QCOMPARE(msgs.texts(), QStringList());
    }

    // A ledger method's key offers what the balance allows; Enter keeps it and puts the rest
    // to cash. 80.00 due against 50.00 stored and 500 points worth 5.00.
    void enterKeepsTheLedgerOffer_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("tenders");   // "method amount" in the panel's order
        QTest::newRow("stored value") << int(Qt::Key_F6) << QStringList{"储值卡 50.00", "现金 30.00"};
        QTest::newRow("points") << int(Qt::Key_F7) << QStringList{"积分 5.00", "现金 75.00"};
    }
    void enterKeepsTheLedgerOffer() {
        QFETCH(int, key);
        QFETCH(QStringList, tenders);
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        shelf();
        memberWithWallet();
        auto w = openSlipWindow<TFtjxsd1>();
        attach(*w, dialogs, "C1");
        scan(*w, "KL", "10");   // at the member price 8
        QStringList shown;
        dialogs.next([&](QDialog& d) {
            auto& p = static_cast<TFjs1&>(d);
            pressKey(p.amountBox("现金"), Qt::Key(key));
            pressKey(QApplication::focusWidget(), Qt::Key_Return);   // the offer kept, the rest to cash
            for (const QString& m : {QStringLiteral("储值卡"), QStringLiteral("积分"), QStringLiteral("现金")})
                if (!p.amountBox(m)->valueOr(Decimal()).isZero()) shown << m + " " + p.amountBox(m)->valueOr(Decimal()).format00();
            pressKey(QApplication::focusWidget(), Qt::Key_Return);
        });
        const QString dh = checkOut(*w);
        QVERIFY(!dh.isEmpty());
        QCOMPARE(msgs.texts(), QStringList());
        std::sort(tenders.begin(), tenders.end());
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, tenders);
        QCOMPARE(TestDb::count("skfx", "dh=?", {dh}), qint64(tenders.size()));
        for (const QString& t : tenders) {
            const QStringList m = t.split(' ');
            QCOMPARE(Decimal::fromRaw(TestDb::scalar("select sum(je) from skfx where dh=? and fs=?", {dh, m[0]}).toLongLong()).format00(), m[1]);
        }
    }

    // Another till saves the number this till's new slip proposed: pricing this slip again (a
    // member attached) leaves that till's audited line alone, and this slip keeps its own line.
    void numberSavedElsewhereKeepsItsLines() {
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        shelf();
        member("C1", "13800000001", "李小红", "普通会员");
        auto w = openSlipWindow<TFtjxsd1>();
        scan(*w, "KL", "1");
        const QString number = w->box("dh")->text();
        const KindDesc& retail = kindDesc(Kind::Retail);
        Line l;
        l.code = "KL";
        l.name = "可乐";
        l.unit = "瓶";
        l.quantity = D("2");
        l.price = D("10");
        l.amount = D("20");
        l.unitCost = D("5");
        const QString other = "其他收银机/XSD";
        addWorkingLine(retail, number, l, other);
        Header h;
        h.number = number;
        h.date = Clock::today().toString(Qt::ISODate);
        h.partner = Till::WalkIn;
        h.handler = "王小明";
        h.owner = other;
        h.paid = D("20");
        QString kept;
        saveSlip(retail, h, true, 0, &kept);
        QCOMPARE(kept, number);

        attach(*w, dialogs, "C1");
        QCOMPARE(lines(*w), QStringList{"可乐 1×8=8.00 会员价"});
        const auto sums = [&](const char* table) {
            return Decimal::fromRaw(TestDb::scalar(QStringLiteral("select coalesce(sum(je), 0) from %1 where dh=? and %2")
                                                       .arg(table, table == QLatin1String("xsglc") ? "bj<>'dz'" : "0=0"),
                                                   {number})
                                        .toLongLong())
                .toString();
        };
        QCOMPARE(sums("xsglc"), QString("20"));
        QCOMPARE(sums("xsfx"), QString("20"));
        settleInCash(dialogs);
        const QString mine = checkOut(*w);
        QVERIFY(!mine.isEmpty() && mine != number);
        QCOMPARE(TestDb::count("xsglc", "dh=?", {number}), qint64(1));
        QCOMPARE(TestDb::count("xsglc", "dh=?", {mine}), qint64(1));
        QCOMPARE(sums("xsglc"), QString("20"));
        QCOMPARE(msgs.texts(), QStringList());
    }

    // Promotions at the till, each kind with its edges, then the report equals the ledger.
    // Monday 2024-03-11 10:00: 可乐 特价 7 this week 09:00–12:00, 零食 9折 on Mondays,
    // the second 可乐 half price; a line gets the lowest, never two.
    void promotionsAndTheirReport() {
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        settleInCash(dialogs);
        shelf();
        Clock::Fixed at(QDateTime(QDate(2024, 3, 11), QTime(10, 0)));
        Promotions::Entry morning = special("早市", goodsId("KL"), "7", QDate(2024, 3, 11), QDate(2024, 3, 17));
        morning.start = "09:00";
        morning.end = "12:00";
        const qint64 p1 = saved(Promotions::saveEntry(morning, std::nullopt));
        Promotions::Entry monday;
        monday.name = "周一零食";
        monday.kind = Pricing::Kind::Discount;
        monday.category = "零食";
        monday.rate = D("0.9");
        monday.from = QDate(2024, 3, 1);
        monday.to = QDate(2024, 3, 31);
        monday.weekdays = "1";
        const qint64 p2 = saved(Promotions::saveEntry(monday, std::nullopt));
        Promotions::Entry half;
        half.name = "第二件半价";
        half.kind = Pricing::Kind::Nth;
        half.goods = goodsId("KL");
        half.nth = 2;
        half.rate = D("0.5");
        half.from = QDate(2024, 3, 11);
        half.to = QDate(2024, 3, 11);
        const qint64 p3 = saved(Promotions::saveEntry(half, std::nullopt));

        // An entry that ended yesterday is refused; one stopped may keep its dates.
        Promotions::Entry old = special("旧", goodsId("KL"), "1", QDate(2024, 3, 1), QDate(2024, 3, 10));
        QCOMPARE(Promotions::checkEntry(old, QDate(2024, 3, 11))->text, Promotions::Expired);
        old.stopped = true;
        QVERIFY(!Promotions::checkEntry(old, QDate(2024, 3, 11)));

        auto w = openSlipWindow<TFtjxsd1>();
        scan(*w, "KL", "1");
        scan(*w, "SP", "2");
        QCOMPARE(lines(*w), (QStringList{"可乐 1×7=7.00 特价：早市", "薯片 2×5.4=10.80 折扣：周一零食"}));
        // The second 可乐 on the slip: 5 beats 7.
        scan(*w, "KL", "1");
        QCOMPARE(lines(*w).last(), QString("可乐 1×5=5.00 第2件：第二件半价"));
        const QString first = checkOut(*w);
        QVERIFY(!first.isEmpty());

        // At noon the special is over: the first 可乐 at retail, the second at half.
        {
            Clock::Fixed noon(QDateTime(QDate(2024, 3, 11), QTime(12, 0)));
            scan(*w, "KL", "2");
            QCOMPARE(lines(*w), QStringList{"可乐 2×7.5=15.00 第2件：第二件半价"});
            QVERIFY(!checkOut(*w).isEmpty());
        }
        // Tuesday: none of them.
        {
            Clock::Fixed tuesday(QDateTime(QDate(2024, 3, 12), QTime(10, 0)));
            scan(*w, "SP", "1");
            scan(*w, "KL", "1");
            QCOMPARE(lines(*w), (QStringList{"薯片 1×6=6.00", "可乐 1×7=7.00 特价：早市"}));
            // Typed before noon, checked out at noon: refused once, the lines at their prices now.
            Clock::Fixed late(QDateTime(QDate(2024, 3, 12), QTime(12, 0)));
            QVERIFY(checkOut(*w).isEmpty());
            QCOMPARE(msgs.texts(), QStringList{Promotions::Ended.arg("早市")});
            msgs.clear();
            QCOMPARE(lines(*w), (QStringList{"薯片 1×6=6.00", "可乐 1×10=10.00"}));
            QVERIFY(!checkOut(*w).isEmpty());
            QCOMPARE(TestDb::scalar("select jgly from xsfx where txm='KL' and rq='2024-03-12'").toString(), QString());
        }

        const QList<Promotions::Sales> report = Promotions::sales({QDate(2024, 3, 1), QDate(2024, 3, 31)});
        QCOMPARE(report.size(), 3);
        for (const Promotions::Sales& s : report) {
            QVERIFY(QList<qint64>({p1, p2, p3}).contains(s.id));
            const QVariantList id{s.id};
            QCOMPARE(s.amount.raw(), TestDb::scalar("select sum(je) from xsfx where cxid=?", id).toLongLong());
            QCOMPARE(s.profit.raw(), TestDb::scalar("select sum(maoli) from xsfx where cxid=?", id).toLongLong());
            QCOMPARE(s.quantity.raw(), TestDb::scalar("select sum(sl) from xsfx where cxid=?", id).toLongLong());
            QCOMPARE(qint64(s.slips), TestDb::scalar("select count(distinct dh) from xsfx where cxid=?", id).toLongLong());
        }
        QCOMPARE(*Promotions::remove(p1), Promotions::InUse.arg("早市"));
        QCOMPARE(msgs.texts(), QStringList());
    }

    // Stopped on another PC after the line was priced: the check-out is refused with the
    // reason, the lines show their prices now, and nothing was checked out. A member deleted on
    // another PC after it was attached: refused alike.
    void goneMeanwhile() {
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        settleInCash(dialogs);
        shelf();
        Clock::Fixed at(QDateTime(QDate(2024, 3, 11), QTime(10, 0)));
        const qint64 p = saved(Promotions::saveEntry(special("早市", goodsId("KL"), "7", QDate(2024, 3, 11), QDate(2024, 3, 17)),
                                                     std::nullopt));
        auto w = openSlipWindow<TFtjxsd1>();
        scan(*w, "KL", "1");
        TestDb::exec("update cx set ty=1 where id=?", {p});
        QVERIFY(checkOut(*w).isEmpty());
        QCOMPARE(msgs.last(), Promotions::Ended.arg("早市"));
        QCOMPARE(lines(*w), QStringList{"可乐 1×10=10.00"});
        QCOMPARE(TestDb::count("xsfx"), 0);

        member("C1", "13800000001", "李小红", "普通会员");
        attach(*w, dialogs, "C1");
        TestDb::exec("delete from hy where hykh='C1'");
        QVERIFY(checkOut(*w).isEmpty());
        QCOMPARE(msgs.last(), Members::Gone.arg("C1"));
        QCOMPARE(TestDb::count("xsfx") + TestDb::count("jfmx"), 0);
    }

    void screenshots() {
        // KXR_SCREENSHOTS=<folder> writes till-member.png and members.png.
        const QString folder = qEnvironmentVariable("KXR_SCREENSHOTS");
        if (folder.isEmpty()) QSKIP("set KXR_SCREENSHOTS to write the pictures");
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        shelf();
        Clock::Fixed at(QDateTime(QDate(2024, 3, 11), QTime(10, 0)));
        saved(Promotions::saveEntry(special("早市可乐", goodsId("KL"), "7", QDate(2024, 3, 11), QDate(2024, 3, 17)), std::nullopt));
        member("C1", "13800000001", "李小红", "普通会员");
        member("G1", "13900000002", "王金", "金卡");
        {
            auto w = openSlipWindow<TFtjxsd1>();
            scan(*w, "KL", "2");
            scan(*w, "SP", "1");
            attach(*w, dialogs, "13800000001");
            w->resize(1366, 768);
            QApplication::processEvents();
            w->grab().save(folder + "/till-member.png");
        }
        TFhy1 list;
        list.resize(1000, 400);
        list.show();
        QApplication::processEvents();
        list.grab().save(folder + "/members.png");
    }

private:
    std::optional<Clock::Fixed> day_;
};

QTEST_MAIN(TestMembers)
#include "tst_members.moc"
