/*
 * Provides five windows for other income and expense: TFszfx1 lists entries with their totals,
 * TFtjszfx1 adds or modifies one entry, TFszxm1 lists and picks items, TFtjszxm1 adds an item, and
 * TFcxszfx1 reopens the list under a filter. They share rows through the datasets dm()->AQszfx1
 * and dm()->AQszxm1 rather than passing them. TFtjszfx1 in Modify mode reads the current row of
 * AQszfx1, and after writing it refreshes or adopts that row, so the list follows without a new
 * query. Checking and writing live in IncomeExpense, through checkEntry, writeEntry, checkItem and
 * addItem. The dialogs show the refusals and put focus on the field a refusal names.
 */
#include "ui/finance/incomeexpensewindows.h"
#include "domain/admin/changes.h"
#include "ui/finance/methodwindows.h"
#include "data/clock.h"

#include "data/db.h"
#include "data/dm.h"
#include "data/session.h"
#include "ui/datasetrows.h"
#include "ui/daterange.h"
#include "ui/dialogs.h"
#include "ui/master/pickers.h"
#include "print/amounts.h"
#include "ui/print/preview.h"
#include "print/report.h"
#include "ui/export.h"
#include "ui/widgets.h"
#include "ui/keys.h"
#include "ui/mdi.h"
#include "ui/msg.h"
#include "ui/panelbar.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace IncomeExpense;

namespace {

// The text shown when an action needs the entries list open and it is not.
const QString NotOpen = QStringLiteral("收支表未打开，请先查询！");
// Dates are kept as text in this form. fillFromRow parses it, and entry and print write it.
const QString DateFormat = QStringLiteral("yyyy-MM-dd");






} // namespace

// ---------------------------------------------------------------- entries list

TFszfx1::TFszfx1(QWidget* parent)
    : RecordList(QStringLiteral("TFszfx1"), QStringLiteral("其他收支明细表"),
                 {QStringLiteral("szfx"), QStringLiteral("没有收支可修改！"), QStringLiteral("没有收支可删除！"),
                  QStringLiteral("确定要删除此收支么？")},
                 parent) {
    addToolbarWidget(legend(QStringLiteral("支出费用"), this));
    DataGrid* g = setGrid(dm()->AQszfx1, {ColumnSpec::centred("rq", "日期", 90), ColumnSpec::centred("lb", "类别", 50),
                                          ColumnSpec::text("xm", "项目", 140), ColumnSpec::number("se", "收入额", 90),
                                          ColumnSpec::number("ze", "支出额", 90), ColumnSpec::text("jsr", "经办人", 80),
                                          ColumnSpec::text("bz", "备注", 200), ColumnSpec::centred("fs", "方式", 60)});
    // Columns 3 and 4, the income and expense amounts, share one ShadedColumn delegate owned by
    // the grid.
    auto* shaded = new ShadedColumn(g);
    g->setItemDelegateForColumn(3, shaded);
    g->setItemDelegateForColumn(4, shaded);
    // A row whose expense is above zero is drawn red. Rows with no expense keep the default
    // colour.
    g->gridModel()->rowForeground = [](const Dataset& ds, int row) {
        return ds.decAt(row, QStringLiteral("ze")) > Decimal() ? QColor(Qt::red) : QColor();
    };
    setCommands({
        {"xin", "新增", QStyle::SP_FileIcon, [this] { addRow(); }},
        {"xiu", "修改", QStyle::SP_FileDialogDetailedView, [this] { modifyRow(); }, {}, {}, 0, true},
        {"chu", "删除", QStyle::SP_TrashIcon, [this] { deleteRow(); }, "N1"},
        {"cha", "查询", QStyle::SP_FileDialogContentsView, [this] { query(); }},
        {"dayin", "打印", QStyle::SP_DialogSaveButton, [this] { printList(); }},
        {"daochu", "导出", QStyle::SP_DriveFDIcon, [this] { exportRows(); }},
    });
    // Commands that need rows are guarded by the dataset being open, with NotOpen as the refusal.
    // printList checks ready() before printing.
    setGuard([this] { return dataset() && dataset()->isOpen(); }, NotOpen);

    // The status bar: "总计", the three totals under their columns.
    statusLabel()->hide();
    // There are six panels sized like the grid's columns. Panels 2 to 4 hold the income, expense
    // and balance totals; 0 holds the caption and 1 and 5 stay empty.
    auto* bar = new PanelBar({110, 190, 90, 90, 80, 200}, this);
    const QStringList names{"zj", "kong1", "srhj", "zchj", "yehj", "kong2"};
    for (int i = 0; i < names.size(); ++i) bar->panel(i)->setObjectName(names[i]);
    bar->setText(0, QStringLiteral("总计"));
    income_ = bar->panel(2);
    expense_ = bar->panel(3);
    balance_ = bar->panel(4);
    for (QLabel* l : {income_, expense_, balance_}) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bodyLayout()->addWidget(bar);
    // Date; kind and item; income; expense; the balance under the handler.
    bar->followColumns(g, {1, 2, 1, 1, 1});

    // Now that the panels exist, the totals are filled once for whatever the grid already shows.
    rowsChanged();
    resize(900, 520);
}

// The list first opens on today's entries.
Sql::Select TFszfx1::firstRows() const { return entriesOfDay(Clock::today()); }

// Each editor gets the mode matching the command: Add for 新增, Modify for 修改.
std::unique_ptr<QDialog> TFszfx1::editor(Edit edit) {
    return std::make_unique<TFtjszfx1>(edit == Edit::Add ? TFtjszfx1::Add : TFtjszfx1::Modify, this);
}

std::unique_ptr<QDialog> TFszfx1::queryDialog() { return std::make_unique<TFcxszfx1>(this); }

// No refusal text is returned; IncomeExpense::deleteEntry removes the entry.
std::optional<QString> TFszfx1::removeRow(qint64 id) {
    IncomeExpense::deleteEntry(id);
    return std::nullopt;
}

// Before the panels exist (the grid's first signals) there is nothing to show.
void TFszfx1::rowsChanged() {
    if (!balance_) return;
    Dataset* ds = dataset();
    try {
        // Without a dataset, all totals are zero. Summing can overflow Decimal, which is caught
        // below.
        const Totals t = ds ? Totals{ds->sum(QStringLiteral("se")), ds->sum(QStringLiteral("ze"))} : Totals{};
        income_->setText(t.income.toString());
        expense_->setText(t.expense.toString());
        balance_->setText(t.balance().toString());
    } catch (const DecimalOverflow& e) {
        // After an overflow, the three panels are cleared rather than left showing totals from an
        // earlier set of rows.
        for (QLabel* b : {income_, expense_, balance_}) b->clear();
        Msg::error(e.text(), this);
    }
}

void TFszfx1::printList() {
    if (!ready()) return;
    // Msg::attempt reports any failure of building or previewing the form to the user.
    Msg::attempt(this, [&] {
        Print::ReportForm& f = Print::form(QStringLiteral("TFdyszfx1"));
        f.reset();
        // Variant 0 of the form takes the shop's "mcdy" text.
        f.useVariant(0, dm()->shopText(QStringLiteral("mcdy")));
        DatasetRows rows(dataset());
        f.setRows(&rows);
        // The slots take the panels' texts, so the printout's totals match the screen.
        f.setSlot(QStringLiteral("e1"), income_->text());
        f.setSlot(QStringLiteral("e2"), expense_->text());
        Print::preview(f, this);
    });
}

// ---------------------------------------------------------------- entry dialog

TFtjszfx1::TFtjszfx1(Mode mode, QWidget* parent) : QDialog(parent), mode_(mode) {
    setObjectName(QStringLiteral("TFtjszfx1"));
    setWindowTitle(mode == Add ? QStringLiteral("新增其他收支") : QStringLiteral("修改其他收支"));

    auto* v = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    v->addLayout(form);
    // Created in Enter order: date, kind, item, amount, handler, remark.
    rq_ = ::dateBox(this, QStringLiteral("rq"));
    lb_ = new QComboBox(this);
    lb_->setObjectName(QStringLiteral("lb"));
    // The kind box takes typed text but never adds it as an item. save leaves the check of the
    // kind to checkEntry.
    lb_->setEditable(true);
    lb_->setInsertPolicy(QComboBox::NoInsert);
    lb_->addItems({Income, Expense});
    xm_ = new QLineEdit(this);
    xm_->setObjectName(QStringLiteral("xm"));
    // The item is read-only and filled only by chooseItem, reached by the button, the picker key
    // or a double-click.
    xm_->setReadOnly(true);
    chooseItem_ = dialogButton(this, QStringLiteral("xzxm"), QStringLiteral("选择收支项目"));
    je_ = new NumberEdit(this, false, NumberEdit::Decimal);
    je_->setObjectName(QStringLiteral("je"));
    // Amounts above MaxAmount cannot be typed.
    je_->setMaximum(MaxAmount);
    fs_ = new MethodBox(this);
    ckh_ = new QLineEdit(this);
    ckh_->setObjectName(QStringLiteral("ckh"));
    ckh_->setToolTip(QStringLiteral("转账、刷卡的流水号（可不填）"));
    jsr_ = new QLineEdit(this);
    jsr_->setObjectName(QStringLiteral("jsr"));
    jsr_->setReadOnly(true);
    chooseHandler_ = dialogButton(this, QStringLiteral("xzjsr"), QStringLiteral("选择经办人"));
    bz_ = new QLineEdit(this);
    bz_->setObjectName(QStringLiteral("bz"));
    // Enter never stops on the choose buttons.
    chooseItem_->setFocusPolicy(Qt::NoFocus);
    chooseHandler_->setFocusPolicy(Qt::NoFocus);

    form->addWidget(buddyLabel(QStringLiteral("日期"), rq_, this), 0, 0);
    form->addWidget(rq_, 0, 1);
    form->addWidget(buddyLabel(QStringLiteral("类别"), lb_, this), 1, 0);
    form->addWidget(lb_, 1, 1);
    form->addWidget(buddyLabel(QStringLiteral("项目"), xm_, this), 2, 0);
    form->addWidget(xm_, 2, 1);
    form->addWidget(chooseItem_, 2, 2);
    form->addWidget(buddyLabel(QStringLiteral("金额"), je_, this), 3, 0);
    form->addWidget(je_, 3, 1);
    form->addWidget(buddyLabel(QStringLiteral("收付方式"), fs_, this), 4, 0);
    form->addWidget(fs_, 4, 1);
    form->addWidget(buddyLabel(QStringLiteral("参考号"), ckh_, this), 5, 0);
    form->addWidget(ckh_, 5, 1, 1, 2);
    form->addWidget(buddyLabel(QStringLiteral("经办人"), jsr_, this), 6, 0);
    form->addWidget(jsr_, 6, 1);
    form->addWidget(chooseHandler_, 6, 2);
    form->addWidget(buddyLabel(QStringLiteral("备注说明"), bz_, this), 7, 0);
    form->addWidget(bz_, 7, 1, 1, 2);
    for (QWidget* w : std::initializer_list<QWidget*>{rq_, lb_, xm_, je_, fs_, ckh_, jsr_, bz_}) w->setMinimumWidth(220);

    v->addLayout(buttonRow(this, {{&print_, "dayin", "打印"}, {&save_, "bao", "保存"}, {&close_, "guan", "关闭"}}));

    connect(chooseItem_, &QPushButton::clicked, this, &TFtjszfx1::chooseItem);
    connect(chooseHandler_, &QPushButton::clicked, this, &TFtjszfx1::chooseHandler);
    connect(print_, &QPushButton::clicked, this, &TFtjszfx1::print);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    Keys::install(this, close_, save_, bz_);
    // Enter in the kind box jumps to the item.
    Keys::enterMovesTo(lb_, xm_);
    Keys::setPicker(xm_, [this] { chooseItem(); });
    Keys::setPicker(jsr_, [this] { chooseHandler(); });
    // Both read-only boxes are filtered so that a double-click opens their chooser.
    xm_->installEventFilter(this);
    jsr_->installEventFilter(this);

    // New entries default to expense with an amount of 0. Modify mode then overwrites both from
    // the current row.
    lb_->setCurrentText(Expense);
    je_->setText(QStringLiteral("0"));
    if (mode_ == Modify) fillFromRow();
}

QString TFtjszfx1::modeWord() const { return mode_ == Add ? QStringLiteral("新增") : QStringLiteral("修改"); }

void TFtjszfx1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Focus goes to the kind box each time the dialog is shown.
    lb_->setFocus();
}

bool TFtjszfx1::eventFilter(QObject* obj, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick) {
        // The double-click is consumed once the chooser has run.
        if (obj == xm_) { chooseItem(); return true; }
        if (obj == jsr_) { chooseHandler(); return true; }
    }
    return QDialog::eventFilter(obj, e);
}

void TFtjszfx1::fillFromRow() {
    Dataset* ds = dm()->AQszfx1;
    // With the list closed or no current row, the dialog keeps its defaults and rowId_ is not set
    // here.
    if (!ds->isOpen() || ds->recNo() < 0) return;
    rowId_ = ds->integer(QStringLiteral("id"));
    // An unparsable date leaves the date box as it was.
    const QDate d = QDate::fromString(ds->text(QStringLiteral("rq")), DateFormat);
    if (d.isValid()) rq_->setDate(d);
    lb_->setCurrentText(ds->text(QStringLiteral("lb")));
    xm_->setText(ds->text(QStringLiteral("xm")));
    // amountOf picks the one amount to edit from the kind and the income and expense columns.
    je_->setText(amountOf(ds->text(QStringLiteral("lb")), ds->dec(QStringLiteral("se")), ds->dec(QStringLiteral("ze"))).toString());
    jsr_->setText(ds->text(QStringLiteral("jsr")));
    bz_->setText(ds->text(QStringLiteral("bz")));
    fs_->setMethod(ds->text(QStringLiteral("fs")));
    ckh_->setText(ds->text(QStringLiteral("ckh")));
}

Entry TFtjszfx1::entry() const {
    // The fields follow the order of Entry. The amount stays optional as typed, so checkEntry
    // decides on an empty one.
    return Entry{rq_->date().toString(DateFormat), lb_->currentText(), xm_->text(), je_->typed(), jsr_->text(),
                 bz_->text(), fs_->method(), ckh_->text()};
}

void TFtjszfx1::focusField(Field f) {
    switch (f) {
    case Field::Kind: lb_->setFocus(); break;
    case Field::Item: xm_->setFocus(); break;
    case Field::Amount: je_->setFocus(); break;
    case Field::Handler: jsr_->setFocus(); break;
    }
}

bool TFtjszfx1::save() {
    // Rounding first means the check, the write and the printout all see the same amount.
    je_->roundTyped();
    const Entry e = entry();
    // A refusal carries its text, whether it is a warning, and the field to focus.
    if (const auto refusal = checkEntry(e)) {
        if (refusal->warning) Msg::warn(refusal->text, this);
        else Msg::info(refusal->text, this);
        focusField(refusal->field);
        return false;
    }
    Dataset* ds = dm()->AQszfx1;
    try {
        // -1 asks writeEntry for a new row. Either way it returns the row's id.
        const qint64 id = writeEntry(e, mode_ == Add ? -1 : rowId_);
        if (mode_ == Modify) {
            // A modified row is reread in place and made current, so the list shows the saved
            // values.
            ds->refreshRow(id);
            ds->locateId(id);
        } else {
            // The list may have been closed meanwhile: the new entry joins today's.
            if (!ds->isOpen()) ds->open(entriesOfDay(Clock::today()));
            // When the new id is not among the open rows, for example under a filter for another
            // day, it is added to them.
            if (!ds->locateId(id)) ds->adoptRow(id);
        }
    } catch (const Methods::Missing& gone) {
        Msg::info(gone.text(), this);
        // A payment method that disappeared since it was chosen sends focus back to the method
        // box.
        fs_->setFocus();
        return false;
    } catch (const Db::Error& err) {
        Msg::error(err.text(), this);
        return false;
    }
    // Modify closes the dialog. Add stays open for the next entry, keeping the date, kind, handler
    // and remark and clearing the item, amount and reference.
    if (mode_ == Modify) {
        accept();
        return true;
    }
    xm_->clear();
    je_->setText(QStringLiteral("0"));
    ckh_->clear();
    xm_->setFocus();
    return true;
}

void TFtjszfx1::chooseItem() {
    TFszxm1 list(this);
    // Going through Dialogs::exec lets an Answerer run the item list in tests.
    if (Dialogs::exec(list) == QDialog::Accepted) {
        xm_->setText(list.chosen());
        // After a choice, the amount is selected for typing.
        je_->setFocus();
        je_->selectAll();
    }
}

void TFtjszfx1::chooseHandler() { TFyg2::pick(this, this); }

void TFtjszfx1::print() {
    try {
        Print::ReportForm& f = Print::form(QStringLiteral("TFdyszd1"));
        f.reset();
        f.useVariant(0, dm()->shopText(QStringLiteral("mcdy")));
        f.setSlot(QStringLiteral("QRLrq"), rq_->date().toString(DateFormat));
        f.setSlot(QStringLiteral("QRLxm"), xm_->text());
        f.setSlot(QStringLiteral("QRLlb"), lb_->currentText());
        f.setSlot(QStringLiteral("QRLbz"), bz_->text());
        f.setSlot(QStringLiteral("QRLjsr"), jsr_->text());
        f.setSlot(QStringLiteral("QRLczy"), Session::operatorName());
        // The voucher amount gets the typed text, normalised and trimmed, and its value, with 0
        // when nothing valid was typed.
        Print::setVoucherAmount(f, {normaliseTypedNumber(je_->text()).trimmed(), je_->typed().value_or(Decimal())});
        Print::preview(f, this);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

// ---------------------------------------------------------------- item list

TFszxm1::TFszxm1(QWidget* parent)
    : ListWindow(QStringLiteral("TFszxm1"), QStringLiteral("收支项目设置"), parent), ds_(dm()->AQszxm1) {
    setGrid(ds_, {ColumnSpec::centred("lb", "类别", 60), ColumnSpec::text("xm", "收支项目", 220)});
    statusLabel()->hide();
    setCommands({{"xuan", "选择", QStyle::SP_DialogApplyButton, [this] { choose(); }, {}, {}, 0, true},
                 {"xin", "新增", QStyle::SP_FileIcon, [this] { addItem(); }},
                 {"chu", "删除", QStyle::SP_TrashIcon, [this] { deleteItem(); }}});
    resize(420, 380);
    // Changes to the szxm table from elsewhere are followed by id, so the item list stays current.
    connect(Changes::hub(), &Changes::wordsChanged, this, [this](const QString& table, const QList<qint64>& ids) {
        if (table == QLatin1String("szxm")) follow(ids);
    });
    connect(Changes::hub(), &Changes::tablesReplaced, this, [this](const QStringList& tables) {
        // A replaced szxm table is followed with no ids.
        if (tables.contains(QStringLiteral("szxm"))) follow({});
    });
}

// Rows are loaded on first show, not at construction.
void TFszxm1::firstShown() { load(); }

void TFszxm1::showEvent(QShowEvent* e) {
    ListWindow::showEvent(e);
    grid()->setFocus();
}

void TFszxm1::load() {
    if (!ds_) return;
    Msg::attempt(this, [&] {
        // ControlsOff holds the dataset's controls while it reopens.
        Dataset::ControlsOff off(ds_);
        ds_->open(itemsQuery());
    });
}

void TFszxm1::choose() {
    // An empty or closed list has nothing to choose, and the dialog stays open.
    if (!ds_ || !ds_->isOpen() || ds_->isEmpty()) {
        Msg::warn(QStringLiteral("没有项目可选择！"), this);
        return;
    }
    // The chosen item is the current row's text, read by TFtjszfx1 through chosen() after accept.
    chosen_ = ds_->text(QStringLiteral("xm"));
    accept();
}

void TFszxm1::addItem() {
    TFtjszxm1 d(this);
    // The result is not needed: TFtjszxm1 adds its rows to AQszxm1, the dataset this list shows.
    Dialogs::exec(d);
}

void TFszxm1::deleteItem() {
    if (!ds_ || !ds_->isOpen() || ds_->isEmpty()) {
        Msg::warn(QStringLiteral("没有项目可删除！"), this);
        return;
    }
    if (!Msg::ask(QStringLiteral("确定要删除此项目么？"), this)) return;
    Msg::attempt(this, [&] {
        const qint64 id = ds_->integer(QStringLiteral("id"));
        IncomeExpense::deleteItem(id);
        // The deleted row is dropped from the open rows without a new query.
        ds_->forgetRow(id);
    });
}

// ---------------------------------------------------------------- item add dialog

TFtjszxm1::TFtjszxm1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFtjszxm1"));
    setWindowTitle(QStringLiteral("新增收支项目"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    v->addLayout(form);
    lb_ = new QComboBox(this);
    lb_->setObjectName(QStringLiteral("lb"));
    lb_->addItems({Income, Expense});
    xm_ = new QLineEdit(this);
    xm_->setObjectName(QStringLiteral("xm"));
    xm_->setMinimumWidth(200);
    form->addWidget(buddyLabel(QStringLiteral("类别"), lb_, this), 0, 0);
    form->addWidget(lb_, 0, 1);
    form->addWidget(buddyLabel(QStringLiteral("项目"), xm_, this), 1, 0);
    form->addWidget(xm_, 1, 1);
    v->addLayout(buttonRow(this, {{&save_, "bao", "保存"}, {&close_, "guan", "关闭"}}));

    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    Keys::install(this, close_, save_, xm_);
    Keys::enterMovesTo(lb_, xm_);
}

void TFtjszxm1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The kind and name are reset on every show, so a reopened dialog starts empty.
    lb_->setCurrentIndex(0);
    xm_->clear();
    xm_->setFocus();
}

bool TFtjszxm1::save() {
    const QString kind = lb_->currentText();
    const QString name = xm_->text();
    try {
        // checkItem runs inside the try, so a database error from it is reported like one from
        // addItem.
        if (const auto refusal = checkItem(kind, name)) {
            if (refusal->warning) Msg::warn(refusal->text, this);
            else Msg::info(refusal->text, this);
            if (refusal->field == Field::Kind) lb_->setFocus();
            else xm_->setFocus();
            return false;
        }
        const qint64 id = IncomeExpense::addItem(kind, name);
        Dataset* ds = dm()->AQszxm1;
        // A closed item list is opened and moved to the new item; an open one takes the new row
        // in.
        if (!ds->isOpen()) {
            ds->open(itemsQuery());
            ds->locateId(id);
        } else {
            ds->adoptRow(id);
        }
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        return false;
    }
    // The dialog stays open for the next item with the same kind.
    xm_->clear();
    xm_->setFocus();
    return true;
}

// ---------------------------------------------------------------- query dialog

TFcxszfx1::TFcxszfx1(QWidget* parent) : QueryDialog(QStringLiteral("TFcxszfx1"), QStringLiteral("按条件查询"), parent) {
    xm_ = addText(QStringLiteral("xm"), QStringLiteral("收支项目"));
    jsr_ = addText(QStringLiteral("jsr"), QStringLiteral("员　　工"));
    // AllKinds comes first, so the filter starts with no limit on the kind.
    lb_ = addList(QStringLiteral("lb"), QStringLiteral("类　别"), {AllKinds, Income, Expense});
    addDates(QStringLiteral("rqbj"), QStringLiteral("日期从"), QStringLiteral("rq1"), QStringLiteral("rq2"),
             QStringLiteral("　　至"));
    addButtons(QStringLiteral("cha"), QStringLiteral("查询"), QStringLiteral("guan"), QStringLiteral("关闭"));
}

Filter TFcxszfx1::filter() const {
    Filter f;
    f.item = xm_->text();
    f.handler = jsr_->text();
    f.kind = lb_->currentText();
    // datesOf gets the check box as well as both dates, so an unchecked range sets no date limit.
    f.dates = datesOf(dateCheck(), fromBox(), toBox());
    return f;
}

bool TFcxszfx1::run() {
    Dataset* ds = dm()->AQszfx1;
    // Returns whether the query opened; a failure has already been shown by Msg::attempt.
    return Msg::attempt(this, [&] {
        Dataset::ControlsOff off(ds);
        ds->open(entriesQuery(filter()));
    });
}
