// The detail, summary and commission windows, driven through their named controls: what
// they open on, the query and statistics dialogs, drill-down, who sees cost and profit,
// guards, stopping a long statistics run, and printing.
#include "app/registry.h"
#include "ui/records/ledgerwindows.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/session.h"
#include "ui/print/preview.h"
#include "ui/export.h"
#include "domain/slips/slipdomain.h"
#include "support/testkit.h"
#include "ui/mdi.h"
#include "ui/panelbar.h"
#include "ui/windows.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>


using namespace Ledgers;

namespace {

// Converts decimal text to the raw integer form that `D` holds, so test rows are inserted the way
// the ledger columns store amounts and quantities.
qlonglong raw(const char* d) { return D(d).raw(); }

// One ledger row of the given ledger.
void entry(const LedgerScreen& d, const char* rq, const char* txm, const char* sl, const char* je, const QString& party,
           const QString& jsr = "王", const char* cbje = "0", const char* maoli = "0") {
    // Every ledger gets the same common columns, followed by that ledger's own party column from
    // `partyField`.
    QString cols = QStringLiteral("rq, dh, txm, ppgg, dw, sl, jg, je, jsr, ") + d.partyField;
    // Values follow the order of `cols`. The unit price is always 0 and the slip number is always
    // D1, so only date, code, quantity, amount, handler and party vary between rows.
    QVariantList v{rq, "D1", txm, "商品", "个", raw(sl), 0, raw(je), jsr, party};
    // Only a ledger whose screen reports `cost()` gets cost and profit columns; for the others the
    // `cbje` and `maoli` arguments are ignored.
    if (d.cost()) {
        cols += QStringLiteral(", cbje, maoli");
        v << raw(cbje) << raw(maoli);
    }
    // The placeholder count comes from `v.size()`, so it follows the optional cost columns: 10
    // placeholders without them, 12 with them.
    TestDb::exec(QStringLiteral("insert into %1 (%2) values (%3)")
                     .arg(d.table, cols, QStringList(v.size(), QStringLiteral("?")).join(u',')),
                 v);
}

// Reads one field of every record as text. `isOpen` is checked before each read, so a closed
// dataset gives an empty list.
QStringList column(Dataset* ds, const QString& field) {
    QStringList out;
    for (int r = 0; ds->isOpen() && r < ds->recordCount(); ++r) out << ds->textAt(r, field);
    return out;
}

// Collects the status panels' texts in order, so a test can compare the whole bar at once.
QStringList panelTexts(PanelBar* p) {
    QStringList out;
    for (int i = 0; i < p->count(); ++i) out << p->text(i);
    return out;
}

// By default hidden columns are skipped, so a column hidden from a non-administrator does not
// appear in the list.
QStringList titles(DataGrid* g, bool visibleOnly = true) {
    QStringList out;
    for (int c = 0; c < g->model()->columnCount(); ++c)
        if (!visibleOnly || !g->isColumnHidden(c)) out << g->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

// Reads the text colour of the row's first cell; the tests use it to tell return lines, which are
// red, from ordinary ones.
QColor foreground(DataGrid* g, int row) {
    return g->model()->data(g->model()->index(row, 0), Qt::ForegroundRole).value<QColor>();
}

// A main window's MDI area with every window family registered.
struct Area {
    // The area is shown and made the active window, so windows opened by class name land in it as
    // subwindows that `Mdi::find` can locate.
    QMdiArea area;
    Area() {
        area.show();
        QApplication::setActiveWindow(&area);
        Mdi::setArea(&area);
        Windows::registerAll();
    }
    // Clears the area handed to `Mdi` so nothing keeps pointing at this area once it is destroyed.
    ~Area() { Mdi::setArea(nullptr); }
    // Returns null when `Windows::open` fails, or when the window found is not a `W`, since
    // `qobject_cast` yields null then.
    template <class W = QWidget> W* open(const QString& className) {
        if (!Windows::open(className)) return nullptr;
        return qobject_cast<W*>(Mdi::find(className));
    }
};

// The sheet of an exported workbook, as XML (its texts are inline).
QByteArray exportedSheet(const QString& folder) {
    // Exactly one workbook must be in the folder; with none or several, an empty array is returned
    // and every later `contains` check fails.
    const QStringList files = QDir(folder).entryList({"*.xlsx"});
    if (files.size() != 1) return {};
    return unzipped(QDir(folder).filePath(files[0]), "xl/worksheets/sheet1.xml");
}

// Registers the preview handler before `print` runs, so the preview raised during printing is
// answered at once and the text of each of its pages is gathered.
QStringList previewTexts(const std::function<void()>& print) {
    QStringList texts;
    DialogScript dialogs;
    dialogs.on<TFdyPreview1>([&](TFdyPreview1& p) {
        for (const Print::Page& page : p.document().pages) texts << page.texts();
    });
    print();
    return texts;
}

} // namespace

class TstLedgerWindows : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test: `emplace` replaces any earlier fixed clock with 2024-03-15 and signs
    // in the administrator. Tests that need another operator call `Session::set` again.
    void init() {
        day_.emplace(QDate(2024, 3, 15));
        Session::set(Administrator, true, true);
    }

    void detailOpensOnToday_data();
    void detailOpensOnToday();
    void detailGuardsAndEmptyDay();
    void salesCostOnlyForTheAdministrator_data();
    void salesCostOnlyForTheAdministrator();
    void detailQueryDialog();
    void detailFromAnAuditedSlip();
    void summaryStatisticsAndDrillDown();
    void summaryGuardsAndStopping();
    void salesSummaryHidesCostFromOthers();
    void commissionWindow();

private:
    // Keeps the fixed clock alive for the whole test function.
    std::optional<Clock::Fixed> day_;
};

// One row per ledger, giving its caption, visible column titles and legend. Of the three, only
// sales lists cost and profit, because `init` signs in the administrator.
void TstLedgerWindows::detailOpensOnToday_data() {
    QTest::addColumn<int>("ledger");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("legend");
    QTest::newRow("purchase") << int(Ledger::Purchase) << "采购明细表"
                              << QStringList{"日期", "编码", "商品名称", "单位", "数量", "单价", "金额", "厂商", "经办人", "单号"}
                              << "数量＜0：采购退货";
    QTest::newRow("sales") << int(Ledger::Sales) << "销售明细表"
                           << QStringList{"日期", "编码", "商品名称", "单位", "数量", "单价", "金额", "成本额", "毛利润",
                                          "客户", "经办人", "单号"}
                           << "数量＜0：销售退货";
    QTest::newRow("movement") << int(Ledger::Movement) << "库存异动明细表"
                              << QStringList{"日期", "编码", "商品名称", "单位", "数量", "单价", "金额", "异动原因", "经办人", "单号"}
                              << "数量＜0：异动出库";
}

// The row dated the 14th lies outside today, so only A and B load. The quantity panel shows 2 +
// (−1) = 1 and the amount panel shows 10 + (−5) = 5.
void TstLedgerWindows::detailOpensOnToday() {
    QFETCH(int, ledger);
    TestDb db;
    const LedgerScreen& d = ledgerScreen(Ledger(ledger));
    entry(d, "2024-03-14", "OLD", "7", "70", "甲");
    entry(d, "2024-03-15", "A", "2", "10", "甲");
    entry(d, "2024-03-15", "B", "-1", "-5", "乙");
    Area a;
    auto* w = a.open<DetailWindow>(d.detailClass);
    QVERIFY(w);
    QCOMPARE(w->objectName(), d.detailClass);
    QTEST(w->windowTitle(), "caption");
    QTEST(titles(w->grid()), "titles");
    QTEST(w->findChild<QLabel*>("legend")->text().trimmed(), "legend");
    // Today's rows only, in entry order; a return is red and lowers the totals.
    QCOMPARE(column(w->dataset(), "txm"), (QStringList{"A", "B"}));
    QCOMPARE(foreground(w->grid(), 1), QColor(Qt::red));
    QVERIFY(foreground(w->grid(), 0) != QColor(Qt::red));
    QCOMPARE(w->panels()->text(0), QString("总计"));
    QCOMPARE(w->panels()->text(2), QString("1"));
    QCOMPARE(w->panels()->text(4), QString("5"));
    // Esc closes the window and its dataset.
    pressKey(w->grid(), Qt::Key_Escape);
    // Polled, because the subwindow list empties only once the window has closed after the key
    // press.
    QTRY_COMPARE(a.area.subWindowList().size(), 0);
    // The shared detail dataset of the ledger must be closed together with its window.
    QVERIFY(!detailDataset(d)->isOpen());
}

// The only purchase row is dated March 1, so the window opens on an empty day. The panels read:
// label, blank, quantity 0, blank, amount 0, blank — six panels, since purchase has no cost
// columns.
void TstLedgerWindows::detailGuardsAndEmptyDay() {
    TestDb db;
    MsgScript msgs;
    entry(ledgerScreen(Ledger::Purchase), "2024-03-01", "A", "2", "10", "甲");
    TFcgfx1 w;
    w.show();
    QCOMPARE(w.dataset()->recordCount(), 0);
    QCOMPARE(panelTexts(w.panels()), (QStringList{"总计", "", "0", "", "0", ""}));
    w.dataset()->close();
    for (const char* b : {"dy", "dc"}) {
        // Messages are cleared per button, so the print guard (`dy`) and the export guard (`dc`)
        // are each checked on their own.
        msgs.clear();
        w.button(b)->click();
        QCOMPARE(msgs.texts(), QStringList{"数据表未打开，请先查询！"});
        QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
    }
}

// Administrator sees cost and profit; any other operator does not.
void TstLedgerWindows::salesCostOnlyForTheAdministrator_data() {
    QTest::addColumn<QString>("operatorName");
    QTest::addColumn<bool>("sees");
    QTest::newRow("administrator") << Administrator << true;
    QTest::newRow("another operator") << "张三" << false;
}

void TstLedgerWindows::salesCostOnlyForTheAdministrator() {
    QFETCH(QString, operatorName);
    QFETCH(bool, sees);
    TestDb db;
    // Overrides the administrator that `init` signed in.
    Session::set(operatorName, true, true);
    const LedgerScreen& d = ledgerScreen(Ledger::Sales);
    entry(d, "2024-03-15", "A", "2", "10", "甲", "王", "6", "4");
    entry(d, "2024-03-01", "B", "1", "5", "乙", "王", "3", "2");
    TFxsfx1 w;
    w.show();
    // For a non-administrator the cost and profit titles are absent and panels 5 and 6 are empty
    // rather than zero.
    auto check = [&](const QString& cost, const QString& profit) {
        QCOMPARE(titles(w.grid()).contains("成本额"), sees);
        QCOMPARE(titles(w.grid()).contains("毛利润"), sees);
        QCOMPARE(w.panels()->text(5), sees ? cost : QString());
        QCOMPARE(w.panels()->text(6), sees ? profit : QString());
    };
    // Only today's row is loaded at first: cost 6, profit 4.
    check("6", "4");
    DialogScript dialogs;
    // Runs the query with the dialog's settings untouched; here that loads both rows, and the
    // totals become 6 + 3 = 9 and 4 + 2 = 6.
    dialogs.on<DetailQuery>([](DetailQuery& q) { static_cast<DetailQuery&>(q).runButton()->click(); });
    w.button("cx")->click();
    QCOMPARE(w.dataset()->recordCount(), 2);
    check("9", "6");
}

void TstLedgerWindows::detailQueryDialog() {
    TestDb db;
    const LedgerScreen& d = ledgerScreen(Ledger::Purchase);
    entry(d, "2024-03-01", "A", "10", "20", "甲厂");
    entry(d, "2024-03-02", "A", "-2", "-4", "甲厂");
    entry(d, "2024-03-03", "B", "-1", "-3", "乙厂");
    entry(d, "2024-03-04", "C", "0", "0", "甲厂");
    TFcgfx1 w;
    w.show();
    // Set inside the handler, because the dialog's result can only be read while the dialog
    // exists.
    bool ran = false;
    DialogScript dialogs;
    dialogs.on<DetailQuery>([&](DetailQuery& dialog) {
        auto& q = static_cast<DetailQuery&>(dialog);
        q.show();
        QCOMPARE(q.objectName(), QString("TFcxcgfx1"));
        QCOMPARE(q.windowTitle(), QString("按条件查询"));
        QCOMPARE(q.typeBox()->currentText(), QString("全部"));
        QCOMPARE(q.typeBox()->count(), 3);
        QCOMPARE(q.typeBox()->itemText(2), QString("采购退货"));
        QVERIFY(!q.dateBox()->isChecked());
        QCOMPARE(q.toBox()->date(), QDate(2024, 3, 15));
        // The date range defaults to one month back from today, with the date filter off and the
        // type set to all.
        QCOMPARE(q.fromBox()->date(), QDate(2024, 2, 15));
        // The pickers keep from ≤ to.
        q.fromBox()->setDate(QDate(2024, 3, 20));
        QCOMPARE(q.toBox()->date(), QDate(2024, 3, 20));
        q.toBox()->setDate(QDate(2024, 3, 2));
        QCOMPARE(q.fromBox()->date(), QDate(2024, 3, 2));
        q.fromBox()->setDate(QDate(2024, 3, 1));
        q.dateBox()->setChecked(true);
        q.typeBox()->setCurrentIndex(2);
        // With dates March 1–2, the type set to returns and the party text 甲, only the −2 row on
        // March 2 from 甲厂 matches. The 乙厂 return on March 3 and the zero-quantity row on March 4
        // fall outside the filter.
        typeText(q.partyBox(), "甲");
        // The dialog must be active and the box focused for the Return key to reach the
        // slip-number box.
        QApplication::setActiveWindow(&q);
        q.numberBox()->setFocus();
        pressKey(q.numberBox(), Qt::Key_Return);   // Enter in the slip-number box runs the query
        ran = q.result() == QDialog::Accepted;
    });
    w.button("cx")->click();
    QVERIFY(ran);
    QCOMPARE(column(w.dataset(), "sl"), QStringList{"-2"});
    QCOMPARE(w.panels()->text(2), QString("-2"));
    QCOMPARE(w.panels()->text(4), QString("-4"));

    // A shop name is written to `danwei` and the dataset reopened, so the print header becomes
    // that name followed by the caption.
    TestDb::exec("update danwei set mcdy='柯星便利店'");
    dm()->ATdanwei1->reopen();
    const QStringList texts = previewTexts([&] { w.button("dy")->click(); });
    QVERIFY(texts.contains("柯星便利店采购明细表"));
    QVERIFY(texts.contains("-4"));
}

// Ledger rows as the audit of a retail slip leaves them, seen in the sales detail.
void TstLedgerWindows::detailFromAnAuditedSlip() {
    TestDb db;
    // Goods with stock of quantity 10 at 2, so the sale below draws on existing stock.
    TestDb::exec("insert into sp (txm, ppgg, dw, kcsl, kcjg, kcje) values ('KKKL', '可口可乐', '瓶', ?, ?, ?)",
                 {raw("10"), raw("2"), raw("20")});
    const Slips::KindDesc& k = Slips::kindDesc(Slips::Kind::Retail);
    // The entry window puts the cost with the line.
    TestDb::exec("insert into xsglc (dh, bj, txm, ppgg, dw, sl, jg, je, cbjg, cbje, maoli) "
                 "values ('XSD20240315001', 'dz', 'KKKL', '可口可乐', '瓶', ?, ?, ?, ?, ?, ?)",
                 {raw("3"), raw("3.5"), raw("10.5"), raw("2"), raw("6"), raw("4.5")});
    // Saved with the final argument true, after which the line appears in the sales detail for
    // today.
    Slips::Header h;
    h.number = "XSD20240315001";
    h.date = "2024-03-15";
    h.partner = "散客";
    h.handler = "王小明";
    h.paid = D("10.5");
    Slips::saveSlip(k, h, true);
    TFxsfx1 w;
    w.show();
    QCOMPARE(column(w.dataset(), "dh"), QStringList{"XSD20240315001"});
    // `mid(2)` skips the label and its blank. The remainder is quantity 3, amount 10.5, cost 6 (3
    // × 2) and profit 4.5 (10.5 − 6).
    QCOMPARE(panelTexts(w.panels()).mid(2), (QStringList{"3", "", "10.5", "6", "4.5", ""}));
}

// Three purchase lines for goods K from two suppliers. Grouped by supplier: 甲厂 10 − 2 = 8 and 乙厂
// 5, for a total quantity of 13 and an amount of 20 + 10 − 4 = 26.
void TstLedgerWindows::summaryStatisticsAndDrillDown() {
    TestDb db;
    MsgScript msgs;
    const LedgerScreen& d = ledgerScreen(Ledger::Purchase);
    entry(d, "2024-03-01", "K", "10", "20", "甲厂");
    entry(d, "2024-03-02", "K", "5", "10", "乙厂");
    entry(d, "2024-03-03", "K", "-2", "-4", "甲厂");
    Area a;
    auto* w = a.open<SummaryWindow>("TFcghz1");
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("采购统计表"));
    QVERIFY(!w->dataset()->isOpen());
    QCOMPARE(titles(w->grid()), (QStringList{"编码", "商品名称", "单位", "数量", "金额"}));

    // Captured by reference, so each later click on `tj` reuses this handler with whatever
    // grouping and type the test has set by then.
    int grouping = 1;
    int type = 0;
    DialogScript dialogs;
    dialogs.on<SummaryQuery>([&](SummaryQuery& dialog) {
        auto& q = static_cast<SummaryQuery&>(dialog);
        QCOMPARE(q.objectName(), QString("TFcxcghz1"));
        QCOMPARE(q.windowTitle(), QString("按条件统计"));
        QVERIFY(q.groupButton(0)->isChecked());
        QCOMPARE(q.groupButton(1)->text(), QString("厂商分组统计"));
        QVERIFY(!w->dataset()->isOpen());   // the dialog starts on a closed result
        q.groupButton(grouping)->click();
        if (grouping == 1) {
            // Picking the supplier grouping already resets the panels and adds the supplier column
            // before the run.
            QCOMPARE(w->panels()->text(2), QString("0"));
            QCOMPARE(titles(w->grid()).last(), QString("厂商"));
        }
        q.typeBox()->setCurrentIndex(type);
        q.runButton()->click();
        QCOMPARE(q.result(), int(QDialog::Accepted));
    });
    w->button("tj")->click();
    QCOMPARE(msgs.texts(), QStringList{"统计完毕！"});
    QCOMPARE(column(w->dataset(), "fenzu"), (QStringList{"甲厂", "乙厂"}));
    QCOMPARE(column(w->dataset(), "zsl"), (QStringList{"8", "5"}));
    QCOMPARE(panelTexts(w->panels()), (QStringList{"总计", "", "13", "26", ""}));
    QCOMPARE(titles(w->grid()).last(), QString("厂商"));

    // Drill-down on the first line: the supplier's rows behind it.
    w->grid()->setCurrentIndex(w->grid()->model()->index(0, 0));
    w->button("mx")->click();
    auto* detail = qobject_cast<DetailWindow*>(Mdi::find("TFcgfx1"));
    QVERIFY(detail);
    QCOMPARE(column(detail->dataset(), "sl"), (QStringList{"10", "-2"}));
    QCOMPARE(detail->panels()->text(2), QString("8"));
    QCOMPARE(detail->panels()->text(4), QString("16"));

    // Ungrouped now: the same drill-down has no supplier condition any more.
    grouping = 0;
    a.area.setActiveSubWindow(Mdi::frameOf(w));
    w->button("tj")->click();
    QCOMPARE(column(w->dataset(), "zsl"), QStringList{"13"});
    QVERIFY(!titles(w->grid()).contains("厂商"));
    w->button("mx")->click();
    // Drill-down reuses the open detail window, so the area still holds two subwindows.
    QCOMPARE(a.area.subWindowList().size(), 2);   // the one detail window, brought forward
    QCOMPARE(column(detail->dataset(), "sl"), (QStringList{"10", "5", "-2"}));

    // Returns only: a red line, and the drill-down shows just the returns behind it.
    type = 2;
    w->button("tj")->click();
    QCOMPARE(column(w->dataset(), "zsl"), QStringList{"-2"});
    QCOMPARE(foreground(w->grid(), 0), QColor(Qt::red));
    emit w->grid()->rowActivated();   // as a double-click does
    QCOMPARE(column(detail->dataset(), "sl"), QStringList{"-2"});

    TestDb::exec("update danwei set mcdy='柯星便利店'");
    dm()->ATdanwei1->reopen();
    const QStringList texts = previewTexts([&] { w->button("dy")->click(); });
    QVERIFY(texts.contains("柯星便利店采购统计表"));
    QVERIFY(texts.contains("-4"));
}

// The movement summary opens with no result, so viewing details, printing and exporting each warn
// instead.
void TstLedgerWindows::summaryGuardsAndStopping() {
    TestDb db;
    MsgScript msgs;
    entry(ledgerScreen(Ledger::Movement), "2024-03-01", "K", "3", "30", "盘盈");
    TFrkhz1 w;
    w.show();
    QCOMPARE(w.windowTitle(), QString("库存异动统计表"));
    for (const char* b : {"mx", "dy", "dc"}) {
        msgs.clear();
        w.button(b)->click();
        QCOMPARE(msgs.texts(), QStringList{"数据表未打开，请先统计！"});
    }
    // A statistics run stopped from its progress window shows nothing and keeps the dialog.
    int result = -1;
    // No movement has this reason, so a completed run gives an empty result.
    QString party = "无此原因";
    DialogScript dialogs;
    dialogs.on<SummaryQuery>([&](SummaryQuery& dialog) {
        auto& q = static_cast<SummaryQuery&>(dialog);
        q.partyBox()->setText(party);
        q.runButton()->click();
        result = q.result();
    });
    // Cancels only the next long run; the later clicks on `tj` complete normally.
    dialogs.cancelNextWork();
    msgs.clear();
    w.button("tj")->click();
    QVERIFY(msgs.texts().isEmpty());
    // The dialog's result stays 0 instead of Accepted, and no completion message is shown.
    QCOMPARE(result, 0);
    QVERIFY(!w.dataset()->isOpen());
    // An empty result: nothing to open.
    w.button("tj")->click();
    QCOMPARE(w.dataset()->recordCount(), 0);
    msgs.clear();
    w.button("mx")->click();
    QCOMPARE(msgs.texts(), QStringList{"没有数据可查阅！"});
    // Opening the dialog again closes the result shown; closing it leaves nothing open.
    party.clear();
    w.button("tj")->click();
    QCOMPARE(w.dataset()->recordCount(), 1);
    dialogs.on<SummaryQuery>([](SummaryQuery& q) { q.findChild<QPushButton*>("gb")->click(); });
    w.button("tj")->click();
    QVERIFY(!w.dataset()->isOpen());
    QCOMPARE(w.panels()->text(2), QString());
}

// A non-administrator groups by handler: the handler column comes last, and the cost and profit
// panels stay empty.
void TstLedgerWindows::salesSummaryHidesCostFromOthers() {
    TestDb db;
    MsgScript msgs;
    Session::set("张三", true, true);
    entry(ledgerScreen(Ledger::Sales), "2024-03-01", "K", "3", "30", "散客", "王", "20", "10");
    TFxshz1 w;
    w.show();
    DialogScript dialogs;
    dialogs.on<SummaryQuery>([](SummaryQuery& q) {
        static_cast<SummaryQuery&>(q).groupButton(2)->click();
        static_cast<SummaryQuery&>(q).runButton()->click();
    });
    w.button("tj")->click();
    QCOMPARE(titles(w.grid()), (QStringList{"编码", "商品名称", "单位", "数量", "金额", "经办人"}));
    QCOMPARE(panelTexts(w.panels()), (QStringList{"总计", "", "3", "30", "", "", ""}));
    QCOMPARE(column(w.dataset(), "fenzu"), QStringList{"王"});
    // Nor does the export carry them.
    QTemporaryDir out;
    // Exports go to a temporary folder, which is reset afterwards so later exports do not write
    // there.
    GridExport::setFolder(out.path());
    w.button("dc")->click();
    GridExport::setFolder({});
    const QByteArray strings = exportedSheet(out.path());
    QVERIFY(strings.contains("<t>30</t>"));
    QVERIFY(strings.contains("经办人"));
    QVERIFY(!strings.contains("成本额"));
    // The cost 20 must not appear anywhere in the sheet, even though the amount 30 does.
    QVERIFY(!strings.contains("<t>20</t>"));
}

// Commission rates are 0.5 per unit and 0.1 per unit of amount. 王小明: 4 × 0.5 + 40 × 0.1 = 6. 赵六
// within range: −2 × 0.5 + (−20) × 0.1 = −3.
void TstLedgerWindows::commissionWindow() {
    TestDb db;
    MsgScript msgs;
    TestDb::exec("insert into sp (txm, ppgg, dw, slt, jet) values ('K', '商品', '个', ?, ?)", {raw("0.5"), raw("0.1")});
    entry(ledgerScreen(Ledger::Sales), "2024-03-01", "K", "4", "40", "", "王小明");
    entry(ledgerScreen(Ledger::Sales), "2024-03-02", "K", "-2", "-20", "", "赵六");
    entry(ledgerScreen(Ledger::Sales), "2024-01-02", "K", "2", "20", "", "赵六");
    Area a;
    auto* w = a.open<TFxstj3>("TFxstj3");
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("员工提成表"));
    // Before any run the panels show 0.00, and printing warns because no result is open.
    QCOMPARE(panelTexts(w->panels()), (QStringList{"总计", "", "0.00", "0.00", "0.00", ""}));
    QCOMPARE(w->fromBox()->date(), QDate(2024, 2, 15));
    w->button("dy")->click();
    QCOMPARE(msgs.texts(), QStringList{"数据表未打开，请先统计！"});

    // With the date filter on, the range starts at February 15, so the January 2 row is left out.
    w->dateBox()->setChecked(true);
    msgs.clear();
    w->button("tj")->click();
    QCOMPARE(msgs.texts(), QStringList{"统计完毕！"});
    QCOMPARE(column(w->dataset(), "yuangong"), (QStringList{"王小明", "赵六"}));
    QCOMPARE(column(w->dataset(), "ztc"), (QStringList{"6", "-3"}));
    QCOMPARE(foreground(w->grid(), 1), QColor(Qt::red));
    // The commission totals: by quantity 2 − 1 = 1, by amount 4 − 2 = 2, and in all 6 − 3 = 3.
    QCOMPARE(panelTexts(w->panels()).mid(2, 3), (QStringList{"1", "2", "3"}));

    // With the dates off, 赵六's January sale of 2 × 0.5 + 20 × 0.1 = 3 offsets the return's −3,
    // giving 0.
    typeText(w->employeeBox(), "赵");
    w->dateBox()->setChecked(false);
    w->button("tj")->click();
    QCOMPARE(column(w->dataset(), "ztc"), QStringList{"0"});

    TestDb::exec("update danwei set mcdy='柯星便利店'");
    dm()->ATdanwei1->reopen();
    const QStringList texts = previewTexts([&] { w->button("dy")->click(); });
    QVERIFY(texts.contains("柯星便利店销售统计表（提成）"));
    QVERIFY(texts.contains("赵六"));
}

QTEST_MAIN(TstLedgerWindows)
#include "tst_ledgerwindows.moc"
