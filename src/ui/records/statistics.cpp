/*
 * Builds the goods purchase, sales and stock statistics window over dm()->AQkctj1. The "统计"
 * command reopens that dataset from Stock::statisticsQuery, filtered by the typed code-or-name
 * text, by the date range only while the date box is ticked, and by the books chosen in the books
 * box. After each run, the summed balance quantity and value go into panels 2 and 3. Printing
 * copies those panel texts into the report beside the rows. Printing and export both refuse until
 * the dataset is open. Only the first showing resets the filters and sets last month's dates.
 */
#include "ui/records/stockwindows.h"
#include "domain/records/stock.h"

#include "data/db.h"
#include "data/dm.h"
#include "ui/datasetrows.h"
#include "ui/print/preview.h"
#include "print/report.h"
#include "ui/booksbox.h"
#include "ui/daterange.h"
#include "ui/dialogs.h"
#include "ui/export.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/panelbar.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QList<ColumnSpec> statisticsColumns() {
    return {ColumnSpec::text("txm", "编码", 110),       ColumnSpec::text("ppgg", "商品名称", 230),
            ColumnSpec::centred("dw", "单位", 50),      ColumnSpec::number("cgsl", "采购数量", 70),
            ColumnSpec::number("cgje", "采购金额", 80), ColumnSpec::number("xssl", "销售数量", 70),
            ColumnSpec::number("xsje", "销售金额", 80), ColumnSpec::number("rksl", "异动数量", 70),
            ColumnSpec::number("rkje", "异动金额", 70), ColumnSpec::number("ysl", "结存数量", 70),
            ColumnSpec::number("yje", "结存金额", 80)};
}

QDateEdit* datePicker(const QString& name, QWidget* parent) {
    auto* d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

} // namespace

TFkctj1::TFkctj1(QWidget* parent)
    : ListWindow(QStringLiteral("TFkctj1"), QStringLiteral("商品进销存统计表"), parent) {
    DataGrid* g = setGrid(dm()->AQkctj1, statisticsColumns());
    setCommands({{"tongji", "统计", QStyle::SP_FileDialogContentsView, [this] { compute(); }},
                 {"dayin", "打印", QStyle::SP_ComputerIcon, [this] { print(); }},
                 {"daochu", "导出", QStyle::SP_DialogSaveButton, [this] { exportList(); }}});
    // A negative balance value in red.
    g->gridModel()->rowForeground = [](const Dataset& ds, int row) -> QColor {
        // The field is looked up by name for each row, so a dataset without a yje field gets the
        // default colour instead of a bad index.
        const int f = ds.fieldIndex(QStringLiteral("yje"));
        if (f < 0) return {};
        // The cell holds the decimal's raw integer, which fromRaw turns back into a Decimal; only
        // a value below zero is red, so zero stays plain.
        return Decimal::fromRaw(ds.valueAt(row, f).toLongLong()).isNegative() ? QColor(Qt::red) : QColor();
    };

    auto* filter = new QHBoxLayout;
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("bmpm"));
    text_->setMinimumWidth(180);
    auto* textLabel = new QLabel(QStringLiteral("编码或品名："), this);
    textLabel->setBuddy(text_);
    // compute reads this box to decide whether the two dates become a condition at all.
    dated_ = new QCheckBox(QStringLiteral("日期范围"), this);
    dated_->setObjectName(QStringLiteral("rqfw"));
    from_ = datePicker(QStringLiteral("rq1"), this);
    to_ = datePicker(QStringLiteral("rq2"), this);
    auto* toLabel = new QLabel(QStringLiteral("至"), this);
    toLabel->setBuddy(to_);
    from_->setAccessibleName(QStringLiteral("日期范围"));
    filter->addWidget(textLabel);
    filter->addWidget(text_);
    filter->addSpacing(12);
    filter->addWidget(dated_);
    filter->addWidget(from_);
    filter->addWidget(toLabel);
    filter->addWidget(to_);
    filter->addSpacing(12);
    // The box can be absent, which print allows for before asking it for its printed name.
    books_ = addBooksBox(filter, this);
    filter->addStretch();
    // Index 0 puts the filter row above the grid.
    bodyLayout()->insertLayout(0, filter);

    statusLabel()->hide();
    // With its object name cleared, the hidden label is no longer found under its old name; the
    // panel bar takes its place.
    statusLabel()->setObjectName(QString());
    // Panel 0 holds the caption and panel 1 the formula. compute writes the quantity total to
    // panel 2 and the value total to panel 3.
    panels_ = new PanelBar({63, 555, 71, 71, 50}, this);
    panels_->setText(0, QStringLiteral("总计"));
    panels_->setText(1, QStringLiteral("结存＝采购－销售＋异动"));
    bodyLayout()->addWidget(panels_);
    resize(1000, 560);

    keepDatesOrdered(from_, to_);
    // Enter in the text box runs the statistics.
    Keys::enterPresses(text_, button(QStringLiteral("tongji")));
}

void TFkctj1::showEvent(QShowEvent* e) {
    ListWindow::showEvent(e);
    // Later showings keep what the operator typed and the last result.
    if (shown_) return;
    shown_ = true;
    text_->clear();
    dated_->setChecked(false);
    showLastMonth(from_, to_);
    panels_->setText(2, QStringLiteral("0"));
    panels_->setText(3, QStringLiteral("0"));
    text_->setFocus();
}

Dataset* TFkctj1::closedWithWindow() const { return dm()->AQkctj1; }

void TFkctj1::compute() {
    Dataset* ds = dm()->AQkctj1;
    // The dates start empty, so an unticked date box adds no date condition.
    Stock::StatisticsQuery q{text_->text(), {}};
    if (dated_->isChecked()) q.dates = Sql::DateRange{from_->date(), to_->date()};
    try {
        Dataset::ControlsOff off(ds);
        ds->close();
        // The progress dialog lets the operator stop the query, which arrives as Db::Cancelled.
        ds->open(Chain::inBooks(Stock::statisticsQuery(q), booksOf(books_)), Dialogs::progress(this, QStringLiteral("正在统计，请稍候……")));
    } catch (const Db::Cancelled&) {
        // Stopped by the operator: nothing to show.
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
    // This runs after a success, a cancel or an error alike, so the panels show the sums of
    // whatever the dataset now holds.
    try {
        panels_->setText(2, ds->sum(QStringLiteral("ysl")).toString());
        panels_->setText(3, ds->sum(QStringLiteral("yje")).toString());
    } catch (const DecimalOverflow& e) {
        panels_->setText(2, QString());
        panels_->setText(3, QString());
        Msg::error(e.text(), this);
    }
}

bool TFkctj1::guardOpen() {
    if (dm()->AQkctj1->isOpen()) return true;
    Msg::warn(QStringLiteral("统计表未打开，请先统计！"), this);
    return false;
}

void TFkctj1::print() {
    if (!guardOpen()) return;
    try {
        // The header is the shop text, followed by the books name when a books box exists.
        const QString header = dm()->shopText(QStringLiteral("mcdy")) + (books_ ? books_->printedName() : QString());
        Print::ReportForm& f = Print::form(QStringLiteral("TFdykctj1"));
        f.useVariant(0, header);
        // rows lives on the stack and is only valid until preview returns.
        DatasetRows rows(dm()->AQkctj1);
        f.setRows(&rows);
        // The printed totals are the panel texts exactly as shown, not a fresh sum.
        f.setSlot(QStringLiteral("e1"), panels_->text(2));
        f.setSlot(QStringLiteral("e2"), panels_->text(3));
        Print::preview(f, this);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

void TFkctj1::exportList() {
    if (!guardOpen()) return;
    exportGrid(grid(), this);
}
