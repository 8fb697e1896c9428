// Shifts at the till: the float asked before the first sale, what the books expect per method
// against a day counted by hand, the handover with a short and a long count, its voucher and
// journal line, a shift closed only once, and two tills keeping their own shifts.
#include "domain/admin/journal.h"
#include "data/pcsettings.h"
#include "data/session.h"
#include "domain/finance/incomeexpense.h"
#include "domain/finance/payments.h"
#include "ui/finance/shiftwindows.h"
#include "ui/print/preview.h"
#include "ui/slips/settlepanel.h"
#include "ui/slips/slipwindow.h"
#include "support/testkit.h"
#include "ui/keys.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace Slips;

namespace {

const QString Day = QStringLiteral("2024-03-15");

void shiftsOn() {
    PcSettings::Till t;
    t.shifts = true;
    QVERIFY(PcSettings::setTill(t));
}

SlipFixture today(QList<Tender> tenders = {}) {
    SlipFixture f;
    f.date = Day;
    f.maker = Session::operatorName();
    f.tenders = tenders;
    return f;
}

// The books of a day at one till, kept by hand: a float of 200; a sale of 58 paid with 100 in
// cash; a sale of 30 by WeChat; a refund of 12 in cash; 20 received in cash against a
// wholesale slip; 40 paid in cash to a supplier; an expense of 15 in cash. The drawer should
// hold 200 + 58 − 12 + 20 − 40 − 15 = 211, WeChat 30. A sale before the shift and another
// operator's sale count in no shift of this operator's.
qint64 handCountedDay() {
    Session::set("张三", true, true);
    savedSlip(Kind::Retail, "XSD20240315001", "散客", "1", "7", nullptr, true, today());
    const Shifts::Shift s = std::get<Shifts::Shift>(Shifts::start(D("200")));
    savedSlip(Kind::Retail, "XSD20240315002", "散客", "1", "58", nullptr, true, today({Tender{"现金", D("58"), {}, D("100")}}));
    savedSlip(Kind::Retail, "XSD20240315003", "散客", "1", "30", nullptr, true, today({Tender{"微信", D("30"), "42000088", {}}}));
    savedSlip(Kind::Retail, "XSD20240315004", "散客", "-1", "12", nullptr, true, today({Tender{"现金", D("-12"), {}, {}}}));
    savedSlip(Kind::Wholesale, "PFD20240315001", "乙", "1", "80", "0", true, today());
    savedSlip(Kind::Purchase, "CGD20240315001", "甲厂", "1", "100", "0", true, today());
    const auto pay = [](const Payments::Side& side, const QString& dh, const QString& party, const char* debt, const char* amount) {
        QVERIFY(std::holds_alternative<qint64>(
            Payments::savePayment(side, {Day, dh, party, D(debt), D(amount), "王小明", {}, "现金"})));
    };
    pay(Payments::receiptSide(), "PFD20240315001", "乙", "80", "20");
    pay(Payments::paymentSide(), "CGD20240315001", "甲厂", "100", "40");
    IncomeExpense::writeEntry({Day, "支出", "杂费", D("15"), "王小明", {}, "现金"});
    Session::set("李四", true, true);
    savedSlip(Kind::Retail, "XSD20240315005", "散客", "1", "500", nullptr, true, today());
    Session::set("张三", true, true);
    return s.id;
}

QStringList expectations(const QList<Shifts::Line>& lines) {
    QStringList out;
    for (const Shifts::Line& l : lines)
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 = %8")
                   .arg(l.method, l.floatAmount.toString(), l.sales.toString(), l.refunds.toString(), l.receipts.toString(),
                        l.payments.toString(), l.other.toString(), l.expected().toString());
    return out;
}

} // namespace

class TstShifts : public QObject {
    Q_OBJECT
private slots:
    void init() {
        day_.emplace(QDateTime(QDate(2024, 3, 15), QTime(18, 30)));
        Session::set("系统管理员", true, true);
    }
    void cleanup() { QTest::qWait(0); }

    void expectationOfADay() {
        TestDb db;
        shiftsOn();
        handCountedDay();
        const std::optional<Shifts::Shift> s = Shifts::current();
        QVERIFY(s);
        QCOMPARE(expectations(Shifts::linesOf(*s)),
                 (QStringList{"现金 200 58 -12 20 40 -15 = 211", "微信 0 30 0 0 0 0 = 30", "支付宝 0 0 0 0 0 0 = 0",
                              "银行卡 0 0 0 0 0 0 = 0", "其他 0 0 0 0 0 0 = 0"}));
    }

    // The handover window: the counts typed, the differences shown, the shift closed with them,
    // its voucher printed and its journal line written.
    void handover_data() {
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("wechat");
        QTest::addColumn<QStringList>("differences");
        QTest::newRow("short") << "209" << "30" << QStringList{"短款 2.00", "相符"};
        QTest::newRow("long") << "215" << "31" << QStringList{"长款 4.00", "长款 1.00"};
    }
    void handover() {
        QFETCH(QString, cash);
        QFETCH(QString, wechat);
        QFETCH(QStringList, differences);
        TestDb db;
        MsgScript msgs;
        shiftsOn();
        const qint64 id = handCountedDay();
        DialogScript dialogs;
        QStringList voucher;
        dialogs.on<TFdyPreview1>([&](TFdyPreview1& p) { voucher = p.document().pages.first().texts(); });
        TFjb1 w;
        QVERIFY(w.hasShift());
        w.show();
        QApplication::setActiveWindow(&w);
        QCOMPARE(QApplication::focusWidget(), w.countBox("现金"));
        typeText(w.countBox("现金"), cash);
        pressKey(w.countBox("现金"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.countBox("微信"));
        typeText(w.countBox("微信"), wechat);
        QCOMPARE((QStringList{w.differenceLabel("现金")->text(), w.differenceLabel("微信")->text()}), differences);
        w.handOverButton()->click();
        QCOMPARE(msgs.texts(), (QStringList{"确定要交班么？交班后本班不可再修改。", "交班成功！下一笔销售开始新的一班。"}));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(TestDb::scalar("select zt||jssj from jb where id=?", {id}).toString(), QString("已交班2024-03-15 18:30:00"));
        QCOMPARE(TestDb::scalar("select yq from jbmx where jbid=? and fs='现金'", {id}).toLongLong(), D("211").raw());
        QCOMPARE(TestDb::scalar("select ce from jbmx where jbid=? and fs='微信'", {id}).toLongLong(),
                 (D(wechat.toUtf8().constData()) - D("30")).raw());
        QCOMPARE(TestDb::count("jbmx", "jbid=?", {id}), 5);
        QVERIFY(voucher.contains("柯星商店交班单"));
        for (const QString& d : differences) QVERIFY2(voucher.contains(d), qPrintable(d));
        QVERIFY(voucher.contains("211.00"));
        const QList<Journal::Entry> journal = Journal::entries({std::nullopt, {}, Journal::What::Handover, {}});
        QCOMPARE(journal.size(), 1);
        QVERIFY(journal[0].before.contains("现金 211.00"));
        QVERIFY(journal[0].after.contains(QStringLiteral("现金 %1.00（%2）").arg(cash, differences[0])));
        QVERIFY(!Shifts::current());
    }

    // A shift is closed once: a second handover window open on it is refused, and the next
    // one finds no shift until the next sale starts one.
    void closedOnlyOnce() {
        TestDb db;
        MsgScript msgs;
        shiftsOn();
        handCountedDay();
        DialogScript dialogs;
        TFjb1 first, second;
        QVERIFY(first.hasShift() && second.hasShift());
        QVERIFY(first.handOver());
        msgs.clear();
        QVERIFY(!second.handOver());
        QCOMPARE(msgs.texts(), (QStringList{"确定要交班么？交班后本班不可再修改。", "本班已交班，不可重复交班！"}));
        QCOMPARE(TestDb::count("jb", "zt='已交班'"), 1);
        QCOMPARE(TestDb::count("czrz", "cz='交班'"), 1);
        msgs.clear();
        TFjb1 third;
        QVERIFY(!third.hasShift());
        QCOMPARE(msgs.texts(), QStringList{"本机当前没有未交班的班次！"});
    }

    // A count that is no number is refused before anything is closed.
    void countThatIsNoNumber() {
        TestDb db;
        MsgScript msgs;
        shiftsOn();
        handCountedDay();
        TFjb1 w;
        w.countBox("现金")->setText("2o9");
        QVERIFY(!w.handOver());
        QCOMPARE(msgs.texts(), QStringList{"现金实点必须是数字！"});
        QVERIFY(Shifts::current());
        QCOMPARE(TestDb::count("jbmx"), 0);
    }

    // With shifts on, the first sale asks for the float and starts the shift; the sales after
    // it fall in that shift without asking; after the handover the next sale asks again,
    // offering the float before. Given up, the float asks nothing and saves nothing.
    void floatBeforeTheFirstSale() {
        TestDb db;
        MsgScript msgs;
        shiftsOn();
        TestDb::exec("insert into sp (lb, txm, ppgg, dw, xjls, kcsl, kcjg, kcje) values ('饮料', 'KKKL', '可口可乐', '瓶', ?, ?, ?, ?)",
                     {R("3"), R("100"), R("2"), R("200")});
        auto w = std::make_unique<TFtjxsd1>();
        w->show();
        QApplication::setActiveWindow(w.get());
        QTest::qWait(0);
        w->box("jsr")->setText("王小明");
        auto sell = [&] {
            w->box("txm")->setText("KKKL");
            w->box("sl")->setText("1");
            w->button("SB1")->click();
            w->button("BB4")->click();
        };
        DialogScript dialogs;
        dialogs.on<TFjs1>([](TFjs1& p) { p.confirm(); });
        dialogs.next([](QDialog& d) { d.reject(); });   // the float given up
        sell();
        QCOMPARE(dialogs.shown(), QStringList{"TFbyj1|登记备用金"});
        QCOMPARE(TestDb::count("xsglz"), 0);
        QVERIFY(!Shifts::current());

        dialogs.next([](QDialog& d) {
            auto& f = static_cast<TFbyj1&>(d);
            QCOMPARE(f.floatBox()->text(), QString("0.00"));
            f.floatBox()->setText("150");
            f.okButton()->click();
        });
        w->button("BB4")->click();
        sell();
        QCOMPARE(dialogs.shown(), (QStringList{"TFbyj1|登记备用金", "TFbyj1|登记备用金", "TFjs1|结算", "TFjs1|结算"}));
        const std::optional<Shifts::Shift> s = Shifts::current();
        QVERIFY(s);
        QCOMPARE(s->floatAmount, D("150"));
        QCOMPARE(TestDb::count("skfx", "bc=?", {s->id}), 2);
        QCOMPARE(Shifts::linesOf(*s).first().expected(), D("156"));

        QVERIFY(std::holds_alternative<Shifts::Handover>(Shifts::close(s->id, {{"现金", D("156")}})));
        dialogs.next([](QDialog& d) {
            QCOMPARE(static_cast<TFbyj1&>(d).floatBox()->text(), QString("150.00"));
            d.reject();
        });
        sell();
        QCOMPARE(dialogs.shown().last(), QString("TFbyj1|登记备用金"));
        QCOMPARE(msgs.texts(), QStringList());
    }

    // Two tills on one database, the same operator at both: each has its own shift, and each
    // shift counts only the rows of its till.
    void twoTillsKeepTheirOwnShifts() {
        TestDb db;
        shiftsOn();
        Session::set("张三", true, true);
        bePc("前台");
        const qint64 front = std::get<Shifts::Shift>(Shifts::start(D("100"))).id;
        savedSlip(Kind::Retail, "XSD20240315001", "散客", "1", "10", nullptr, true, today());
        bePc("门口");
        QVERIFY(!Shifts::current());
        const qint64 door = std::get<Shifts::Shift>(Shifts::start(D("50"))).id;
        QVERIFY(door != front);
        savedSlip(Kind::Retail, "XSD20240315002", "散客", "1", "7", nullptr, true, today());
        QCOMPARE(Shifts::current()->id, door);
        QCOMPARE(Shifts::linesOf(*Shifts::current()).first().expected(), D("57"));
        bePc("前台");
        QCOMPARE(Shifts::current()->id, front);
        QCOMPARE(Shifts::linesOf(*Shifts::current()).first().expected(), D("110"));
        QCOMPARE(TestDb::scalar("select dn from skfx where dh='XSD20240315002'").toString(), QString("门口"));
        // A second start on a till with its shift open keeps that one.
        QCOMPARE(std::get<Shifts::Shift>(Shifts::start(D("999"))).id, front);
        QCOMPARE(TestDb::count("jb"), 2);
    }

    // KXR_SCREENSHOTS=<folder> writes handover.png there: the voucher of the day counted short.
    void picture() {
        const QString folder = qEnvironmentVariable("KXR_SCREENSHOTS");
        if (folder.isEmpty()) QSKIP("set KXR_SCREENSHOTS to write the README picture");
        TestDb db;
        shiftsOn();
        bePc("前台收银");
        qint64 id = 0;
        {
            const Clock::Fixed morning(QDateTime(QDate(2024, 3, 15), QTime(8, 0)));
            id = handCountedDay();
        }
        const auto closed = Shifts::close(id, {{"现金", D("209")}, {"微信", D("30")}});
        Print::installReportFonts();
        const Print::Document d = handoverVoucher(std::get<Shifts::Handover>(closed), "柯星商店");
        const double pxPerMm = 5;
        const QSizeF mm = d.pageLayout.fullRect(QPageLayout::Millimeter).size();
        QImage img(QSize(int(mm.width() * pxPerMm), int(mm.height() * pxPerMm)), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        Print::paintPage(p, d.pages.first(), pxPerMm);
        p.end();
        QDir().mkpath(folder);
        QVERIFY(img.save(folder + "/handover.png"));
    }

private:
    std::optional<Clock::Fixed> day_;
};

QTEST_MAIN(TstShifts)
#include "tst_shifts.moc"
