// Money at the till: the settle panel's rules (change only from methods that give it, amounts
// beyond what is due refused, refunds, stored value and points), a check-out that writes one money row per tender and a
// receipt that lists them, a return paid back by the method of the slip it names, and an
// un-audit that takes back exactly the check-out's rows.
#include "data/pcsettings.h"
#include "data/session.h"
#include "ui/finance/methodwindows.h"
#include "domain/finance/payments.h"
#include "ui/print/printerbox.h"
#include "ui/slips/settlepanel.h"
#include "ui/slips/slipwindow.h"
#include "ui/slips/tillwindow.h"
#include "support/testkit.h"
#include "ui/keys.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QAccessible>
#include <QtTest>
#include <memory>

using namespace Slips;

namespace {

Methods::Method method(const char* name, bool change = false) {
    Methods::Method m;
    m.name = QString::fromUtf8(name);
    m.givesChange = change;
    m.inDrawer = change;
    return m;
}

// The order here is the order of the amount columns in the data tables below, so a refusal's line
// number counts from it: 0 is 现金, 1 is 微信 and 2 is 银行卡.
const QList<Methods::Method> Offered{method("现金", true), method("微信"), method("银行卡")};

// "现金 28.00 收50.00", "微信 30.00 4200001234567890".
QStringList texts(const QList<Tender>& tenders) {
    QStringList out;
    // Each tender gives one string. The 收 part appears only when the handed amount is non-zero,
    // and the reference only when it is non-empty, so those parts drop out when absent.
    for (const Tender& t : tenders)
        out << QStringLiteral("%1 %2").arg(t.method, t.amount.format00())
                   + (t.handed.isZero() ? QString() : QStringLiteral(" 收") + t.handed.format00())
                   + (t.reference.isEmpty() ? QString() : u' ' + t.reference);
    return out;
}

// The money rows of a slip as texts of the same form, in entry order.
QStringList rowsOf(const QString& number) {
    QStringList out;
    // Rows are read one at a time by offset in id order, so the list keeps the order they were
    // inserted in. A slip with no rows gives an empty list.
    const qint64 n = TestDb::count("skfx", "dh=?", {number});
    for (qint64 i = 0; i < n; ++i) {
        const QString where = QStringLiteral(" from skfx where dh=? order by id limit 1 offset %1").arg(i);
        // Amounts are stored as raw integers and turned back with fromRaw. The same raw form is
        // why other checks compare against D(...).raw().
        const Decimal je = Decimal::fromRaw(TestDb::scalar("select je" + where, {number}).toLongLong());
        const Decimal sx = Decimal::fromRaw(TestDb::scalar("select sx" + where, {number}).toLongLong());
        // The ckh column holds the reference. An empty one is left out of the text, as in texts().
        const QString ref = TestDb::scalar("select ckh" + where, {number}).toString();
        out << QStringLiteral("%1 %2").arg(TestDb::scalar("select fs" + where, {number}).toString(), je.format00())
                   + (sx.isZero() ? QString() : QStringLiteral(" 收") + sx.format00()) + (ref.isEmpty() ? QString() : u' ' + ref);
    }
    return out;
}

void shelf() {
    // Adds two goods, each with six bound values in column order, and scanLine finds them by the
    // barcodes KKKL and XB. The sums the tests trace (ten KKKL to 30, ten XB to 28) and the stock
    // of 100 checked after a refused check-out rest on these values.
    TestDb::exec("insert into sp (lb, txm, ppgg, dw, jj, xjpf, xjls, kcsl, kcjg, kcje) values "
                 "('饮料', 'KKKL', '可口可乐', '瓶', ?, ?, ?, ?, ?, ?), ('饮料', 'XB', '雪碧', '瓶', ?, ?, ?, ?, ?, ?)",
                 {R("2"), R("2.5"), R("3"), R("100"), R("2"), R("200"), R("2"), R("2.5"), R("2.8"), R("100"), R("2"), R("200")});
}

// Types over what a box holds, as the cashier does once it is focused and selected.
void typeOver(QLineEdit* box, const QString& text) {
    // The box is focused and everything in it selected, so typing replaces the amount. Without the
    // selection, typing 70 over 58.00 would append to it instead.
    box->setFocus();
    box->selectAll();
    typeText(box, text);
}

} // namespace

// Lets Slips::Kind serve as a QTest data column, as methodOfThePaidAmount_data uses it.
Q_DECLARE_METATYPE(Slips::Kind)

class TstSettle : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Each test runs on 2024-03-15, which is why slip numbers read XSD20240315001 and onward.
        // emplace replaces the previous test's fixed clock.
        day_.emplace(QDate(2024, 3, 15));
        // The user set here is the one the money rows' zhidan column is checked against after a
        // check-out.
        Session::set("系统管理员", true, true);
    }
    void cleanup() {
        // Drops the print hook, which captures a test's local list by reference, so no later print
        // reaches it once that test has returned.
        Print::setDirectOutput(nullptr);
        QTest::qWait(0);
    }

    // What the lines typed come to: change from cash only, nothing beyond what is due by a
    // method that gives no change, refunds paid back exactly.
    void settleRules_data() {
        QTest::addColumn<QString>("due");
        // Each list gives the typed text for the three Offered lines in order. "x" leaves that
        // line's amount unset, as text that is no number would.
        QTest::addColumn<QStringList>("amounts");   // 现金, 微信, 银行卡; "x": no number
        QTest::addColumn<bool>("debt");
        QTest::addColumn<QStringList>("tenders");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        // Index into Offered of the line the refusal points at, or -1 when no line is named (a
        // shortfall, or nothing refused).
        QTest::addColumn<int>("line");
        QTest::newRow("cash with change") << "58" << QStringList{"100", "0", "0"} << false
                                          << QStringList{"现金 58.00 收100.00"} << "42.00" << "" << -1;
        // Due 58 with 30 by WeChat leaves 28 for cash. Handed 50 against 28 gives change 22.00.
        QTest::newRow("cash and wechat") << "58" << QStringList{"50", "30", "0"} << false
                                         << QStringList{"现金 28.00 收50.00", "微信 30.00 ref"} << "22.00" << "" << -1;
        QTest::newRow("card exact") << "58" << QStringList{"0", "0", "58"} << false << QStringList{"银行卡 58.00 ref"}
                                    << "0.00" << "" << -1;
        QTest::newRow("card beyond the due") << "58" << QStringList{"0", "0", "70"} << false << QStringList{} << ""
                                             << "银行卡不可大于待收金额58.00！" << 2;
        QTest::newRow("card beyond what wechat left") << "58" << QStringList{"0", "30", "30"} << false << QStringList{}
                                                      << "" << "银行卡不可大于待收金额28.00！" << 2;
        // WeChat alone covers the 58, so no cash tender is written and the whole 20 handed comes
        // back as change.
        QTest::newRow("cash given back whole") << "58" << QStringList{"20", "58", "0"} << false
                                               << QStringList{"微信 58.00 ref"} << "20.00" << "" << -1;
        QTest::newRow("short") << "58" << QStringList{"50", "0", "0"} << false << QStringList{} << ""
                               << "收款不足，尚差8.00！" << -1;
        // With debt allowed, the 50 handed is written as it stands and the 8 short is not refused.
        QTest::newRow("short as debt") << "58" << QStringList{"50", "0", "0"} << true
                                       << QStringList{"现金 50.00 收50.00"} << "0.00" << "" << -1;
        QTest::newRow("refund by cash") << "-12" << QStringList{"12", "0", "0"} << false << QStringList{"现金 -12.00 ref"}
                                        << "0.00" << "" << -1;
        QTest::newRow("refund beyond") << "-12" << QStringList{"15", "0", "0"} << false << QStringList{} << ""
                                       << "现金不可大于待退金额12.00！" << 0;
        QTest::newRow("refund by wechat") << "-12" << QStringList{"0", "12", "0"} << false
                                          << QStringList{"微信 -12.00 ref"} << "0.00" << "" << -1;
        QTest::newRow("no number") << "58" << QStringList{"58", "x", "0"} << false << QStringList{} << ""
                                   << "微信必须是数字！" << 1;
    }
    void settleRules() {
        QFETCH(QString, due);
        QFETCH(QStringList, amounts);
        QFETCH(bool, debt);
        QFETCH(QStringList, tenders);
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        QFETCH(int, line);
        QList<Settle::Typed> typed;
        for (int i = 0; i < Offered.size(); ++i) {
            // Every line gets "ref" as its reference and a message naming its method for when no
            // number is typed. The expected tenders show which of them keep the reference.
            Settle::Typed t{Offered[i], std::nullopt, Offered[i].name + "必须是数字！", "ref"};
            // Any entry other than "x" is parsed as a decimal. "x" keeps the amount as nullopt,
            // which produces the 必须是数字 refusal on that line.
            if (amounts[i] != "x") t.amount = D(amounts[i].toUtf8().constData());
            typed << t;
        }
        const Settle::Outcome o = Settle::settle(D(due.toUtf8().constData()), typed, debt);
        QCOMPARE(o.refusal, refusal);
        QCOMPARE(o.line, line);
        // A refused outcome's tenders and change are not checked.
        if (!refusal.isEmpty()) return;
        QCOMPARE(texts(o.tenders), tenders);
        QCOMPARE(o.change.format00(), change);
        // The drawer is expected to open exactly when a cash tender is written. "cash given back
        // whole" hands back 20 but writes no cash tender, so it expects no drawer.
        QCOMPARE(o.drawer, tenders.join(' ').contains("现金"));
    }

    // Stored value and points beside cash: a member needed, no more than the balance on a sale
    // (a refund goes back whatever the balance), points in whole points, never change; and
    // what a ledger line's key offers. Balances: 20.00 stored, 300 points worth 0.05 each.
    void ledgerLines_data() {
        QTest::addColumn<QString>("due");
        QTest::addColumn<bool>("member");
        // The three amounts feed 现金, 储值卡 and 积分 in that order. The member's balances are 20.00
        // stored and 300 points, which at 0.05 each are worth 15.00.
        QTest::addColumn<QStringList>("amounts");   // 现金, 储值卡, 积分
        QTest::addColumn<QStringList>("tenders");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("line");
        // For 储值卡, cash is 50 and points 0 in the first row, so its key offers 58 − 50 = 8.00.
        // With stored value at 20, nothing is left for points, so 积分 offers 0.00.
        QTest::addColumn<QStringList>("offers");    // what 储值卡's and 积分's keys put there, with the other lines as typed
        QTest::newRow("stored value and cash") << "58" << true << QStringList{"50", "20", "0"}
                                               << QStringList{"现金 38.00 收50.00", "储值卡 20.00"} << "" << -1
                                               << QStringList{"8.00", "0.00"};
        // 23 + 20 + 15 covers the 58 exactly, each ledger line at its full balance.
        QTest::newRow("all three") << "58" << true << QStringList{"23", "20", "15"}
                                   << QStringList{"现金 23.00 收23.00", "储值卡 20.00", "积分 15.00"} << "" << -1
                                   << QStringList{"20.00", "15.00"};
        QTest::newRow("stored value beyond") << "58" << true << QStringList{"0", "20.01", "0"} << QStringList{}
                                             << "会员储值余额不足！当前余额：20.00" << 1 << QStringList{"20.00", "15.00"};
        QTest::newRow("points beyond") << "58" << true << QStringList{"0", "0", "15.05"} << QStringList{}
                                       << "会员积分不足！当前积分：300" << 2 << QStringList{"20.00", "15.00"};
        QTest::newRow("points not whole") << "58" << true << QStringList{"0", "0", "0.12"} << QStringList{}
                                          << "积分抵现金额必须是0.05元的整数倍！" << 2 << QStringList{"20.00", "15.00"};
        QTest::newRow("no member") << "58" << false << QStringList{"38", "20", "0"} << QStringList{}
                                   << "未指定会员，不可用储值卡付款！" << 1 << QStringList{"0.00", "0.00"};
        QTest::newRow("stored value gives no change") << "10" << true << QStringList{"0", "12", "0"} << QStringList{}
                                                      << "储值卡不可大于待收金额10.00！" << 1 << QStringList{"10.00", "0.00"};
        // 7.33 is not a whole number of 0.05 points, so points offer 7.30 (146 points) while
        // stored value offers the full 7.33.
        QTest::newRow("points offered in whole points") << "7.33" << true << QStringList{"0", "0", "0"} << QStringList{}
                                                        << "收款不足，尚差7.33！" << -1 << QStringList{"7.33", "7.30"};
        // On a refund the 30 goes back to stored value even though the balance is only 20.
        QTest::newRow("refund beyond the balance") << "-30" << true << QStringList{"0", "30", "0"}
                                                   << QStringList{"储值卡 -30.00"} << "" << -1 << QStringList{"30.00", "0.00"};
    }
    void ledgerLines() {
        QFETCH(QString, due);
        QFETCH(bool, member);
        QFETCH(QStringList, amounts);
        QFETCH(QStringList, tenders);
        QFETCH(QString, refusal);
        QFETCH(int, line);
        QFETCH(QStringList, offers);
        Methods::Method stored = method("储值卡"), points = method("积分");
        stored.kind = Methods::StoredValue;
        // The data still expect "stored value gives no change" to be refused, so the StoredValue
        // kind decides this, not the flag.
        stored.givesChange = true;   // set so by hand: still no change
        points.kind = Methods::Points;
        const QList<Methods::Method> offered{method("现金", true), stored, points};
        Settle::Wallet wallet;
        // The wallet holds membership, a stored balance of 20, 300 points and the points rule.
        // Without a member the default wallet is used, which the "no member" row expects to be
        // refused and to offer 0.00.
        if (member) wallet = Settle::Wallet{true, D("20"), D("300"), Members::PointsRule{D("1"), D("0.05")}};
        QList<Settle::Typed> typed;
        for (int i = 0; i < offered.size(); ++i)
            typed << Settle::Typed{offered[i], D(amounts[i].toUtf8().constData()), {}, {}};
        const Decimal owed = D(due.toUtf8().constData());
        const Settle::Outcome o = Settle::settle(owed, typed, false, -1, wallet);
        QCOMPARE(o.refusal, refusal);
        QCOMPARE(o.line, line);
        if (refusal.isEmpty()) QCOMPARE(texts(o.tenders), tenders);
        // For 储值卡 (1) and 积分 (2), that line's own amount is blanked and the others are kept as
        // typed. What offered() returns is what pressing that line's key would fill in.
        for (int i = 1; i <= 2; ++i) {
            QList<Settle::Typed> others = typed;
            others[i].amount = Decimal();
            QCOMPARE(Settle::offered(owed, others, i, wallet).format00(), offers[i - 1]);
        }
    }

    // Cash and WeChat on one slip: WeChat's key, its amount and its code scanned, the rest in
    // cash with change. One money row each, the slip paid by their sum, the receipt listing both.
    void cashAndWeChatOnOneSlip() {
        TestDb db;
        MsgScript msgs;
        shelf();
        PcSettings::Till options;
        options.printAfterCheckOut = true;
        // Printing after check-out is switched on so the receipt can be captured below.
        QVERIFY(PcSettings::setTill(options));
        QList<Print::Document> printed;
        // The hook takes each document instead of a printer, and returning true reports success.
        Print::setDirectOutput([&](const Print::Document& d, const QString&) {
            printed << d;
            return true;
        });
        auto w = openSlipWindow<TFtjxsd1>();
        scanLine(*w, "KKKL", "10");
        scanLine(*w, "XB", "10");   // 30 + 28
        QStringList devices;
        // settling carries the due before the panel opens, and settled carries the slip number and
        // outcome after saving. The list records their order and whether the drawer opens.
        connect(w->extras(), &SlipExtras::settling, this, [&](Decimal due) { devices << "due " + due.format00(); });
        connect(w->extras(), &SlipExtras::settled, this, [&](const QString& number, const Settle::Outcome& o) {
            devices << number + (o.drawer ? " drawer" : "");
        });
        DialogScript dialogs;
        // Runs when the settle panel opens on F8, with the panel modal.
        dialogs.on<TFjs1>([&](TFjs1& p) {
            QCOMPARE(p.figure("yse")->text(), QString("58.00"));
            // Offered in cash at first, all of it.
            QCOMPARE(QApplication::focusWidget(), p.amountBox("现金"));
            QCOMPARE(p.amountBox("现金")->selectedText(), QString("58.00"));
            // F2 jumps to the second line (微信) and moves the whole offer there: cash drops to 0
            // and 微信 holds 58.00, selected so that typing replaces it.
            pressKey(p.amountBox("现金"), Qt::Key_F2);
            QCOMPARE(QApplication::focusWidget(), p.amountBox("微信"));
            QCOMPARE(p.amountBox("现金")->text(), QString("0"));
            QCOMPARE(p.amountBox("微信")->selectedText(), QString("58.00"));
            typeText(p.amountBox("微信"), "30");
            pressKey(p.amountBox("微信"), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), p.referenceBox("微信"));
            typeText(p.referenceBox("微信"), "4200001234567890");
            pressKey(p.referenceBox("微信"), Qt::Key_Return);   // not covered yet: the rest to cash
            QCOMPARE(QApplication::focusWidget(), p.amountBox("现金"));
            // Cash is offered what WeChat left, 58 − 30 = 28.00.
            QCOMPARE(p.amountBox("现金")->selectedText(), QString("28.00"));
            typeText(p.amountBox("现金"), "50");
            QCOMPARE(p.figure("sx")->text(), QString("50.00"));
            // 50 handed against the 28 owed on cash gives 22.00 change and 0.00 still owed.
            QCOMPARE(p.figure("zl")->text(), QString("22.00"));
            QCOMPARE(p.figure("ws")->text(), QString("0.00"));
            pressKey(p.amountBox("现金"), Qt::Key_Return);   // covered: settled
            QCOMPARE(p.result(), int(QDialog::Accepted));
        });
        pressKey(w->box("txm"), Qt::Key_F8);
        QCOMPARE(msgs.texts(), QStringList());
        QCOMPARE(rowsOf("XSD20240315001"), (QStringList{"现金 28.00 收50.00", "微信 30.00 4200001234567890"}));
        // sse and qk are joined as raw integers, so 58 paid in full reads as 58's raw value, then
        // "/0".
        QCOMPARE(TestDb::scalar("select sse||'/'||qk from xsglz").toString(), QString::number(D("58").raw()) + "/0");
        // Both rows are tagged 结单 and carry the user set in init.
        QCOMPARE(TestDb::count("skfx", "ly='结单' and zhidan='系统管理员' and dn<>''"), 2);
        QCOMPARE(w->extras()->changeLabel()->text(), QString("找零：22.00"));
        // A screen reader hears the change and what is due on the screen now (the next slip's).
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(w->extras()->changeLabel());
        QVERIFY(spoken);
        QCOMPARE(spoken->text(QAccessible::Name), QString("找零：22.00"));
        // The description is read from the yse box as it stands after the check-out, so it follows
        // whatever the window now shows.
        QCOMPARE(spoken->text(QAccessible::Description), "应收额：" + w->box("yse")->text());
        QCOMPARE(devices, (QStringList{"due 58.00", "XSD20240315001 drawer"}));
        QCOMPARE(printed.size(), 1);
        const Print::Page& receipt = printed[0].pages[0];
        // WeChat is listed with the last four digits of its reference, 7890 from 4200001234567890.
        QCOMPARE(receipt.texts("tender"), (QStringList{"现金", "微信（尾号7890）"}));
        QCOMPARE(receipt.texts("tenderAmount"), (QStringList{"28.00", "30.00"}));
        QCOMPARE(receipt.text("sse"), QString("58.00"));
        QCOMPARE(receipt.text("sx"), QString("50.00"));
        QCOMPARE(receipt.text("zl"), QString("22.00"));
    }

    // Each check-out's panel starts afresh: its own due amount, all of it offered on cash, no
    // amount or reference of the slip before; a method hidden since is no longer offered.
    void nextSlipsPanelStartsAfresh() {
        TestDb db;
        MsgScript msgs;
        shelf();
        auto w = openSlipWindow<TFtjxsd1>();
        DialogScript dialogs;
        scanLine(*w, "KKKL", "10");
        // next() handles only the coming dialog. The first slip, 30 for ten KKKL, is split into 10
        // by WeChat and 20 in cash, with 50 handed.
        dialogs.next([](QDialog& d) {
            auto& p = static_cast<TFjs1&>(d);
            pressKey(p.amountBox("现金"), Qt::Key_F2);
            typeText(p.amountBox("微信"), "10");
            pressKey(p.amountBox("微信"), Qt::Key_Return);
            typeText(p.referenceBox("微信"), "4200007");
            pressKey(p.referenceBox("微信"), Qt::Key_Return);
            typeText(p.amountBox("现金"), "50");
            pressKey(p.amountBox("现金"), Qt::Key_Return);
        });
        pressKey(w->box("txm"), Qt::Key_F8);
        QCOMPARE(rowsOf("XSD20240315001"), (QStringList{"现金 20.00 收50.00", "微信 10.00 4200007"}));

        // The same check-out runs twice, the second time with a method hidden beforehand.
        for (const bool hidden : {false, true}) {
            if (hidden) {
                // The method at index 1 is the one hidden. The check at the end of the loop
                // expects it to be 微信.
                Methods::Method m = Methods::all().at(1);
                m.hidden = true;
                // save returns the id on success, so holding a qint64 means the change was stored.
                QVERIFY(std::holds_alternative<qint64>(Methods::save(m)));
            }
            // One XB comes to 2.80, the due each of these panels must start with.
            scanLine(*w, "XB", "1");
            QStringList offered;
            dialogs.next([&](QDialog& d) {
                auto& p = static_cast<TFjs1&>(d);
                for (const TFjs1::Line& l : p.lines()) {
                    offered << l.method.name;
                    // Only cash starts with the due. Every other line shows "0" and any reference
                    // box is empty, whatever the first slip typed.
                    QCOMPARE(l.amount->text(), QString(l.method.name == "现金" ? "2.80" : "0"));
                    if (l.reference) QCOMPARE(l.reference->text(), QString());
                }
                QCOMPARE(p.figure("yse")->text(), QString("2.80"));
                QCOMPARE(QApplication::focusWidget(), p.amountBox("现金"));
                QCOMPARE(p.figure("zl")->text(), QString("0.00"));
                QCOMPARE(p.figure("ws")->text(), QString("0.00"));
                // Return on cash accepts the offered 2.80 as handed, giving the row "现金 2.80
                // 收2.80".
                pressKey(p.amountBox("现金"), Qt::Key_Return);
            });
            pressKey(w->box("txm"), Qt::Key_F8);
            QCOMPARE(offered.contains("微信"), !hidden);
        }
        QCOMPARE(msgs.texts(), QStringList());
        QCOMPARE(rowsOf("XSD20240315002"), QStringList{"现金 2.80 收2.80"});
        QCOMPARE(rowsOf("XSD20240315003"), QStringList{"现金 2.80 收2.80"});
    }

    // Started again for slip after slip, the panel's amounts take the room Qt gives their
    // texts: as much as a label measured afresh, whatever amount came before.
    void amountsTakeTheirRoom() {
        TestDb db;
        // Built directly, without a slip window, so start() can be called again and again.
        TFjs1 p(D("58"), Offered);
        p.show();
        // Long and short dues alternate, so a label that kept the room of a longer amount would
        // differ from a fresh one.
        const char* dues[] = {"58", "7.5", "1234567.89", "9999999.99", "12.3", "0.01", "88888888"};
        for (const char* due : dues) {
            p.start(D(due));
            for (const char* name : {"yse", "ys", "sx", "ws", "zl"}) {
                const QLabel* shown = p.figure(QString::fromLatin1(name));
                // A new label with the same text, font and alignment gives the size Qt would
                // choose with nothing carried over. Equal size hints show the panel's figures hold
                // no leftover size.
                QLabel fresh(shown->text());
                fresh.setFont(shown->font());
                fresh.setAlignment(shown->alignment());
                const QByteArray where = QByteArray(due) + ' ' + name;
                QVERIFY2(shown->sizeHint() == fresh.sizeHint(), where.constData());
                QVERIFY2(shown->minimumSizeHint() == fresh.minimumSizeHint(), where.constData());
            }
        }
    }

    // What the panel refuses it says, and keeps the cashier there; closed, nothing is saved.
    void panelRefusals_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("typed");
        // setText bypasses the box's own key handling, so text such as "5o" or a 16-digit number
        // reaches the panel's checks.
        QTest::addColumn<bool>("pasted");   // set as a paste would leave it, past the box's own keys
        QTest::addColumn<QString>("message");
        QTest::newRow("card above the due") << "银行卡" << "70" << false << "银行卡不可大于待收金额58.00！";
        QTest::newRow("cash short") << "现金" << "50" << false << "收款不足，尚差8.00！";
        QTest::newRow("letters") << "现金" << "5o" << true << "现金必须是数字！";
        QTest::newRow("beyond range") << "现金" << "1000000000000000" << true << "现金超出范围！";
    }
    void panelRefusals() {
        QFETCH(QString, method);
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(QString, message);
        TestDb db;
        MsgScript msgs;
        shelf();
        auto w = openSlipWindow<TFtjxsd1>();
        scanLine(*w, "KKKL", "10");
        scanLine(*w, "XB", "10");
        DialogScript dialogs;
        dialogs.on<TFjs1>([&](TFjs1& p) {
            // F4 jumps to the line where 银行卡 sits before typing.
            if (method != "现金") pressKey(p.amountBox("现金"), Qt::Key_F4);   // 银行卡 is the fourth
            QLineEdit* box = p.amountBox(method);
            if (pasted) box->setText(typed);
            else typeOver(box, typed);
            pressKey(box, Qt::Key_Return);
            // On a sale, Return on cash with 50 against 58 does not refuse; the shortfall is
            // reported only when OK is clicked.
            if (method == "现金" && !pasted) QCOMPARE(msgs.texts(), QStringList());   // not covered: moves on
            p.okButton()->click();
            QCOMPARE(msgs.last(), message);
            // The refusal keeps the panel open, not accepted, with focus back on the box at fault.
            QCOMPARE(p.result(), int(QDialog::Rejected));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
        });
        w->button("BB4")->click();
        // After the panel closes, nothing from the slip is saved: no header row, no money rows,
        // and KKKL's stock is still 100.
        QCOMPARE(TestDb::count("xsglz"), 0);
        QCOMPARE(TestDb::count("skfx"), 0);
        QCOMPARE(TestDb::scalar("select kcsl from sp where txm='KKKL'").toLongLong(), D("100").raw());
    }

    // A return pays back by the method of the slip it names in "原单号", else by cash.
    void returnPaidBackByMethod_data() {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("paidBack");
        QTest::newRow("names the sale") << "xsd20240315001" << "微信 -3.00";
        QTest::newRow("names nothing") << "" << "现金 -3.00";
    }
    void returnPaidBackByMethod() {
        QFETCH(QString, original);
        QFETCH(QString, paidBack);
        TestDb db;
        MsgScript msgs;
        shelf();
        auto w = openSlipWindow<TFtjxsd1>();
        DialogScript dialogs;
        // For the first sale, F2 moves the whole 9.00 to 微信. Two Returns accept it with no
        // reference, so the sale's row reads "微信 9.00".
        dialogs.next([](QDialog& d) {
            auto& p = static_cast<TFjs1&>(d);
            pressKey(p.amountBox("现金"), Qt::Key_F2);
            pressKey(p.amountBox("微信"), Qt::Key_Return);
            pressKey(p.referenceBox("微信"), Qt::Key_Return);
        });
        scanLine(*w, "KKKL", "3");
        pressKey(w->box("txm"), Qt::Key_F8);
        QCOMPARE(rowsOf("XSD20240315001"), QStringList{"微信 9.00"});

        // One KKKL taken back. The panel shows 3.00 due, while the slip's header is later checked
        // at −3.
        scanLine(*w, "KKKL", "-1");
        dialogs.next([&](QDialog& d) {
            auto& p = static_cast<TFjs1&>(d);
            QCOMPARE(p.figure("yse")->text(), QString("3.00"));
            QVERIFY(p.originalBox());
            QCOMPARE(p.amountBox("现金")->text(), QString("3.00"));
            if (!original.isEmpty()) {
                // The data row types the number in lower case and still expects the sale's method,
                // 微信, to be used for paying back.
                typeOver(p.originalBox(), original);
                pressKey(p.originalBox(), Qt::Key_Return);
                // Naming the sale clears cash and moves focus to 微信, the sale's method, which then
                // takes the 3.00.
                QCOMPARE(p.amountBox("现金")->text(), QString("0"));
                QCOMPARE(QApplication::focusWidget(), p.amountBox("微信"));
            }
            p.okButton()->click();
        });
        pressKey(w->box("txm"), Qt::Key_F8);
        QCOMPARE(msgs.texts(), QStringList());
        QCOMPARE(rowsOf("XSD20240315002"), QStringList{paidBack});
        QCOMPARE(TestDb::scalar("select sse from xsglz where dh='XSD20240315002'").toLongLong(), D("-3").raw());
    }

    // Un-audit takes back the check-out's tender rows, all of them, and nothing else: not a
    // receipt entered later (once un-audited itself), not another slip's rows.
    void unauditRemovesExactlyTheTenderRows() {
        TestDb db;
        MsgScript msgs;
        SlipFixture split;
        split.date = "2024-03-15";
        // Cash 20 with 50 handed and WeChat 30 with its reference make 50 of the 58, leaving the 8
        // owed that the next check expects.
        split.tenders = {Tender{"现金", D("20"), {}, D("50")}, Tender{"微信", D("30"), "4200009", {}}};
        savedSlip(Kind::Retail, "XSD20240315001", "散客", "1", "58", nullptr, true, split);
        savedSlip(Kind::Retail, "XSD20240315002", "散客", "1", "9", nullptr, true);
        QCOMPARE(rowsOf("XSD20240315001"), (QStringList{"现金 20.00 收50.00", "微信 30.00 4200009"}));
        QCOMPARE(TestDb::scalar("select qk from xsglz where dh='XSD20240315001'").toLongLong(), D("8").raw());
        // A later receipt of 8 by 支付宝 for the same slip writes its own money row.
        const Payments::Payment later{"2024-03-15", "XSD20240315001", "散客", D("8"), D("8"), "王小明", {}, "支付宝"};
        const qint64 receipt = std::get<qint64>(Payments::savePayment(Payments::receiptSide(), later));
        // While that receipt is still audited, un-auditing the slip is refused.
        QVERIFY_THROWS_EXCEPTION(Refused, unauditSlip(kindDesc(Kind::Retail), "XSD20240315001"));
        Payments::unauditPayment(Payments::receiptSide(), receipt);
        unauditSlip(kindDesc(Kind::Retail), "XSD20240315001");
        // Only the later receipt's row is left, so the un-audit removed both tender rows and
        // nothing more.
        QCOMPARE(rowsOf("XSD20240315001"), QStringList{"支付宝 8.00"});
        QCOMPARE(TestDb::scalar("select shbj from skfx where dh='XSD20240315001'").toString(), QString("未审核"));
        // The other slip's row is untouched.
        QCOMPARE(rowsOf("XSD20240315002"), QStringList{"现金 9.00"});
    }

    // Wholesale and purchase slips take their paid amount by the method chosen beside it, with
    // its reference; the rest stays owed as before.
    void methodOfThePaidAmount_data() {
        QTest::addColumn<Slips::Kind>("kind");
        QTest::newRow("wholesale") << Kind::Wholesale;
        QTest::newRow("purchase") << Kind::Purchase;
    }
    void methodOfThePaidAmount() {
        QFETCH(Slips::Kind, kind);
        TestDb db;
        MsgScript msgs;
        shelf();
        std::unique_ptr<SlipWindow> w;
        // Wholesale and purchase each have their own window. The kind's fields and tables are then
        // looked up through kind(), not named here.
        if (kind == Kind::Wholesale) w = std::make_unique<TFtjpfd1>();
        else w = std::make_unique<TFtjcgd1>();
        w->show();
        // The window is made active so the simulated key presses land on focused boxes.
        QApplication::setActiveWindow(w.get());
        QTest::qWait(0);
        w->box("jsr")->setText("王小明");
        w->box(w->kind().partnerField)->setText("华联");
        scanLine(*w, "KKKL", "10");
        QLineEdit* paid = w->box(w->kind().paidField);
        typeOver(paid, "15");
        // Cash is the method before any choice is made.
        QCOMPARE(w->extras()->methodBox()->method(), QString("现金"));
        // Return moves from the paid amount to the method box, then to the reference, then to bz.
        pressKey(paid, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->extras()->methodBox()));
        w->extras()->methodBox()->setCurrentText("银行卡");
        pressKey(w->extras()->methodBox(), Qt::Key_Return);
        typeText(w->extras()->referenceBox(), "POS889");
        pressKey(w->extras()->referenceBox(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->box("bz"));
        pressKey(w->box("bz"), Qt::Key_Return);   // 结单
        QCOMPARE(msgs.texts(), QStringList());
        const QString table = w->kind().moneyLedger;
        QCOMPARE(TestDb::scalar("select fs||' '||ckh from " + table).toString(), QString("银行卡 POS889"));
        QCOMPARE(TestDb::scalar("select je from " + table).toLongLong(), D("15").raw());
        // Owed amounts of 5 and 10 for the same ten KKKL and 15 paid mean the purchase total is 20
        // and the wholesale total 25.
        QCOMPARE(TestDb::scalar("select qk from " + w->kind().headerTable).toLongLong(), D(kind == Kind::Purchase ? "5" : "10").raw());
        QCOMPARE(w->extras()->referenceBox()->text(), QString());   // the next slip starts without one
    }

    // KXR_SCREENSHOTS=<folder> writes settle-panel.png there: WeChat and cash on one slip.
    void screenshot() {
        const QString folder = qEnvironmentVariable("KXR_SCREENSHOTS");
        // Without the variable the test is skipped, so an ordinary run writes nothing.
        if (folder.isEmpty()) QSKIP("set KXR_SCREENSHOTS to write the README picture");
        TestDb db;
        // Unlike the other panel tests, this one offers every stored method, so the picture shows
        // all of them.
        TFjs1 p(D("58"), Methods::all());
        p.show();
        QApplication::setActiveWindow(&p);
        pressKey(p.amountBox("现金"), Qt::Key_F2);
        typeText(p.amountBox("微信"), "30");
        pressKey(p.amountBox("微信"), Qt::Key_Return);
        typeText(p.referenceBox("微信"), "4200001520202403151234");
        pressKey(p.referenceBox("微信"), Qt::Key_Return);
        typeText(p.amountBox("现金"), "50");
        // Lets the figures update from the typed cash before the widget is grabbed.
        QApplication::processEvents();
        QDir().mkpath(folder);
        QVERIFY(p.grab().save(folder + "/settle-panel.png"));
    }

private:
    // Holds the fixed day for the running test. Being optional lets init replace it afresh each
    // time.
    std::optional<Clock::Fixed> day_;
};

// Creates the application and runs each private slot as a test, with the data functions feeding
// their rows.
QTEST_MAIN(TstSettle)
#include "tst_settle.moc"
