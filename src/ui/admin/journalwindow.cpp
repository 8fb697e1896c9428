/*
 * Builds the operation-journal list window: a filter row sits above a grid bound to a Dataset,
 * with a date check and two date boxes, an operator choice, an operation choice and a text box.
 * filter() turns the widgets into a Journal::Filter. query() passes that filter to
 * Journal::listStatement and reopens the dataset with the resulting SQL and values, and the
 * dataset's reset signal then updates the count label. Print and export need the dataset to be
 * open first, a double-clicked line is shown in full in a message, and a change notice for table
 * czrz calls followLater so new lines can appear without a manual query.
 */
#include "ui/admin/journalwindow.h"
#include "domain/admin/changes.h"
#include "data/dataset.h"
#include "ui/daterange.h"
#include "ui/export.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/textgrid.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// First item of every choice box, so index 0 means no restriction; filter() relies on this by
// testing currentIndex() > 0.
const QString All = QStringLiteral("全部");

// Built afresh on each call, and the grid, the printout and showLine all use it, so a column added
// here appears in all three.
QList<ColumnSpec> columns() {
    return {ColumnSpec::centred("rq", "日期", 90),   ColumnSpec::centred("sj", "时间", 70),
            ColumnSpec::text("czy", "操作员", 90),   ColumnSpec::text("cz", "操作", 90),
            ColumnSpec::text("dx", "对象", 200),     ColumnSpec::text("bgq", "变更前", 280),
            ColumnSpec::text("bgh", "变更后", 280)};
}

// All always sits at index 0 ahead of the given items, so an empty list still yields a box holding
// only All.
QComboBox* choice(QWidget* parent, const QString& name, const QStringList& items) {
    auto* b = new QComboBox(parent);
    b->setObjectName(name);
    b->addItem(All);
    b->addItems(items);
    return b;
}

} // namespace

TFczrz1::TFczrz1(QWidget* parent) : ListWindow(QStringLiteral("TFczrz1"), QStringLiteral("操作日志"), parent) {
    ds_ = new Dataset(QStringLiteral("AQczrz1"), {}, this);
    addCountLabel();
    auto* filter = new QHBoxLayout;
    dated_ = new QCheckBox(QStringLiteral("日期从"), this);
    dated_->setObjectName(QStringLiteral("rqfw"));
    dated_->setChecked(true);
    from_ = dateBox(this, QStringLiteral("rq1"));
    to_ = dateBox(this, QStringLiteral("rq2"));
    showLastMonth(from_, to_);
    from_->setAccessibleName(QStringLiteral("日期从"));
    keepDatesOrdered(from_, to_);
    QStringList names;
    try {
        names = Journal::operatorNames();
    } catch (const Db::Error&) {
        // Without the list every operator's lines still show.
    }
    // If operatorNames threw, names is empty and this box offers only All.
    operator_ = choice(this, QStringLiteral("czy"), names);
    what_ = choice(this, QStringLiteral("cz"), Journal::whats());
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("nr"));
    text_->setPlaceholderText(QStringLiteral("单号、商品、操作员等"));
    filter->addWidget(dated_);
    filter->addWidget(from_);
    filter->addWidget(buddyLabel(QStringLiteral("至"), to_, this));
    filter->addWidget(to_);
    filter->addSpacing(8);
    filter->addWidget(buddyLabel(QStringLiteral("操作员"), operator_, this));
    filter->addWidget(operator_);
    filter->addWidget(buddyLabel(QStringLiteral("操作"), what_, this));
    filter->addWidget(what_);
    filter->addWidget(buddyLabel(QStringLiteral("内容"), text_, this));
    filter->addWidget(text_, 1);
    bodyLayout()->addLayout(filter);
    setGrid(ds_, columns());
    setCommands({{"cha", "查询", QStyle::SP_FileDialogContentsView, [this] { query(); }},
                 {"dayin", "打印", QStyle::SP_ComputerIcon, [this] { print(); }},
                 {"daochu", "导出", QStyle::SP_DialogSaveButton, [this] { exportList(); }}});
    connect(grid(), &DataGrid::rowActivated, this, &TFczrz1::showLine);
    // Lines written meanwhile by any operation show at once.
    connect(Changes::hub(), &Changes::rowsChanged, this, [this](const QString& table) {
        if (table == QLatin1String("czrz")) followLater();
    });
    // A dataset that is closed after a reset counts as zero rows instead of being asked for
    // recordCount.
    connect(ds_, &Dataset::reset, this, [this] {
        setCount(ds_->isOpen() ? ds_->recordCount() : 0);
    });
    Keys::enterPresses(text_, button(QStringLiteral("cha")));
    resize(1100, 560);
}

// A restriction is set only when it is active: an unchecked date box leaves dates unset, and index
// 0 (All) leaves the operator or the operation unset. The text is always set, trimmed, so "  A12 "
// becomes "A12" and blank text becomes empty.
Journal::Filter TFczrz1::filter() const {
    Journal::Filter f;
    if (dated_->isChecked()) f.dates = std::make_pair(from_->date(), to_->date());
    if (operator_->currentIndex() > 0) f.operatorName = operator_->currentText();
    if (what_->currentIndex() > 0) f.what = what_->currentText();
    f.text = text_->text().trimmed();
    return f;
}

// The SQL and its bound values come from Journal; this window only feeds them to the dataset, with
// ControlsOff held just while setSql and open run.
void TFczrz1::query() {
    const Journal::Statement s = Journal::listStatement(filter());
    try {
        Dataset::ControlsOff off(ds_);
        ds_->setSql(s.sql, s.values);
        ds_->open();
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

// Does nothing when the dataset is closed or has no rows; otherwise it builds one "title：value"
// line per column, such as "日期：" followed by the rq value.
void TFczrz1::showLine() {
    if (!ds_->isOpen() || ds_->isEmpty()) return;
    // The values may be longer than their columns.
    QStringList lines;
    for (const ColumnSpec& c : columns()) lines << c.title + QStringLiteral("：") + ds_->text(c.field);
    Msg::info(lines.join(u'\n'), this);
}

// Shared gate for print and export: it warns and returns false while no query has opened the
// dataset.
bool TFczrz1::guardOpen() {
    if (ds_->isOpen()) return true;
    Msg::warn(QStringLiteral("数据表未打开，请先查询！"), this);
    return false;
}

void TFczrz1::print() {
    if (!guardOpen()) return;
    // Landscape page; the seven column widths add up to 1100, the same width the window is resized
    // to.
    previewRows(ds_, columns(), QStringLiteral("czrz"), QStringLiteral("操作日志"), this, QPageLayout::Landscape);
}

// Exports what the grid shows now; it runs no fresh query.
void TFczrz1::exportList() {
    if (!guardOpen()) return;
    exportGrid(grid(), this);
}
