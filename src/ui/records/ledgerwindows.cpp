/*
 * Builds the ledger windows: detail lists, summary lists with drill-down, and the employee
 * commission table. A filter dialog turns its boxes into a Filter and books, and hands them to its
 * window's showRows or summarize. Those methods open the window's named dataset through a
 * Chain::inBooks query under a progress dialog and write the totals into a PanelBar. A detail
 * window remembers the lines and books it last showed and reads them again when a slip of its
 * ledger is audited, un-audited or deleted. A summary window keeps the grouping, filter and books
 * of a successful run so that drill-down can reopen a detail window on one row.
 */
#include "ui/records/ledgerwindows.h"
#include "domain/admin/changes.h"
#include "data/clock.h"
#include "data/db.h"
#include "data/dm.h"
#include "ui/datasetrows.h"
#include "ui/print/preview.h"
#include "print/report.h"
#include "ui/export.h"
#include "ui/daterange.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/mdi.h"
#include "ui/msg.h"
#include "ui/panelbar.h"
#include "ui/widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using namespace Ledgers;

// The three screens are function-local statics, built once and returned by reference, so every
// window of a ledger shares one LedgerScreen. Any ledger other than Purchase or Sales gets the
// movement screen.
const LedgerScreen& ledgerScreen(Ledger ledger) {
    // Takes the screen by value, overwrites its LedgerDesc base (the empty `{}` in each list) with
    // the rules' desc(l), and returns the merged copy.
    static const auto make = [](Ledger l, LedgerScreen s) {
        static_cast<LedgerDesc&>(s) = desc(l);
        return s;
    };
    // The trailing 0, 1 and 2 are reportVariant: printTable passes it to the shared reports
    // TFdycgfx1 and TFdycghz1.
    static const LedgerScreen purchase = make(
        Ledger::Purchase, {{}, "AQcgfx1", "AQcghz1", "厂商", "厂　商", {"全部", "采购入库", "采购退货"},
                           {"不分组统计", "厂商分组统计", "员工分组统计"}, "数量＜0：采购退货", "TFcgfx1", "采购明细表",
                           "TFcxcgfx1", "TFcghz1", "采购统计表", "TFcxcghz1", 0});
    static const LedgerScreen sales = make(
        Ledger::Sales, {{}, "AQxsfx1", "AQxshz1", "客户", "客　户", {"全部", "销售出库", "销售退货"},
                        {"不分组统计", "客户分组统计", "员工分组统计"}, "数量＜0：销售退货", "TFxsfx1", "销售明细表",
                        "TFcxxsfx1", "TFxshz1", "销售统计表", "TFcxxshz1", 1});
    static const LedgerScreen movement = make(
        Ledger::Movement, {{}, "AQrkfx1", "AQrkhz1", "异动原因", "原　因", {"全部", "异动入库", "异动出库"},
                           {"不分组统计", "异动原因分组统计", "员工分组统计"}, "数量＜0：异动出库", "TFrkfx1", "库存异动明细表",
                           "TFcxrkfx1", "TFrkhz1", "库存异动统计表", "TFcxrkhz1", 2});
    switch (ledger) {
    case Ledger::Purchase: return purchase;
    case Ledger::Sales: return sales;
    default: return movement;
    }
}

// The screen's name strings are the keys into dm(); the detail and summary windows reach their
// rows only through these lookups.
Dataset* detailDataset(const LedgerScreen& d) { return dm()->dataset(d.detailDataset); }
Dataset* summaryDataset(const LedgerScreen& d) { return dm()->dataset(d.summaryDataset); }

// Sums every row of the summary fields in the order quantity, amount, cost, profit; summarize
// reads them back as t.quantity, t.amount, t.cost and t.profit.
Totals summaryTotals(const Dataset& ds) {
    return {ds.sum(QStringLiteral("zsl")), ds.sum(QStringLiteral("zje")), ds.sum(QStringLiteral("zcb")),
            ds.sum(QStringLiteral("zmaoli"))};
}

// sltc, jetc and ztc fill quantity, amount and total, which TFxstj3::compute writes to panels 2, 3
// and 4.
CommissionTotals commissionTotals(const Dataset& ds) {
    return {ds.sum(QStringLiteral("sltc")), ds.sum(QStringLiteral("jetc")), ds.sum(QStringLiteral("ztc"))};
}

namespace {

const QString QueryFirst = QStringLiteral("数据表未打开，请先查询！");
const QString ComputeFirst = QStringLiteral("数据表未打开，请先统计！");
const QString Done = QStringLiteral("统计完毕！");

ColumnSpec centred(const QString& f, const QString& t, int w) { return ColumnSpec::centred(f, t, w); }
ColumnSpec number(const QString& f, const QString& t, int w) { return ColumnSpec::number(f, t, w); }
ColumnSpec text(const QString& f, const QString& t, int w) { return ColumnSpec::text(f, t, w); }

// The ledger windows close their MDI frame at once.
const CloseCommand CloseFrame{QStringLiteral("gb"), QStyle::SP_DialogCloseButton, false, true};

// Pads the text with two spaces on each side, colours it red and appends it to the toolbar after
// whatever is already there.
QLabel* legend(ListWindow* w, const QString& text) {
    auto* l = new QLabel(QStringLiteral("  ") + text + QStringLiteral("  "), w);
    l->setObjectName(QStringLiteral("legend"));
    l->setStyleSheet(QStringLiteral("color: red;"));
    w->addToolbarWidget(l);
    return l;
}

// From a month back to today, never after to.
void keepOrdered(QDateEdit* from, QDateEdit* to) {
    keepDatesOrdered(from, to);
    showLastMonth(from, to);
}

// Column positions matter elsewhere: with cost, cbje and maoli sit at indexes 7 and 8, which
// applyCostRule hides by number. Without cost, the party column takes index 7.
QList<ColumnSpec> detailColumns(const LedgerScreen& d) {
    QList<ColumnSpec> c{centred("rq", "日期", 90),   text("txm", "编码", 110),   text("ppgg", "商品名称", 260),
                        centred("dw", "单位", 53),   number("sl", "数量", 70),   number("jg", "单价", 80),
                        number("je", "金额", 90)};
    if (d.cost()) c << number("cbje", "成本额", 80) << number("maoli", "毛利润", 80);
    c << text(d.partyField, d.partyTitle, 150) << centred("jsr", "经办人", 80) << centred("dh", "单号", 120);
    return c;
}

// Column widths shared by summaryColumns and the summary window's panel layout, so the totals line
// up under the grid.
struct SummaryWidths {
    int code, name, unit, group;
};
SummaryWidths summaryWidths(const LedgerScreen& d) {
    // Movement gets wider code and unit columns and a narrower group column: 120/230/62/160
    // against 110/230/53/180.
    return d.ledger == Ledger::Movement ? SummaryWidths{120, 230, 62, 160} : SummaryWidths{110, 230, 53, 180};
}

// Without cost, quantity and amount are columns 3 and 4; with cost, zcb and zmaoli follow at 5 and
// 6. fenzu is always last, and showGroupColumn finds it that way.
QList<ColumnSpec> summaryColumns(const LedgerScreen& d) {
    const SummaryWidths w = summaryWidths(d);
    QList<ColumnSpec> c{text("txm", "编码", w.code), text("ppgg", "商品名称", w.name), centred("dw", "单位", w.unit),
                        number("zsl", "数量", 90), number("zje", "金额", 90)};
    if (d.cost()) c << number("zcb", "成本额", 90) << number("zmaoli", "毛利润", 90);
    c << text("fenzu", "分组", w.group);
    return c;
}

// Resets the named report form first so nothing from an earlier print remains. The header is the
// shop's mcdy text followed by the printed name of the books.
void printTable(QWidget* parent, const char* report, int variant, const Dataset* ds, const QStringList& totals,
                const Chain::Books& books) {
    Print::ReportForm& f = Print::form(QLatin1String(report));
    f.reset();
    QString whose;
    try {
        whose = Chain::printedName(books);
    } catch (const Db::Error&) {
        // The page goes out under the shop's header alone.
    }
    f.useVariant(variant, dm()->shopText(QStringLiteral("mcdy")) + whose);
    DatasetRows rows(ds);
    f.setRows(&rows);
    // Totals go into 1-based slots in order. A detail print passes panels 2 and 4, so e1 gets the
    // quantity and e2 the amount.
    for (int i = 0; i < totals.size(); ++i) f.setSlot(QStringLiteral("e%1").arg(i + 1), totals[i]);
    Print::preview(f, parent);
}

} // namespace

// ---------------------------------------------------------------- detail

DetailWindow::DetailWindow(const LedgerScreen& d, QWidget* parent)
    : ListWindow(d.detailClass, d.detailCaption, parent), d_(d) {
    DataGrid* g = setGrid(dataset(), detailColumns(d));
    setCommands({{"cx", "查询", QStyle::SP_FileDialogDetailedView, [this] { query(); }},
                 {"dy", "打印", QStyle::SP_ComputerIcon, [this] { printList(); }},
                 {"dc", "导出", QStyle::SP_DialogSaveButton, [this] { exportList(); }}},
                CloseFrame);
    legend(this, d.legend);
    // Rows with negative sl draw in red, matching the legend; an invalid QColor leaves the grid's
    // default colour.
    g->gridModel()->rowForeground = [](const Dataset& ds, int row) {
        return ds.decAt(row, QStringLiteral("sl")).isNegative() ? QColor(Qt::red) : QColor();
    };
    statusLabel()->hide();
    // With cost there are eight panels: 2 quantity, 4 amount, 5 cost, 6 profit. Without cost there
    // are six. Panel 0 holds the "总计" label.
    panels_ = d.cost() ? new PanelBar({63, 465, 71, 81, 91, 81, 81, 50}, this)
                       : new PanelBar({63, 465, 71, 81, 91, 50}, this);
    panels_->setText(0, QStringLiteral("总计"));
    bodyLayout()->addWidget(panels_);

    // Hides the cost columns before any rows are read, so users without cost rights never see
    // them.
    applyCostRule();
    resize(1000, 520);
    // A save only counts once the slip is audited; un-audit and delete always trigger a re-read.
    connect(Changes::hub(), &Changes::slipSaved, this, [this](Slips::Kind kind, const QString&, bool audited) {
        if (audited) followSlip(kind);
    });
    connect(Changes::hub(), &Changes::slipUnaudited, this, &DetailWindow::followSlip);
    connect(Changes::hub(), &Changes::slipDeleted, this, &DetailWindow::followSlip);
}

// Maps the slip kind to a ledger, and every kind other than Purchase and Movement counts as Sales.
// Only an open dataset of the same ledger is re-read, with the stored lines and books, so the user
// keeps the same query.
void DetailWindow::followSlip(Slips::Kind kind) {
    const Ledger of = kind == Slips::Kind::Purchase ? Ledger::Purchase
                      : kind == Slips::Kind::Movement ? Ledger::Movement
                                                      : Ledger::Sales;
    if (of == d_.ledger && dataset()->isOpen()) showRows(shown_, books_);
}

// The first showing fills the window with today's lines from the default books.
void DetailWindow::firstShown() { load(); }

Dataset* DetailWindow::closedWithWindow() const { return dataset(); }

// Only ledgers with cost have columns 7 and 8. For users without cost rights it hides them and
// blanks panels 5 and 6.
void DetailWindow::applyCostRule() {
    if (!d_.cost()) return;
    const bool sees = seesCost();
    grid()->setColumnHidden(7, !sees);
    grid()->setColumnHidden(8, !sees);
    if (!sees) {
        panels_->setText(5, {});
        panels_->setText(6, {});
    }
}

void DetailWindow::load() { showRows(dayLines(Clock::today())); }

// Lines and books are stored before the read, so followSlip repeats this request. The totals are
// read inside the same books as the rows. A cancelled read closes the dataset; any other Db error
// is shown in a message.
void DetailWindow::showRows(const QList<Line>& lines, const Chain::Books& books) {
    shown_ = lines;
    books_ = books;
    Dataset* ds = dataset();
    const Db::Progress p = Dialogs::progress(this, QStringLiteral("正在查询，请稍候……"));
    try {
        Dataset::ControlsOff off(ds);
        const Totals t = Chain::reading(books, [&] { return detailTotals(d_, lines, p); });
        ds->open(Chain::inBooks(detailQuery(d_, lines), books), p);
        panels_->setText(2, t.quantity.toString());
        panels_->setText(4, t.amount.toString());
        if (d_.cost()) {
            panels_->setText(5, t.cost.toString());
            panels_->setText(6, t.profit.toString());
        }
    } catch (const Db::Cancelled&) {
        ds->close();
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
    // Runs after every read, because the panels written above may hold cost figures that this user
    // must not see.
    applyCostRule();
}

// Print and export both stop here with a "query first" warning until a read has opened the
// dataset.
bool DetailWindow::guardOpen() {
    if (dataset()->isOpen()) return true;
    Msg::warn(QueryFirst, this);
    return false;
}

// Picks the ledger's dialog subclass, passing this window as both target and parent. The
// unique_ptr destroys the dialog once exec returns.
void DetailWindow::query() {
    std::unique_ptr<DetailQuery> q;
    switch (d_.ledger) {
    case Ledger::Purchase: q = std::make_unique<TFcxcgfx1>(this, this); break;
    case Ledger::Sales: q = std::make_unique<TFcxxsfx1>(this, this); break;
    default: q = std::make_unique<TFcxrkfx1>(this, this); break;
    }
    Dialogs::exec(*q);
}

void DetailWindow::printList() {
    if (!guardOpen()) return;
    // All three ledgers print through TFdycgfx1; reportVariant picks the layout, and the header
    // uses the books of the rows shown.
    printTable(this, "TFdycgfx1", d_.reportVariant, dataset(), {panels_->text(2), panels_->text(4)}, books_);
}

void DetailWindow::exportList() {
    if (guardOpen()) exportGrid(grid(), this);
}

// ---------------------------------------------------------------- filter dialogs

LedgerFilterDialog::LedgerFilterDialog(const LedgerScreen& d, const QString& className, const QString& caption,
                                       const QString& action, QWidget* parent)
    : QueryDialog(className, caption, parent), d_(d) {
    // The object names (CheckBox1, ComboBox1, Edit1–Edit5) name each box. The button is called
    // "tj" when the action is "统计" and "cx" otherwise.
    addDates(QStringLiteral("CheckBox1"), QStringLiteral("日期从"), QStringLiteral("rq1"), QStringLiteral("rq2"),
             QStringLiteral("　　至"));
    type_ = addList(QStringLiteral("ComboBox1"), QStringLiteral("类　型"), d.typeItems);
    party_ = addText(QStringLiteral("Edit1"), d.partyLabel);
    handler_ = addText(QStringLiteral("Edit2"), QStringLiteral("员　　工"));
    code_ = addText(QStringLiteral("Edit3"), QStringLiteral("商品编码"));
    name_ = addText(QStringLiteral("Edit4"), QStringLiteral("商品名称"));
    number_ = addText(QStringLiteral("Edit5"), QStringLiteral("单　　号"));
    books_ = addBooks();
    addButtons(action == QStringLiteral("统计") ? QStringLiteral("tj") : QStringLiteral("cx"), action,
               QStringLiteral("gb"), QStringLiteral("关闭"));
    // Pressing Enter in the type list moves the focus on to the party box.
    Keys::enterMovesTo(type_, party_);
}

// The date range is set only when its checkbox is ticked. The type is the list index, where 0 is
// "全部".
Filter LedgerFilterDialog::filter() const {
    Filter f;
    f.party = party_->text();
    f.handler = handler_->text();
    f.code = code_->text();
    f.name = name_->text();
    f.number = number_->text();
    f.type = type_->currentIndex();
    if (dateCheck()->isChecked()) f.dates = Sql::DateRange{fromBox()->date(), toBox()->date()};
    return f;
}

DetailQuery::DetailQuery(DetailWindow* window, QWidget* parent)
    : LedgerFilterDialog(window->desc(), window->desc().detailQueryClass, QStringLiteral("按条件查询"),
                         QStringLiteral("查询"), parent),
      window_(window) {}

// Always returns true after handing the filtered lines and the dialog's books to the window.
bool DetailQuery::run() {
    window_->showRows(filterLines(d_, filter()), books());
    return true;
}

// ---------------------------------------------------------------- summary

SummaryWindow::SummaryWindow(const LedgerScreen& d, QWidget* parent)
    : ListWindow(d.summaryClass, d.summaryCaption, parent), d_(d) {
    DataGrid* g = setGrid(dataset(), summaryColumns(d));
    setCommands({{"mx", "明细", QStyle::SP_FileDialogContentsView, [this] { drillDown(); }, {}, {}, 0, true},
                 {"tj", "统计", QStyle::SP_FileDialogDetailedView, [this] { statistics(); }},
                 {"dy", "打印", QStyle::SP_ComputerIcon, [this] { printList(); }},
                 {"dc", "导出", QStyle::SP_DialogSaveButton, [this] { exportList(); }}},
                CloseFrame);
    legend(this, d.legend);
    g->gridModel()->rowForeground = [](const Dataset& ds, int row) {
        return ds.decAt(row, QStringLiteral("zsl")).isNegative() ? QColor(Qt::red) : QColor();
    };
    statusLabel()->hide();
    const SummaryWidths w = summaryWidths(d);
    // Panel 1 spans the code, name and unit columns plus 12, less panel 0's 63. Purchase:
    // 12+110+230+53−63 = 342; movement: 12+120+230+62−63 = 361.
    const int lead = 12 + w.code + w.name + w.unit - 63;
    // Panels 2 and 3 hold quantity and amount, then cost and profit when the ledger has cost. The
    // last panel is the 50-wide filler.
    panels_ = d.cost() ? new PanelBar({63, lead, 90, 90, 90, 90, 50}, this) : new PanelBar({63, lead, 90, 90, 50}, this);
    panels_->setText(0, QStringLiteral("总计"));
    bodyLayout()->addWidget(panels_);


    dataset()->close();
    // Starts with no result and the fenzu column hidden, so drill-down, print and export warn
    // until the first 统计.
    prepare(Grouping::None, false);
    if (d.cost()) {
        // Cost columns 5 and 6 are hidden once, here; summarize later only blanks the cost panels.
        g->setColumnHidden(5, !seesCost());
        g->setColumnHidden(6, !seesCost());
    }
    resize(1000, 520);
}

Dataset* SummaryWindow::closedWithWindow() const { return dataset(); }

// Fills panels 2 through count−2, skipping the last filler. The text is "0" only when zeroTotals
// is set and the ledger has no cost; otherwise it is empty. Without cost there are five panels, so
// only 2 and 3 change.
void SummaryWindow::prepare(Grouping g, bool zeroTotals) {
    dataset()->close();
    const QString total = zeroTotals && !d_.cost() ? QStringLiteral("0") : QString();
    for (int i = 2; i < panels_->count() - 1; ++i) panels_->setText(i, total);
    showGroupColumn(g);
}

// Hidden when ungrouped. Otherwise titled with the party title, or "经办人" for handler grouping.
void SummaryWindow::showGroupColumn(Grouping g) {
    const int column = grid()->model()->columnCount() - 1;   // fenzu, the last one
    grid()->setColumnHidden(column, g == Grouping::None);
    if (g != Grouping::None)
        grid()->gridModel()->setColumnTitle(column, g == Grouping::Party ? d_.partyTitle : QStringLiteral("经办人"));
}

// On failure or cancel the dataset is closed and false is returned. Users without cost rights get
// blank cost panels.
bool SummaryWindow::summarize(Grouping g, const Filter& f, const Chain::Books& books) {
    Dataset* ds = dataset();
    const Db::Progress p = Dialogs::progress(this, QStringLiteral("正在统计，请稍候……"));
    try {
        Dataset::ControlsOff off(ds);
        ds->open(Chain::inBooks(summaryQuery(d_, g, f), books), p);
        const Totals t = summaryTotals(*ds);
        panels_->setText(2, t.quantity.toString());
        panels_->setText(3, t.amount.toString());
        if (d_.cost()) {
            const bool sees = seesCost();
            panels_->setText(4, sees ? t.cost.toString() : QString());
            panels_->setText(5, sees ? t.profit.toString() : QString());
        }
    } catch (const Db::Cancelled&) {
        ds->close();
        return false;
    } catch (const Db::Error& e) {
        ds->close();
        Msg::error(e.text(), this);
        return false;
    }
    // Stored only after success, so drillDown and print never pair a shown result with the
    // conditions of a failed run.
    grouping_ = g;
    filter_ = f;
    books_ = books;
    showGroupColumn(g);
    Msg::info(Done, this);
    return true;
}

bool SummaryWindow::guardOpen() {
    if (dataset()->isOpen()) return true;
    Msg::warn(ComputeFirst, this);
    return false;
}

// Builds the key from the current row's txm, ppgg and dw, and adds fenzu only when the result is
// grouped. Mdi::open gets the class name and a factory for a new window. The qobject_cast skips
// showRows when the returned widget is not a DetailWindow.
void SummaryWindow::drillDown() {
    if (!guardOpen()) return;
    Dataset* ds = dataset();
    if (ds->isEmpty()) {
        Msg::warn(QStringLiteral("没有数据可查阅！"), this);
        return;
    }
    SummaryKey key{ds->text(QStringLiteral("txm")), ds->text(QStringLiteral("ppgg")), ds->text(QStringLiteral("dw")), {}};
    if (grouping_ != Grouping::None) key.fenzu = ds->text(QStringLiteral("fenzu"));
    const QList<Line> lines = drillLines(d_, grouping_, filter_, key);
    const LedgerScreen& d = d_;
    QWidget* w = Mdi::open(d.detailClass, [&d]() -> QWidget* {
        switch (d.ledger) {
        case Ledger::Purchase: return new TFcgfx1;
        case Ledger::Sales: return new TFxsfx1;
        default: return new TFrkfx1;
        }
    });
    if (auto* detail = qobject_cast<DetailWindow*>(w)) detail->showRows(lines, books_);
}

// Same pattern as DetailWindow::query, with the statistics dialogs.
void SummaryWindow::statistics() {
    std::unique_ptr<SummaryQuery> q;
    switch (d_.ledger) {
    case Ledger::Purchase: q = std::make_unique<TFcxcghz1>(this, this); break;
    case Ledger::Sales: q = std::make_unique<TFcxxshz1>(this, this); break;
    default: q = std::make_unique<TFcxrkhz1>(this, this); break;
    }
    Dialogs::exec(*q);
}

void SummaryWindow::printList() {
    if (!guardOpen()) return;
    // The summary report gets panels 2 and 3, quantity and amount, as e1 and e2.
    printTable(this, "TFdycghz1", d_.reportVariant, dataset(), {panels_->text(2), panels_->text(3)}, books_);
}

void SummaryWindow::exportList() {
    if (guardOpen()) exportGrid(grid(), this);
}

// The three radio buttons take ids 0–2 and their words from groupings. QStringList::value gives an
// empty text past the list's end.
SummaryQuery::SummaryQuery(SummaryWindow* window, QWidget* parent)
    : LedgerFilterDialog(window->desc(), window->desc().summaryQueryClass, QStringLiteral("按条件统计"),
                         QStringLiteral("统计"), parent),
      window_(window) {
    groups_ = new QButtonGroup(this);
    auto* box = new QVBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(d_.groupings.value(i), this);
        r->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        groups_->addButton(r, i);
        box->addWidget(r);
    }
    box->addStretch(1);
    rows()->addLayout(box, 1, 4, 6, 1);
    // Checks "none" before connecting the toggle handler, so it does not fire. The explicit
    // prepare then clears the window without zero totals.
    groupButton(0)->setChecked(true);
    window->prepare(Grouping::None, false);
    // Each time a different grouping is chosen, the old result is closed and the grid is regrouped
    // before 统计 is pressed.
    connect(groups_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) window_->prepare(grouping(), true);
    });
}

QRadioButton* SummaryQuery::groupButton(int i) const { return qobject_cast<QRadioButton*>(groups_->button(i)); }

// A checkedId of −1, when no button is checked, also falls to None.
Grouping SummaryQuery::grouping() const {
    switch (groups_->checkedId()) {
    case 1: return Grouping::Party;
    case 2: return Grouping::Handler;
    default: return Grouping::None;
    }
}

// Returns summarize's result, which is false when the read failed or was cancelled.
bool SummaryQuery::run() { return window_->summarize(grouping(), filter(), books()); }

// ---------------------------------------------------------------- commission

TFxstj3::TFxstj3(QWidget* parent) : ListWindow(QStringLiteral("TFxstj3"), QStringLiteral("员工提成表"), parent) {
    // The filter boxes sit in the toolbar instead of a dialog; compute reads them on each 统计.
    auto* who = new QLabel(QStringLiteral("员　　工"), this);
    employee_ = new QLineEdit(this);
    employee_->setObjectName(QStringLiteral("Edit1"));
    who->setBuddy(employee_);
    byDate_ = new QCheckBox(QStringLiteral("日期范围"), this);
    byDate_->setObjectName(QStringLiteral("CheckBox1"));
    from_ = ::dateBox(this, QStringLiteral("rq1"));
    to_ = ::dateBox(this, QStringLiteral("rq2"));
    auto* till = new QLabel(QStringLiteral("至"), this);
    till->setBuddy(to_);
    for (QWidget* w : std::initializer_list<QWidget*>{who, employee_, byDate_, from_, till, to_}) addToolbarWidget(w);
    // Head office: whose sales earn it (the rates are the catalogue's, the same everywhere).
    books_ = BooksBox::make(this);
    // The books box is added only when BooksBox::make returns one.
    if (books_) {
        addToolbarWidget(books_->label());
        addToolbarWidget(books_);
    }
    addSeparator();
    DataGrid* g = setGrid(dataset(), {text("yuangong", "员工", 305), number("sltc", "销售提成额", 150),
                                      number("jetc", "金额提成额", 150), number("ztc", "总提成额", 150)});
    setCommands({{"tj", "统计", QStyle::SP_FileDialogDetailedView, [this] { compute(); }},
                 {"dy", "打印", QStyle::SP_ComputerIcon, [this] { printList(); }},
                 {"dc", "导出", QStyle::SP_DialogSaveButton, [this] { exportList(); }}},
                CloseFrame);
    g->gridModel()->rowForeground = [](const Dataset& ds, int row) {
        return ds.decAt(row, QStringLiteral("ztc")).isNegative() ? QColor(Qt::red) : QColor();
    };
    statusLabel()->hide();
    // Panel 1 is 12+305−63 = 254 wide, and the three 150-wide panels sit under the three amount
    // columns.
    panels_ = new PanelBar({63, 12 + 305 - 63, 150, 150, 150, 50}, this);
    panels_->setText(0, QStringLiteral("总计"));
    for (int i = 2; i <= 4; ++i) panels_->setText(i, QStringLiteral("0.00"));
    bodyLayout()->addWidget(panels_);

    keepOrdered(from_, to_);
    // Starts closed, so print and export warn until the first 统计.
    dataset()->close();
    resize(900, 480);
}

Dataset* TFxstj3::dataset() const { return dm()->AQxstj3; }

// After the base show handling, the focus goes to the employee box.
void TFxstj3::showEvent(QShowEvent* e) {
    ListWindow::showEvent(e);
    employee_->setFocus();
}

Dataset* TFxstj3::closedWithWindow() const { return dataset(); }

// The employee text always filters, and dates only when ticked. The books are read from the box at
// this moment, and printList reads the box again.
void TFxstj3::compute() {
    Dataset* ds = dataset();
    CommissionFilter f{employee_->text(), {}};
    if (byDate_->isChecked()) f.dates = Sql::DateRange{from_->date(), to_->date()};
    const Db::Progress p = Dialogs::progress(this, QStringLiteral("正在统计，请稍候……"));
    try {
        Dataset::ControlsOff off(ds);
        ds->open(Chain::inBooks(commissionQuery(f), booksOf(books_)), p);
        const CommissionTotals t = commissionTotals(*ds);
        panels_->setText(2, t.quantity.toString());
        panels_->setText(3, t.amount.toString());
        panels_->setText(4, t.total.toString());
    } catch (const Db::Cancelled&) {
        ds->close();
        return;
    } catch (const Db::Error& e) {
        ds->close();
        Msg::error(e.text(), this);
        return;
    }
    // The success message appears only when the read and the totals both completed.
    Msg::info(Done, this);
}

bool TFxstj3::guardOpen() {
    if (dataset()->isOpen()) return true;
    Msg::warn(ComputeFirst, this);
    return false;
}

void TFxstj3::printList() {
    if (!guardOpen()) return;
    // The commission report uses variant 0, and the three totals fill e1 to e3.
    printTable(this, "TFdyxstj3", 0, dataset(), {panels_->text(2), panels_->text(3), panels_->text(4)}, booksOf(books_));
}

void TFxstj3::exportList() {
    if (guardOpen()) exportGrid(grid(), this);
}
