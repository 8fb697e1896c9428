/*
 * Holds the windows for money on one side: a payments list (MoneyList), its entry dialog
 * (MoneyEntry), a debt-slip chooser, query dialogs and a debts list (DebtList). Every window takes
 * a PaymentScreen, so the same code serves both suppliers and customers. MoneyList and MoneyEntry
 * share one dataset, the one named by side.moneyDataset through dm(). The entry fills itself from
 * that dataset's current row and, after savePayment, refreshes, locates or adopts the written row
 * in it. DebtChooser hands the chosen slip back to its MoneyEntry through takeSlip. The query
 * dialogs reopen their list's dataset with a filter. DebtList keeps its own dataset and calls
 * follow whenever the change hub reports money or slip changes on its side.
 */
#include "ui/finance/paymentwindows.h"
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
#include "ui/records/sliprecords.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Payments;

namespace {

// Dates travel as text in this form. fillFromRow parses them back, and text that does not parse
// leaves the date box as it was.
const QString DateFormat = QStringLiteral("yyyy-MM-dd");
// The background for rows whose shbj equals Unaudited, so hung rows stand out in the money list.
const QColor Hung(225, 255, 225);




// Read-only boxes are filled only by code: party and debt from the slip lookup, and handler from
// the picker.
QLineEdit* makeBox(QWidget* parent, const QString& name, bool readOnly = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    return e;
}



// The slips of a side: purchases, or retail and wholesale.
bool onSide(const Side& side, Slips::Kind kind) {
    // A purchase side accepts only Purchase slips, and a receipt side accepts Retail and
    // Wholesale. A saved purchase slip therefore never reloads the customers' debt list.
    return side.purchase ? kind == Slips::Kind::Purchase : kind == Slips::Kind::Retail || kind == Slips::Kind::Wholesale;
}

const SlipFamily& familyOf(const Side& side) { return side.purchase ? purchaseFamily() : salesFamily(); }

// The sum of a column into the total panel; rows stored beyond range are shown as an error.
void showTotal(PanelBar* panels, const Dataset* ds, const QString& field, QWidget* window) {
    try {
        // The total always goes to panel 2, the panel that totalText reads for printing. A null
        // dataset shows "0" rather than calling sum.
        panels->setText(2, ds ? ds->sum(field).toString() : QString("0"));
    } catch (const DecimalOverflow& e) {
        panels->setText(2, QString());
        Msg::error(e.text(), window);
    }
}

} // namespace

// ---------------------------------------------------------------- money list

MoneyList::MoneyList(const PaymentScreen& side, QWidget* parent)
    : RecordList(side.listClass, side.listCaption,
                 {side.slip->moneyLedger, QStringLiteral("没有数据可修改！"), QStringLiteral("没有数据可删除！"),
                  QStringLiteral("确定要删除此记录么？"), {AuditedNoDelete}},
                 parent),
      side_(side) {
    // The legend explains the sign of the amounts; the red rows below follow the same sign.
    addToolbarWidget(legend(side.legend, this));
    DataGrid* g = setGrid(dm()->dataset(side.moneyDataset),
                          {ColumnSpec::centred("rq", "日期", 90), ColumnSpec::centred("dh", "单号", 120),
                           ColumnSpec::text(side.slip->partnerField, side.slip->partnerCaption, 170),
                           ColumnSpec::number("je", side.amountTitle, 90), ColumnSpec::centred("fs", "方式", 60),
                           ColumnSpec::centred("jsr", "经办人", 80), ColumnSpec::text("bz", "备注", 200),
                           ColumnSpec::centred("shbj", "审核", 60)});
    // Column 3 is the amount column "je", the only one shaded.
    g->setItemDelegateForColumn(3, new ShadedColumn(g));
    g->gridModel()->rowForeground = [](const Dataset& ds, int row) {
        // A negative amount, such as -50, marks a refund, so the whole row turns red. Zero and
        // positive amounts keep the default colour.
        return ds.decAt(row, QStringLiteral("je")) < Decimal() ? QColor(Qt::red) : QColor();
    };
    g->gridModel()->rowBackground = [](const Dataset& ds, int row) {
        return ds.textAt(row, QStringLiteral("shbj")) == Unaudited ? Hung : QColor();
    };
    setCommands({
        {"fs", "反审", QStyle::SP_BrowserReload, [this] { unaudit(); }, "N2", "反审核", 2},
        {"xz", "新增", QStyle::SP_FileIcon, [this] { addRow(); }},
        {"xg", "修改", QStyle::SP_FileDialogDetailedView, [this] { modifyRow(); }, "N3", {}, 3},
        {"sc", "删除", QStyle::SP_TrashIcon, [this] { deleteRow(); }, "N1", {}, 1},
        {"cx", "查询", QStyle::SP_FileDialogContentsView, [this] { query(); }},
        {"dy", "打印", QStyle::SP_ComputerIcon, [this] { printList(); }},
        {"dc", "导出", QStyle::SP_DialogSaveButton, [this] { exportRows(); }},
        {"", "浏览", QStyle::SP_CustomBase, [this] { browse(); }, {}, {}, 0, true},
    }, {QStringLiteral("gb")});

    // The panel bar below takes over the status label's place and shows the total.
    statusLabel()->hide();
    panels_ = new PanelBar({110, 290, 90, 120}, this);
    panels_->setText(0, QStringLiteral("总计"));
    panels_->followColumns(g, {1, 2, 1});
    bodyLayout()->addWidget(panels_);
    // Called once the panels exist, so the total shows at once. Earlier calls from the grid's
    // signals were skipped by the null check in rowsChanged.
    rowsChanged();
    resize(900, 520);
}

// Reads the text shown in panel 2. When the sum overflowed, that text is empty, and an empty total
// is what gets printed.
QString MoneyList::totalText() const { return panels_->text(2); }

// Before the panels exist (the grid's first signals) there is nothing to show.
void MoneyList::rowsChanged() {
    if (panels_) showTotal(panels_, dataset(), QStringLiteral("je"), this);
}

// The list first opens on today's payments for this side, dated by Clock::today().
Sql::Select MoneyList::firstRows() const { return paymentsOfDay(side_, Clock::today()); }

std::unique_ptr<QDialog> MoneyList::editor(Edit edit) {
    // Any edit other than Add opens in Modify mode. Browsing goes through browse() and never
    // through this method.
    return std::make_unique<MoneyEntry>(side_, edit == Edit::Add ? MoneyEntry::Add : MoneyEntry::Modify, this);
}

std::unique_ptr<QDialog> MoneyList::queryDialog() {
    if (side_.purchase) return std::make_unique<TFcxfkfx1>(this);
    return std::make_unique<TFcxskfx1>(this);
}

bool MoneyList::mayModify() {
    // Only a row whose shbj equals Audited is refused; any other value, including an empty one,
    // may be modified. mayDelete applies the same rule.
    if (dataset()->text(QStringLiteral("shbj")) != Audited) return true;
    Msg::warn(AuditedNoModify, this);
    return false;
}

bool MoneyList::mayDelete() {
    if (dataset()->text(QStringLiteral("shbj")) != Audited) return true;
    Msg::warn(AuditedNoDelete, this);
    return false;
}

std::optional<QString> MoneyList::removeRow(qint64 id) {
    // Always returns nullopt after deletePayment.
    deletePayment(side_, id);
    return std::nullopt;
}

void MoneyList::browse() {
    if (!ready(QStringLiteral("没有数据可浏览！"))) return;
    // In Browse mode the Save button is disabled, and because the mode is not Add the dialog fills
    // itself from the current row.
    MoneyEntry ed(side_, MoneyEntry::Browse, this);
    Dialogs::exec(ed);
}

void MoneyList::unaudit() {
    if (!ready(QStringLiteral("没有数据可反审，请先查询！"))) return;
    Dataset* ds = dataset();
    // A row that is already unaudited gets a warning before any question is asked.
    if (ds->text(QStringLiteral("shbj")) == Unaudited) {
        Msg::warn(AlreadyUnaudited, this);
        return;
    }
    if (!Msg::ask(QStringLiteral("确定要反审么？"), this)) return;
    try {
        const qint64 id = ds->integer(QStringLiteral("id"));
        unauditPayment(side_, id);
        // Re-reads only this row, so shbj and its background colour update without reopening the
        // list.
        ds->refreshRow(id);
    } catch (const Db::Error& e) {
        // The two known refusal texts are shown as warnings. Any other database error is shown as
        // an error. The match is on the exact text.
        if (e.text() == AlreadyUnaudited || e.text() == TopUpNoUnaudit) Msg::warn(e.text(), this);
        else Msg::error(e.text(), this);
    }
}

void MoneyList::printList() {
    if (!ready()) return;
    Msg::attempt(this, [&] {
        // Both sides share the form TFdyfkfx1. After reset, the screen's variant picks the
        // purchase or sales layout.
        Print::ReportForm& f = Print::form(QStringLiteral("TFdyfkfx1"));
        f.reset();
        f.useVariant(side_.printVariant, dm()->shopText(QStringLiteral("mcdy")));
        DatasetRows rows(dataset());
        f.setRows(&rows);
        // The slot e1 takes the shown total, so the printout matches the panel.
        f.setSlot(QStringLiteral("e1"), totalText());
        Print::preview(f, this);
    });
}

// ---------------------------------------------------------------- entry dialog

MoneyEntry::MoneyEntry(const PaymentScreen& side, Mode mode, QWidget* parent) : QDialog(parent), side_(side), mode_(mode) {
    // The object name comes from the screen, so the purchase and sales dialogs carry different
    // names.
    setObjectName(side.entryClass);
    setWindowTitle(mode == Add ? side.addCaption : mode == Modify ? side.modifyCaption : side.browseCaption);

    auto* v = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    v->addLayout(form);
    // Created in Enter order: date, number, party, debt, amount, handler, remark.
    rq_ = ::dateBox(this, QStringLiteral("rq"));
    dh_ = makeBox(this, QStringLiteral("dh"));
    chooseSlip_ = dialogButton(this, QStringLiteral("xzzd"), QStringLiteral("选择欠款帐单"));
    party_ = makeBox(this, side.slip->partnerField, true);
    qk_ = makeBox(this, QStringLiteral("qk"), true);
    amount_ = new NumberEdit(this, true, NumberEdit::Decimal);
    amount_->setObjectName(side.amountField);
    // Amounts are capped at MaxAmount and rounded when focus leaves the box; save rounds again in
    // case focus never left.
    amount_->setMaximum(MaxAmount);
    amount_->setRoundOnLeave(true);
    fs_ = new MethodBox(this);
    ckh_ = makeBox(this, QStringLiteral("ckh"));
    ckh_->setToolTip(QStringLiteral("转账、刷卡的流水号（可不填）"));
    jsr_ = makeBox(this, QStringLiteral("jsr"), true);
    chooseHandler_ = dialogButton(this, QStringLiteral("xzjsr"), QStringLiteral("选择经办人"));
    bz_ = makeBox(this, QStringLiteral("bz"));
    // Enter never stops on the choose buttons.
    chooseSlip_->setFocusPolicy(Qt::NoFocus);
    chooseHandler_->setFocusPolicy(Qt::NoFocus);

    form->addWidget(buddyLabel(QStringLiteral("日期"), rq_, this), 0, 0);
    form->addWidget(rq_, 0, 1);
    form->addWidget(buddyLabel(QStringLiteral("单号"), dh_, this), 1, 0);
    form->addWidget(dh_, 1, 1);
    form->addWidget(chooseSlip_, 1, 2);
    form->addWidget(buddyLabel(side.slip->partnerCaption, party_, this), 2, 0);
    form->addWidget(party_, 2, 1, 1, 2);
    form->addWidget(buddyLabel(QStringLiteral("欠款"), qk_, this), 3, 0);
    form->addWidget(qk_, 3, 1);
    form->addWidget(buddyLabel(side.amountCaption, amount_, this), 4, 0);
    form->addWidget(amount_, 4, 1);
    form->addWidget(legend(side.legend, this), 4, 2);
    form->addWidget(buddyLabel(side.purchase ? QStringLiteral("付款方式") : QStringLiteral("收款方式"), fs_, this), 5, 0);
    form->addWidget(fs_, 5, 1);
    form->addWidget(buddyLabel(QStringLiteral("参考号"), ckh_, this), 6, 0);
    form->addWidget(ckh_, 6, 1, 1, 2);
    form->addWidget(buddyLabel(QStringLiteral("经办人"), jsr_, this), 7, 0);
    form->addWidget(jsr_, 7, 1);
    form->addWidget(chooseHandler_, 7, 2);
    form->addWidget(buddyLabel(QStringLiteral("备注说明"), bz_, this), 8, 0);
    form->addWidget(bz_, 8, 1, 1, 2);
    // One minimum width keeps every box in the form column equally wide.
    for (QWidget* w : std::initializer_list<QWidget*>{rq_, dh_, party_, qk_, amount_, fs_, ckh_, jsr_, bz_}) w->setMinimumWidth(220);

    v->addLayout(buttonRow(this, {{&print_, "dy", "打印"}, {&save_, "bc", "保存"}, {&close_, "gb", "关闭"}}));
    // Saving also audits, as the tooltip tells the user.
    save_->setToolTip(QStringLiteral("保存并审核"));

    // Each change to the number looks the slip up again. Typing, takeSlip, fillFromRow and the
    // clear after a save all refresh the party and debt.
    connect(dh_, &QLineEdit::textChanged, this, &MoneyEntry::lookUp);
    connect(chooseSlip_, &QPushButton::clicked, this, &MoneyEntry::chooseSlip);
    connect(chooseHandler_, &QPushButton::clicked, this, &MoneyEntry::chooseHandler);
    connect(print_, &QPushButton::clicked, this, &MoneyEntry::print);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    Keys::install(this, close_, save_, bz_);
    // Enter on the number opens the chooser when no party was found for it; otherwise focus moves
    // on to the party.
    Keys::onEnter(dh_, [this] {
        if (party_->text().isEmpty()) chooseSlip();
        else party_->setFocus(Qt::TabFocusReason);
    });
    Keys::enterMovesTo(party_, amount_);
    Keys::enterMovesTo(qk_, amount_);
    Keys::setPicker(jsr_, [this] { chooseHandler(); });
    // The filter catches double-clicks on these two read-only or typed boxes and opens the
    // matching chooser.
    dh_->installEventFilter(this);
    jsr_->installEventFilter(this);

    // Starting values for a new entry. fillFromRow runs after these, so Modify and Browse override
    // the amount.
    qk_->setText(QStringLiteral("0"));
    amount_->setText(QStringLiteral("0"));
    save_->setEnabled(mode_ != Browse);
    if (mode_ != Add) fillFromRow();
    resize(520, 300);
}

QString MoneyEntry::modeWord() const {
    switch (mode_) {
    case Add: return QStringLiteral("新增");
    case Modify: return QStringLiteral("修改");
    default: return QStringLiteral("浏览");
    }
}

// Focus goes to the number each time the dialog is shown, including after a chooser has closed.
void MoneyEntry::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    dh_->setFocus();
}

bool MoneyEntry::eventFilter(QObject* obj, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick) {
        // Returning true consumes the double-click, so the box does not act on it itself.
        if (obj == dh_) { chooseSlip(); return true; }
        if (obj == jsr_) { chooseHandler(); return true; }
    }
    return QDialog::eventFilter(obj, e);
}

void MoneyEntry::lookUp() {
    std::optional<DebtSlip> slip;
    Msg::attempt(this, [&] {
        // The number is trimmed first. If the lookup throws, Msg::attempt reports it and slip
        // stays empty, so the party clears and the debt shows 0.
        slip = findDebtSlip(side_, dh_->text().trimmed());
    });
    party_->setText(slip ? slip->party : QString());
    qk_->setText(slip ? slip->debt.toString() : QStringLiteral("0"));
}

void MoneyEntry::fillFromRow() {
    Dataset* ds = dm()->dataset(side_.moneyDataset);
    // With no open dataset or no current row, the dialog keeps its blank starting values and
    // rowId_ is not set.
    if (!ds || !ds->isOpen() || ds->recNo() < 0) return;
    rowId_ = ds->integer(QStringLiteral("id"));
    const QDate d = QDate::fromString(ds->text(QStringLiteral("rq")), DateFormat);
    if (d.isValid()) rq_->setDate(d);
    // Setting the number runs lookUp, so the debt box shows the slip's current debt from
    // findDebtSlip rather than a stored value; the party is then set again from the row.
    dh_->setText(ds->text(QStringLiteral("dh")));
    party_->setText(ds->text(side_.slip->partnerField));
    amount_->setText(ds->text(QStringLiteral("je")));
    jsr_->setText(ds->text(QStringLiteral("jsr")));
    bz_->setText(ds->text(QStringLiteral("bz")));
    // setMethod adds a method that is no longer offered, so an old row still shows its own method.
    fs_->setMethod(ds->text(QStringLiteral("fs")));
    ckh_->setText(ds->text(QStringLiteral("ckh")));
}

Payment MoneyEntry::payment() const {
    // Debt text that does not parse becomes zero. The amount is passed as typed(), so savePayment
    // sees when nothing was typed.
    return Payment{rq_->date().toString(DateFormat), dh_->text(), party_->text(), Decimal::parseOrZero(qk_->text().trimmed()),
                   amount_->typed(), jsr_->text(), bz_->text(), fs_->method(), ckh_->text()};
}

void MoneyEntry::focusField(Field f) {
    switch (f) {
    case Field::Number: dh_->setFocus(); break;
    case Field::Debt: qk_->setFocus(); break;
    case Field::Amount: amount_->setFocus(); break;
    case Field::Handler: jsr_->setFocus(); break;
    case Field::Method: fs_->setFocus(); break;
    }
}

bool MoneyEntry::save() {
    if (mode_ == Browse) return false;
    // Rounding before payment() makes the saved amount match what the box shows.
    amount_->roundTyped();
    std::variant<Refusal, qint64> saved;
    if (!Msg::attempt(this, [&] {
        // Modify passes the row id read by fillFromRow; Add passes -1.
        saved = savePayment(side_, payment(), mode_ == Modify ? rowId_ : -1);
    }))
        return false;
    // A refusal is shown as a warning or as information and puts focus on the field it names.
    // Nothing is written in that case.
    if (const auto* refusal = std::get_if<Refusal>(&saved)) {
        if (refusal->warning) Msg::warn(refusal->text, this);
        else Msg::info(refusal->text, this);
        focusField(refusal->field);
        return false;
    }
    showSaved(std::get<qint64>(saved));
    // Modify closes on success. Add stays open for the next payment: it clears the number, amount,
    // reference and remark but keeps the date, handler and method. Clearing the number runs lookUp
    // for the party and debt.
    if (mode_ == Modify) {
        accept();
        return true;
    }
    dh_->clear();
    amount_->setText(QStringLiteral("0"));
    ckh_->clear();
    bz_->clear();
    dh_->setFocus();
    return true;
}

void MoneyEntry::chooseSlip() {
    if (side_.purchase) {
        TFxzyf1 c(this);
        Dialogs::exec(c);
    } else {
        TFxzys1 c(this);
        Dialogs::exec(c);
    }
}

void MoneyEntry::takeSlip(const QString& number, const QString& party, Decimal debt) {
    // Setting the number runs lookUp first. The next two lines then replace its party and debt
    // with the values taken from the chooser row.
    dh_->setText(number);
    party_->setText(party);
    qk_->setText(debt.toString());
}

// The list shows the written row: where it stands when modified, appended when added; a
// closed list opens on today's payments first.
void MoneyEntry::showSaved(qint64 id) {
    Dataset* ds = dm()->dataset(side_.moneyDataset);
    if (!ds) return;
    try {
        // Controls stay off while the dataset changes, so the grid redraws once the block ends.
        Dataset::ControlsOff off(ds);
        if (mode_ == Modify && ds->isOpen()) {
            ds->refreshRow(id);
            ds->locateId(id);
            return;
        }
        if (!ds->isOpen()) {
            ds->open(paymentsOfDay(side_, Clock::today()));
            if (ds->locateId(id)) return;
        }
        // Reached on Add into an open list, or when today's reopened rows lack the id, for example
        // a payment dated another day. The row is appended either way.
        ds->adoptRow(id);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

void MoneyEntry::chooseHandler() { TFyg2::pick(this, this); }

void MoneyEntry::print() {
    Msg::attempt(this, [&] {
        Print::ReportForm& f = Print::form(QStringLiteral("TFdyfkd1"));
        f.reset();
        f.useVariant(side_.printVariant, dm()->shopText(QStringLiteral("mcdy")));
        f.setSlot(QStringLiteral("QRLrq"), rq_->date().toString(DateFormat));
        f.setSlot(QStringLiteral("QRLmc"), party_->text());
        f.setSlot(QStringLiteral("QRLdh"), dh_->text());
        f.setSlot(QStringLiteral("QRLbz"), bz_->text());
        f.setSlot(QStringLiteral("QRLjsr"), jsr_->text());
        f.setSlot(QStringLiteral("QRLczy"), Session::operatorName());
        // The voucher gets both the typed text, normalised and trimmed, and its value. The value
        // is zero when nothing was typed.
        Print::setVoucherAmount(f, {normaliseTypedNumber(amount_->text()).trimmed(), amount_->typed().value_or(Decimal())});
        Print::preview(f, this);
    });
}

// ---------------------------------------------------------------- debt slip chooser

DebtChooser::DebtChooser(const PaymentScreen& side, MoneyEntry* entry)
    : QDialog(entry), side_(side), entry_(entry), ds_(new Dataset(side.chooserClass + QStringLiteral("Data"), {}, this)) {
    setObjectName(side.chooserClass);
    setWindowTitle(side.chooserCaption);
    auto* v = new QVBoxLayout(this);
    grid_ = new DataGrid(ds_,
                         {ColumnSpec::centred("rq", "日期", 90), ColumnSpec::centred("dh", "单号", 120),
                          ColumnSpec::text(side.slip->partnerField, side.slip->partnerCaption, 160),
                          ColumnSpec::number(side.slip->dueField, side.slip->dueCaption, 80),
                          ColumnSpec::number(side.slip->paidField, side.slip->paidCaption, 80), ColumnSpec::number("qk", "欠款", 80),
                          ColumnSpec::centred("jsr", "经办人", 80)},
                         this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    v->addWidget(grid_, 1);

    auto* bottom = new QHBoxLayout;
    party_ = makeBox(this, side.slip->partnerField);
    dated_ = new QCheckBox(QStringLiteral("日期"), this);
    dated_->setObjectName(QStringLiteral("CheckBox1"));
    from_ = ::dateBox(this, QStringLiteral("rq1"));
    to_ = ::dateBox(this, QStringLiteral("rq2"));
    // The date check's caption also names the from-date box for accessibility.
    from_->setAccessibleName(dated_->text());
    query_ = dialogButton(this, QStringLiteral("cx"), QStringLiteral("查询"));
    choose_ = dialogButton(this, QStringLiteral("xz"), QStringLiteral("选择"));
    close_ = dialogButton(this, QStringLiteral("gb"), QStringLiteral("关闭"));
    bottom->addWidget(buddyLabel(side.slip->partnerCaption, party_, this));
    bottom->addWidget(party_, 1);
    bottom->addWidget(dated_);
    bottom->addWidget(from_);
    bottom->addWidget(buddyLabel(QStringLiteral("至"), to_, this));
    bottom->addWidget(to_);
    bottom->addWidget(query_);
    bottom->addWidget(choose_);
    bottom->addWidget(close_);
    v->addLayout(bottom);

    connect(query_, &QPushButton::clicked, this, &DebtChooser::run);
    connect(choose_, &QPushButton::clicked, this, &DebtChooser::choose);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid_, &DataGrid::rowActivated, this, &DebtChooser::choose);
    Keys::install(this, close_);
    Keys::enterPresses(party_, query_);
    // Keeps the from date no later than the to date as either box is edited.
    keepDatesOrdered(from_, to_);
    resize(760, 420);
}

void DebtChooser::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Every showing resets the boxes to last month with the date check off, takes the party from
    // the entry, and queries at once, so the party's debts show without pressing Query.
    showLastMonth(from_, to_);
    dated_->setChecked(false);
    party_->setText(entry_ ? entry_->partyBox()->text() : QString());
    run();
}

void DebtChooser::run() {
    Msg::attempt(this, [&] {
        Dataset::ControlsOff off(ds_);
        ds_->open(debtSlipsQuery(side_, party_->text(), datesOf(dated_, from_, to_)));
    });
    grid_->setFocus();
}

void DebtChooser::choose() {
    // A closed or empty result cannot be chosen, and the dialog stays open.
    if (!ds_->isOpen() || ds_->isEmpty()) {
        Msg::warn(QStringLiteral("没有帐单可选择！"), this);
        return;
    }
    if (entry_)
        entry_->takeSlip(ds_->text(QStringLiteral("dh")), ds_->text(side_.slip->partnerField), ds_->dec(QStringLiteral("qk")));
    accept();
}

// ---------------------------------------------------------------- query dialogs

QueryBase::QueryBase(const QString& className, const QString& partyLabel, QWidget* parent)
    : QueryDialog(className, QStringLiteral("按条件查询"), parent) {
    party_ = addText(QStringLiteral("Edit1"), partyLabel);
    handler_ = addText(QStringLiteral("Edit2"), QStringLiteral("员　　工"));
    number_ = addText(QStringLiteral("Edit3"), QStringLiteral("单　　号"));
}

// Subclasses call this after adding their own lists, so the dates and buttons always come last in
// the dialog.
void QueryBase::finish() {
    addDates(QStringLiteral("CheckBox1"), QStringLiteral("日期从"), QStringLiteral("rq1"), QStringLiteral("rq2"),
             QStringLiteral("　　至"));
    addButtons(QStringLiteral("cx"), QStringLiteral("查询"), QStringLiteral("gb"), QStringLiteral("关闭"));
}

MoneyQuery::MoneyQuery(MoneyList* list)
    : QueryBase(list->side().queryClass, list->side().queryPartyLabel, list), list_(list) {
    // The filter receives indexes, not texts, so index 0 ("全部") must stay first and the order must
    // match what paymentsQuery expects.
    audit_ = addList(QStringLiteral("shbj"), QStringLiteral("审　核"), {QStringLiteral("全部"), Unaudited, Audited});
    type_ = addList(QStringLiteral("lx"), QStringLiteral("类　型"), list->side().queryTypes);
    finish();
}

PaymentFilter MoneyQuery::filter() const {
    PaymentFilter f;
    f.party = party_->text();
    f.handler = handler_->text();
    f.number = number_->text();
    f.audit = audit_->currentIndex();
    f.type = type_->currentIndex();
    f.dates = datesOf(dateCheck(), fromBox(), toBox());
    return f;
}

bool MoneyQuery::run() {
    // A dialog whose list has gone returns false and opens nothing.
    if (!list_) return false;
    const PaymentScreen& side = list_->side();
    Dataset* ds = list_->dataset();
    if (!Msg::attempt(this, [&] {
        Dataset::ControlsOff off(ds);
        // Controls stay off while the list's own dataset is reopened, so the list shows the
        // filtered rows when the block ends.
        ds->open(paymentsQuery(side, filter()));
    }))
        return false;
    return true;
}

DebtQuery::DebtQuery(DebtList* list)
    : QueryBase(list->side().debtQueryClass, list->side().queryPartyLabel, list), list_(list) {
    type_ = addList(QStringLiteral("lx"), QStringLiteral("类　型"), list->side().debtTypes);
    finish();
}

DebtFilter DebtQuery::filter() const {
    DebtFilter f;
    f.party = party_->text();
    f.handler = handler_->text();
    f.number = number_->text();
    // Like MoneyQuery, this passes the type as an index into side.debtTypes.
    f.type = type_->currentIndex();
    f.dates = datesOf(dateCheck(), fromBox(), toBox());
    return f;
}

bool DebtQuery::run() {
    if (!list_) return false;
    const PaymentScreen& side = list_->side();
    Dataset* ds = list_->dataset();
    // Returns whether the reopen succeeded; an error has already been shown by Msg::attempt.
    return Msg::attempt(this, [&] {
        Dataset::ControlsOff off(ds);
        ds->open(debtsQuery(side, filter()));
    });
}

// ---------------------------------------------------------------- debts list

DebtList::DebtList(const PaymentScreen& side, QWidget* parent)
    : ListWindow(side.debtClass, side.debtCaption, parent), side_(side), ds_(new Dataset(side.debtClass + QStringLiteral("Data"), {}, this)) {
    addToolbarWidget(legend(side.debtLegend, this));

    DataGrid* g = setGrid(dataset(), {ColumnSpec::centred("rq", "日期", 90), ColumnSpec::centred("dh", "单号", 120),
                                      ColumnSpec::text(side.slip->partnerField, side.slip->partnerCaption, 170),
                                      ColumnSpec::number(side.slip->dueField, side.slip->dueCaption, 80),
                                      ColumnSpec::number(side.slip->paidField, side.slip->paidCaption, 80),
                                      ColumnSpec::number("qk", "欠款", 80), ColumnSpec::centred("jsr", "经办人", 80),
                                      ColumnSpec::text("bz", "备注", 200)});
    // Column 5 is the debt column "qk".
    g->setItemDelegateForColumn(5, new ShadedColumn(g));
    g->gridModel()->rowForeground = [](const Dataset& ds, int row) {
        // A negative debt, which the debt legend describes, turns the row red.
        return ds.decAt(row, QStringLiteral("qk")) < Decimal() ? QColor(Qt::red) : QColor();
    };
    setCommands({
        {"cd", "查单", QStyle::SP_FileDialogContentsView, [this] { view(); }, {}, {}, 0, true},
        {"cx", "查询", QStyle::SP_FileDialogDetailedView, [this] { query(); }},
        {"dy", "打印", QStyle::SP_ComputerIcon, [this] { printList(); }},
        {"dc", "导出", QStyle::SP_DialogSaveButton, [this] { exportList(); }},
    }, {QStringLiteral("gb")});

    statusLabel()->hide();
    panels_ = new PanelBar({110, 450, 80, 280, 150}, this);
    panels_->setText(0, QStringLiteral("总计"));
    // Panel 4 states that the first load applies no conditions.
    panels_->setText(4, QStringLiteral("默认显示全部数据"));
    bodyLayout()->addWidget(panels_);
    updateTotal();
    resize(980, 520);
    // Debts move with payments, check-outs, un-audits and deletes of the side's slips.
    const auto again = [this] { follow({}); };
    connect(Changes::hub(), &Changes::moneyChanged, this, [this, again](const QString& table) {
        // Only changes to this side's money ledger table count.
        if (table == side_.slip->moneyLedger) again();
    });
    // Un-audits and deletes of slips on this side both trigger the same reload.
    for (auto signal : {&Changes::slipUnaudited, &Changes::slipDeleted})
        connect(Changes::hub(), signal, this, [this, again](Slips::Kind kind) {
            if (onSide(side_, kind)) again();
        });
    connect(Changes::hub(), &Changes::slipSaved, this, [this, again](Slips::Kind kind) {
        if (onSide(side_, kind)) again();
    });
    connect(Changes::hub(), &Changes::tablesReplaced, this, [this, again](const QStringList& tables) {
        // A bulk replacement counts only when it includes this side's slip header table.
        if (tables.contains(side_.slip->headerTable)) again();
    });
}

Dataset* DebtList::dataset() const { return ds_; }

QString DebtList::totalText() const { return panels_->text(2); }

void DebtList::updateTotal() { showTotal(panels_, dataset(), QStringLiteral("qk"), this); }

void DebtList::firstShown() { load(); }

// Returns the list's own dataset, so no dataset shared through dm() is involved.
Dataset* DebtList::closedWithWindow() const { return dataset(); }

void DebtList::load() {
    Dataset* ds = dataset();
    Msg::attempt(this, [&] {
        Dataset::ControlsOff off(ds);
        // A default DebtFilter sets no conditions, so the first load is the unfiltered debts
        // query.
        ds->open(debtsQuery(side_, DebtFilter{}));
    });
    // Runs even when the open failed, so the panel still reflects whatever the dataset holds.
    updateTotal();
}

void DebtList::view() {
    if (!ready(side_.nothingToView)) return;
    // The side picks the purchase or sales slip family used to open the current row's slip.
    SlipBrowse::open(familyOf(side_), dataset());
}

void DebtList::query() {
    if (side_.purchase) {
        TFcxyffx1 q(this);
        Dialogs::exec(q);
    } else {
        TFcxysfx1 q(this);
        Dialogs::exec(q);
    }
}

void DebtList::printList() {
    if (!ready()) return;
    Msg::attempt(this, [&] {
        Print::ReportForm& f = Print::form(QStringLiteral("TFdyyffx1"));
        f.reset();
        f.useVariant(side_.printVariant, dm()->shopText(QStringLiteral("mcdy")));
        DatasetRows rows(dataset());
        f.setRows(&rows);
        f.setSlot(QStringLiteral("e1"), totalText());
        Print::preview(f, this);
    });
}

QString DebtList::exportList() {
    // An empty string means nothing was ready to export; otherwise the result is exportGrid's.
    if (!ready()) return {};
    return exportGrid(grid(), this);
}
