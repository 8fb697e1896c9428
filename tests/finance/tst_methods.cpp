// The payment methods the administrator keeps: the five delivered, the rules of the list
// (names, methods in use, the last one offered) with their journal lines, the kinds that spend a
// member's ledger, a method deleted on another PC refused by every writer of money rows, and
// the list window with its editor.
#include "domain/admin/journal.h"
#include "data/session.h"
#include "domain/finance/incomeexpense.h"
#include "ui/finance/methodwindows.h"
#include "domain/finance/payments.h"
#include "domain/members/loyalty.h"
#include "domain/members/members.h"
#include "support/testkit.h"
#include "ui/keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Looks up a method's id in skfs by its mc.
qint64 idOf(const QString& name) { return TestDb::scalar("select id from skfs where mc=?", {name}).toLongLong(); }

// Searches Methods::all(true), which includes hidden methods, so a hidden method can still be
// found by name.
std::optional<Methods::Method> named(const QString& name) {
    for (const Methods::Method& m : Methods::all(true))
        if (m.name == name) return m;
    return std::nullopt;
}

// Methods::save returns either refusal text or the saved id; an empty string here means the save
// went through.
QString refusalOf(const std::variant<QString, qint64>& saved) {
    const QString* r = std::get_if<QString>(&saved);
    return r ? *r : QString();
}

// Methods::all() leaves hidden methods out but keeps the two ledger kinds, as the "after" lists of
// listRules show.
QStringList offered() {
    QStringList out;
    for (const Methods::Method& m : Methods::all()) out << m.name;
    return out;
}

// A cash sale that names the method on its money row.
void useMethod(const QString& name) {
    // A single tender of 5 puts one skfx row naming the method, so the method counts as in use.
    SlipFixture f;
    f.tenders = {Slips::Tender{name, D("5"), {}, {}}};
    savedSlip(Slips::Kind::Retail, "XSD20240310001", "散客", "1", "5", nullptr, true, f);
}

} // namespace

class TstMethods : public QObject {
    Q_OBJECT
private slots:
    // Runs before every slot so each test starts with the same session operator.
    void init() { Session::set("系统管理员", true, true); }

    void delivered() {
        TestDb db;
        QStringList shown;
        for (const Methods::Method& m : Methods::all(true))
            shown << QStringLiteral("%1 %2%3%4").arg(m.name).arg(int(m.givesChange)).arg(int(m.inDrawer)).arg(int(m.hidden));
        QCOMPARE(shown, (QStringList{"现金 110", "微信 000", "支付宝 000", "银行卡 000", "其他 000", "储值卡 000", "积分 000"}));
        QCOMPARE(Methods::defaultName(), QString("现金"));
        MethodBox box(nullptr);
        // The box offers 5 of the 7: the two ledger kinds at the end are left out.
        QCOMPARE(box.count(), 5);
        QCOMPARE(box.method(), QString("现金"));
        box.setMethod("旧卡");   // a row's method no longer offered still shows
        QCOMPARE(box.method(), QString("旧卡"));
    }

    // An open box follows the list kept in another window; what the operator chose stays
    // chosen, even a method hidden meanwhile (its save then names it).
    void boxFollowsTheList() {
        TestDb db;
        MethodBox box(nullptr);
        // The operator picks this method before it is hidden in the list.
        box.setCurrentIndex(box.findText("微信"));
        Methods::Method added;
        added.name = "抖音";
        QCOMPARE(refusalOf(Methods::save(added)), QString());
        Methods::Method hidden = *named("微信");
        hidden.hidden = true;
        QCOMPARE(refusalOf(Methods::save(hidden)), QString());
        QStringList shown;
        for (int i = 0; i < box.count(); ++i) shown << box.itemText(i);
        // The new method follows the others, and the hidden one the operator chose stays at the
        // end so that it can still be saved.
        QCOMPARE(shown, (QStringList{"现金", "支付宝", "银行卡", "其他", "抖音", "微信"}));
        QCOMPARE(box.method(), QString("微信"));
    }

    void listRules_data() {
        QTest::addColumn<QString>("action");   // add, rename, hide, delete, hide last
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("used");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("after");   // what is offered then
        const QStringList all{"现金", "微信", "支付宝", "银行卡", "其他", "储值卡", "积分"};
        // An added method is appended after the delivered ones.
        QTest::newRow("add") << "add" << "" << "抖音" << false << "" << all + QStringList{"抖音"};
        // A name of blanks is refused as empty.
        QTest::newRow("add, no name") << "add" << "" << "  " << false << "名称不可为空！" << all;
        QTest::newRow("add, repeated") << "add" << "" << "微信" << false << "收款方式不可重复！" << all;
        // A rename keeps the method's place in the order.
        QTest::newRow("rename") << "rename" << "其他" << "抖音" << false << ""
                                << QStringList{"现金", "微信", "支付宝", "银行卡", "抖音", "储值卡", "积分"};
        QTest::newRow("rename, in use") << "rename" << "微信" << "微信支付" << true << "收款方式“微信”已有收付款记录，名称不可修改！"
                                        << all;
        QTest::newRow("delete") << "delete" << "支付宝" << "" << false << "" << QStringList{"现金", "微信", "银行卡", "其他", "储值卡", "积分"};
        QTest::newRow("delete, in use") << "delete" << "微信" << "" << true
                                        << "收款方式“微信”已有收付款记录，不可删除，可以设为隐藏！" << all;
        // A method in use can be hidden even though it cannot be renamed or deleted.
        QTest::newRow("hide, in use") << "hide" << "微信" << "" << true << "" << QStringList{"现金", "支付宝", "银行卡", "其他", "储值卡", "积分"};
        // Once the four others are hidden, cash is the last usable method and hiding it is
        // refused; the ledger kinds stay offered but do not count as usable.
        QTest::newRow("hide the last") << "hide last" << "现金" << "" << false << "至少要保留一种可用的收款方式！"
                                       << QStringList{"现金", "储值卡", "积分"};
    }
    void listRules() {
        QFETCH(QString, action);
        QFETCH(QString, method);
        QFETCH(QString, value);
        QFETCH(bool, used);
        QFETCH(QString, refusal);
        QFETCH(QStringList, after);
        TestDb db;
        if (used) useMethod(method);
        // The baseline is taken after useMethod so that the sale's own journal lines are not
        // counted.
        const qint64 journal = TestDb::count("czrz");
        QString said;
        if (action == "add") {
            Methods::Method m;
            m.name = value;
            said = refusalOf(Methods::save(m));
        } else if (action == "rename") {
            Methods::Method m = *named(method);
            m.name = value;
            said = refusalOf(Methods::save(m));
        } else if (action == "delete") {
            said = Methods::remove(idOf(method)).value_or(QString());
        } else {
            // Hiding the four others writes four journal lines, which the count below takes off.
            if (action == "hide last")
                for (const QString& other : {"微信", "支付宝", "银行卡", "其他"}) {
                    Methods::Method m = *named(other);
                    m.hidden = true;
                    QCOMPARE(refusalOf(Methods::save(m)), QString());
                }
            Methods::Method m = *named(method);
            m.hidden = true;
            said = refusalOf(Methods::save(m));
        }
        QCOMPARE(said, refusal);
        QCOMPARE(offered(), after);
        // Each change that was made has its journal line, and a refusal none.
        const qint64 lines = TestDb::count("czrz") - journal - (action == "hide last" ? 4 : 0);
        // For example, an accepted add raises the count by 1, while a refusal leaves it unchanged.
        QCOMPARE(lines, refusal.isEmpty() ? 1 : 0);
        if (refusal.isEmpty()) {
            // Hiding and renaming are both journaled as a method change.
            const QString what = action == "add" ? Journal::What::MethodAdd
                                 : action == "delete" ? Journal::What::MethodDelete : Journal::What::MethodChange;
            QCOMPARE(TestDb::scalar("select cz from czrz order by id desc limit 1").toString(), what);
        }
        if (used) QCOMPARE(TestDb::count("skfx", "fs=?", {method}), 1);   // the rows keep their word
    }

    // Deleted on another PC while a window still offers it: whoever writes a money row with it
    // is refused with its name, and nothing is written.
    void deletedMeanwhile_data() {
        QTest::addColumn<QString>("writer");
        QTest::newRow("check-out") << "slip";
        QTest::newRow("receipt") << "receipt";
        QTest::newRow("other income") << "income";
    }
    void deletedMeanwhile() {
        QFETCH(QString, writer);
        TestDb db;
        // A wholesale slip that owes 80, which the receipt case pays against.
        savedSlip(Slips::Kind::Wholesale, "PFD20240310001", "乙", "1", "80", "0", true);
        const qint64 rows = TestDb::count("skfx") + TestDb::count("szfx");
        // remove returns no text when the delete goes through.
        QCOMPARE(Methods::remove(idOf("支付宝")), std::nullopt);
        const QString gone = "收款方式“支付宝”已不存在，请重新选择！";
        if (writer == "slip") {
            SlipFixture f;
            // The cash part is valid, yet the whole slip is refused, so neither the xsglz head nor
            // the xsfx lines are written.
            f.tenders = {Slips::Tender{"现金", D("2"), {}, {}}, Slips::Tender{"支付宝", D("3"), {}, {}}};
            try {
                savedSlip(Slips::Kind::Retail, "XSD20240310001", "散客", "1", "5", nullptr, true, f);
                QFAIL("saved");
            } catch (const Slips::Refused& e) {
                QCOMPARE(e.text(), gone);
            }
            QCOMPARE(TestDb::count("xsglz", "dh='XSD20240310001'"), 0);
            QCOMPARE(TestDb::count("xsfx", "dh='XSD20240310001'"), 0);
        } else if (writer == "receipt") {
            const auto saved = Payments::savePayment(Payments::receiptSide(),
                                                     {"2024-03-10", "PFD20240310001", "乙", D("80"), D("20"), "王小明", {}, "支付宝"});
            QVERIFY(std::holds_alternative<Payments::Refusal>(saved));
            QCOMPARE(std::get<Payments::Refusal>(saved).text, gone);
            QCOMPARE(std::get<Payments::Refusal>(saved).field, Payments::Field::Method);
            QCOMPARE(TestDb::scalar("select qk from xsglz").toLongLong(), D("80").raw());
        } else {
            // The income writer throws Methods::Missing instead of returning a refusal.
            QVERIFY_THROWS_EXCEPTION(Methods::Missing,
                                     IncomeExpense::writeEntry({"2024-03-10", "收入", "杂项", D("9"), "王小明", {}, "支付宝"}));
        }
        // The combined count shows that no row was written to either money table.
        QCOMPARE(TestDb::count("skfx") + TestDb::count("szfx"), rows);
    }

    // A method that spends a member's ledger: chosen in the editor, it never gives change nor
    // counts in the drawer, no method box offers it, and a money row of no member's sale that
    // names it is refused and nothing is written.
    void ledgerKinds_data() {
        QTest::addColumn<QString>("writer");
        QTest::newRow("wholesale check-out") << "slip";
        QTest::newRow("receipt") << "receipt";
        QTest::newRow("top-up") << "top-up";
    }
    void ledgerKinds() {
        QFETCH(QString, writer);
        TestDb db;
        MsgScript msgs;
        Methods::Method bad;
        bad.name = "会员卡";
        bad.kind = "月卡";
        // A kind outside the known ones is refused with KindBad.
        QCOMPARE(refusalOf(Methods::save(bad)), Methods::KindBad);
        DialogScript dialogs;
        dialogs.next([](QDialog& d) {
            auto& e = static_cast<TFtjskfs1&>(d);
            typeText(e.nameBox(), "会员储值");
            e.check("zl")->setChecked(true);
            e.kindBox()->setCurrentText("储值卡");
            // Choosing the stored-value kind unticks zl and disables it, even though it was ticked
            // first.
            QVERIFY(!e.check("zl")->isEnabled() && !e.check("zl")->isChecked());
            e.saveButton()->click();
        });
        TFskfs1 w;
        w.show();
        w.button("xin")->click();
        QCOMPARE(msgs.texts(), QStringList());
        const std::optional<Methods::Method> m = named("会员储值");
        QVERIFY(m);
        QCOMPARE(m->kind, Methods::StoredValue);
        QVERIFY(!m->givesChange && !m->inDrawer);
        // No method box offers the new method.
        QCOMPARE(MethodBox(nullptr).findText("会员储值"), -1);

        savedSlip(Slips::Kind::Wholesale, "PFD20240310001", "乙", "1", "80", "0", true);
        const qint64 rows = TestDb::count("skfx");
        // The refusal names the delivered 储值卡 method, the one every writer below uses.
        const QString refusal = Methods::LedgerOnlyAtTill.arg("储值卡");
        if (writer == "slip") {
            SlipFixture f;
            f.tenders = {Slips::Tender{"储值卡", D("5"), {}, {}}};
            try {
                // A wholesale slip is not a member's sale, so a ledger tender there is refused.
                savedSlip(Slips::Kind::Wholesale, "PFD20240310002", "乙", "1", "5", nullptr, true, f);
                QFAIL("saved");
            } catch (const Slips::Refused& e) {
                QCOMPARE(e.text(), refusal);
            }
            QCOMPARE(TestDb::count("xsglz", "dh='PFD20240310002'"), 0);
        } else if (writer == "receipt") {
            const auto saved = Payments::savePayment(Payments::receiptSide(),
                                                     {"2024-03-10", "PFD20240310001", "乙", D("80"), D("20"), "王小明", {}, "储值卡"});
            QVERIFY(std::holds_alternative<Payments::Refusal>(saved));
            QCOMPARE(std::get<Payments::Refusal>(saved).text, refusal);
            QCOMPARE(TestDb::scalar("select qk from xsglz").toLongLong(), D("80").raw());
        } else {
            const Words::Saved member = Members::saveEntry({"C1", "13800000001", "李小红", "普通会员", {}, {}}, std::nullopt);
            QVERIFY(std::holds_alternative<qint64>(member));
            // A top-up paid with a ledger method is refused as well, and no czmx row is written.
            const auto done = Loyalty::topUp({std::get<qint64>(member), D("10"), D("0"), "储值卡", {}, {}});
            QCOMPARE(std::get<QString>(done), refusal);
            QCOMPARE(TestDb::count("czmx"), 0);
        }
        QCOMPARE(TestDb::count("skfx"), rows);
    }

    // The list window: a method added and hidden through the editor, one in use refused deletion.
    void listWindow() {
        TestDb db;
        MsgScript msgs;
        useMethod("微信");
        TFskfs1 w;
        w.show();
        // The seven delivered methods, before anything is added.
        QCOMPARE(w.dataset()->recordCount(), 7);
        DialogScript dialogs;
        dialogs.next([](QDialog& d) {
            auto& e = static_cast<TFtjskfs1&>(d);
            QCOMPARE(e.windowTitle(), QString("新增收款方式"));
            QVERIFY(!e.orderBox()->isEnabled());
            // The first save, with the name still empty, is refused and the dialog stays open;
            // after that the name is typed and qx is ticked.
            e.saveButton()->click();
            typeText(e.nameBox(), "抖音");
            e.check("qx")->setChecked(true);
            e.saveButton()->click();
        });
        w.button("xin")->click();
        QCOMPARE(msgs.texts(), QStringList{"名称不可为空！"});
        QCOMPARE(w.dataset()->recordCount(), 8);
        QCOMPARE(w.dataset()->text("mc"), QString("抖音"));
        // The new method takes the next order number, 8, which is why the order box is disabled
        // when adding.
        QCOMPARE(w.dataset()->integer("xh"), 8);
        // Ticking qx is what made the new method count in the drawer.
        QVERIFY(named("抖音")->inDrawer);

        QVERIFY(w.dataset()->locateId(idOf("微信")));
        dialogs.next([](QDialog& d) {
            auto& e = static_cast<TFtjskfs1&>(d);
            QCOMPARE(e.nameBox()->text(), QString("微信"));
            e.check("yc")->setChecked(true);
            // Hidden and given order 9, the method moves to the end of the list, record 7 of 8.
            e.orderBox()->setText("9");
            e.saveButton()->click();
        });
        w.button("gai")->click();
        QCOMPARE(w.dataset()->text("mc"), QString("微信"));
        QCOMPARE(w.dataset()->recNo(), 7);   // moved last by its order
        QVERIFY(!offered().contains("微信"));
        msgs.clear();
        w.button("chu")->click();
        // The confirmation comes first, and the refusal for a method in use follows it; the row
        // stays.
        QCOMPARE(msgs.texts(), (QStringList{"确定要删除此收款方式么？", "收款方式“微信”已有收付款记录，不可删除，可以设为隐藏！"}));
        QCOMPARE(w.dataset()->recordCount(), 8);
    }
};

QTEST_MAIN(TstMethods)
#include "tst_methods.moc"
