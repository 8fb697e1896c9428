/*
 * Holds the member windows. TFhy1 lists the members and opens the others: the editor TFtjhy1, the
 * search TFcxhy1, the top-up TFhycz1, the adjustment TFhytz1 and the statement TFhydz1. TFhydj1
 * edits the member levels and the points rule. The list passes its own dataset to the editor and
 * the search: the editor adopts or refreshes one saved row in it, and the search reopens it with
 * new rows. Top-up, adjustment and statement get a Member freshly read by id, and afterwards the
 * list row is read again. Each save's answer goes through showRefusal, which focuses the box its
 * field names.
 */
#include "ui/members/memberwindows.h"
#include "data/clock.h"
#include "data/dataset.h"
#include "data/dm.h"
#include "data/pcsettings.h"
#include "ui/finance/methodwindows.h"
#include "ui/master/import.h"
#include "ui/master/refusal.h"
#include "print/members/voucher.h"
#include "ui/print/preview.h"
#include "print/render.h"
#include "ui/datagrid.h"
#include "ui/daterange.h"
#include "ui/dialogs.h"
#include "ui/export.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/panelbar.h"
#include "ui/textgrid.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared by the list grid and printRows, which drops the remark and join-date columns from the
// print.
QList<ColumnSpec> memberColumns() {
    return {ColumnSpec::text("hykh", "卡号", 120),   ColumnSpec::text("xm", "姓名", 80),
            ColumnSpec::text("sj", "手机号", 110),   ColumnSpec::centred("dj", "等级", 80),
            ColumnSpec::number("jf", "积分", 70),    ColumnSpec::number("czye", "储值余额", 80),
            ColumnSpec::centred("sr", "生日", 90),   ColumnSpec::centred("rq", "入会日期", 90),
            ColumnSpec::text("bz", "备注", 160)};
}

// Read from the database each time a window is built, so a level added in TFhydj1 shows up in
// editors and searches opened later.
QStringList levelNames() {
    QStringList names;
    try {
        for (const Members::Level& l : Members::levels()) names << l.name;
    } catch (const Db::Error&) {
        // Without the list the box stays empty, and the save says the level is missing.
    }
    return names;
}

// The shop text "mczc" heads the printed voucher. A database failure gives an empty header rather
// than stopping the print.
QString shopName() {
    try {
        return dm()->shopText(QStringLiteral("mczc"));
    } catch (const Db::Error&) {
        return {};
    }
}

// Display-only box. NoFocus keeps Tab and the focus moves of refusals off it.
QLineEdit* readOnlyBox(QWidget* parent, const QString& name, const QString& text) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

} // namespace

// ================================================================== editor

TFtjhy1::TFtjhy1(Mode mode, Dataset* ds, QWidget* parent) : QDialog(parent), mode_(mode), ds_(ds) {
    setObjectName(QStringLiteral("TFtjhy1"));
    setWindowTitle(mode == Add ? QStringLiteral("新增会员资料") : QStringLiteral("修改会员资料"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    v->addLayout(form);
    // Registers the box in boxes_ under its field name, which is how box() and boxOf find it for
    // entry() and for refusals. A caller-made edit, such as the digits-only phone box, can be
    // passed in to share the layout.
    auto text = [&](const QString& field, const QString& caption, QLineEdit* e = nullptr) {
        if (!e) e = new QLineEdit(this);
        e->setObjectName(field);
        e->setMinimumWidth(240);
        boxes_.insert(field, e);
        form->addRow(buddyLabel(caption, e, this), e);
        return e;
    };
    text(QStringLiteral("hykh"), QStringLiteral("会员卡号"))->setToolTip(QStringLiteral("刷卡或输入卡号"));
    text(QStringLiteral("sj"), QStringLiteral("手机号码"), new NumberEdit(this, false, NumberEdit::Digits));
    text(QStringLiteral("xm"), QStringLiteral("姓名"));
    level_ = new QComboBox(this);
    level_->setObjectName(QStringLiteral("dj"));
    // Filled from the current level list; a list that failed to load leaves the box empty.
    level_->addItems(levelNames());
    form->addRow(buddyLabel(QStringLiteral("会员等级"), level_, this), level_);
    text(QStringLiteral("sr"), QStringLiteral("生日"))->setPlaceholderText(QStringLiteral("如 1990-05-01，可不填"));
    QLineEdit* bz = text(QStringLiteral("bz"), QStringLiteral("备注说明"));

    v->addLayout(buttonRow(this, {{&save_, "bc", "保存"}, {&close_, "gb", "关闭"}}));
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, close_, save_, bz);

    // Modify takes its values from the list's current row. Without an open dataset and a current
    // row, the boxes start empty.
    if (mode_ == Modify && ds_ && ds_->isOpen() && ds_->recNo() >= 0) {
        rowId_ = ds_->integer(QStringLiteral("id"));
        for (const char* f : {"hykh", "sj", "xm", "sr", "bz"}) box(QLatin1String(f))->setText(ds_->text(QLatin1String(f)));
        const QString level = ds_->text(QStringLiteral("dj"));
        // A level no longer in the list is added, so the stored level shows and saves back
        // unchanged instead of becoming the first item.
        if (level_->findText(level) < 0) level_->addItem(level);
        level_->setCurrentText(level);
    }
}

// Focus goes to the card box after Qt's own show handling, so a card swiped at once lands there.
void TFtjhy1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    box(QStringLiteral("hykh"))->setFocus();
}

Members::Entry TFtjhy1::entry() const {
    const auto t = [this](const char* f) { return box(QLatin1String(f))->text().trimmed(); };
    // Fields are given in the order of Members::Entry: card, phone, name, level, birthday, remark.
    // Every text is trimmed.
    return {t("hykh"), t("sj"), t("xm"), level_->currentText().trimmed(), t("sr"), t("bz")};
}

QWidget* TFtjhy1::boxOf(const QString& field) const {
    // The level combo is not in boxes_, so a refusal naming "dj" is routed to it here.
    if (field == QLatin1String("dj")) return level_;
    return box(field);
}

// Returns true when the row was saved. Add passes no id, so saveEntry inserts; Modify passes the
// row's id. The list's dataset takes the saved row only when it is open.
bool TFtjhy1::save() {
    const auto focus = [this](const QString& f) { return boxOf(f); };
    try {
        const Words::Saved saved =
            Members::saveEntry(entry(), mode_ == Add ? std::nullopt : std::optional<qint64>(rowId_));
        if (showRefusal(saved, this, focus)) return false;
        const qint64 id = std::get<qint64>(saved);
        if (ds_ && ds_->isOpen()) {
            if (mode_ == Add) ds_->adoptRow(id);
            else ds_->refreshRow(id);
        }
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        return false;
    }
    // A modified member closes the editor. After Add, the texts are cleared for the next member
    // while the chosen level stays.
    if (mode_ == Modify) {
        accept();
        return true;
    }
    for (const char* f : {"hykh", "sj", "xm", "sr", "bz"}) box(QLatin1String(f))->clear();
    box(QStringLiteral("hykh"))->setFocus();
    return true;
}

// ================================================================== query

TFcxhy1::TFcxhy1(Dataset* ds, QWidget* parent)
    : QueryDialog(QStringLiteral("TFcxhy1"), QStringLiteral("按条件查询"), parent), ds_(ds) {
    boxes_.insert(QStringLiteral("hykh"), addText(QStringLiteral("hykh"), QStringLiteral("卡号")));
    boxes_.insert(QStringLiteral("sj"), addText(QStringLiteral("sj"), QStringLiteral("手机号")));
    boxes_.insert(QStringLiteral("xm"), addText(QStringLiteral("xm"), QStringLiteral("姓名或拼音码")));
    // "全部" at index 0 stands for no level filter; run sends an empty level for it.
    level_ = addList(QStringLiteral("dj"), QStringLiteral("等级"), QStringList{QStringLiteral("全部")} + levelNames());
    for (QLineEdit* e : boxes_) e->setMinimumWidth(200);
    addButtons(QStringLiteral("cha"), QStringLiteral("查询"), QStringLiteral("guan"), QStringLiteral("关闭"));
}

// Replaces the list's rows with the search result. The box texts are passed untrimmed. False tells
// the caller that the search failed.
bool TFcxhy1::run() {
    const Members::Query q{box(QStringLiteral("hykh"))->text(), box(QStringLiteral("sj"))->text(),
                           box(QStringLiteral("xm"))->text(),
                           level_->currentIndex() <= 0 ? QString() : level_->currentText()};
    try {
        ds_->open(Members::search(q));
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        return false;
    }
    return true;
}

// ================================================================== list

TFhy1::TFhy1(QWidget* parent)
    : RecordList(QStringLiteral("TFhy1"), QStringLiteral("会员资料"),
                 {QStringLiteral("hy"), QStringLiteral("没有会员可修改！"), QStringLiteral("没有会员可删除！"),
                  QStringLiteral("确定要删除此会员么？"), {}, true},
                 parent),
      ds_(new Dataset(QStringLiteral("AQhy1"), {}, this)) {
    addCountLabel();
    setGrid(ds_, memberColumns());
    auto* adjustMenu = new QMenu(this);
    adjustMenu->setObjectName(QStringLiteral("tzcd"));
    QAction* points = adjustMenu->addAction(QStringLiteral("积分调整"));
    points->setObjectName(QStringLiteral("jftz"));
    QAction* stored = adjustMenu->addAction(QStringLiteral("储值调整"));
    stored->setObjectName(QStringLiteral("cztz"));
    // Both menu entries go through adjust, differing only in the ledger passed.
    connect(points, &QAction::triggered, this, [this] { adjust(Loyalty::Ledger::Points); });
    connect(stored, &QAction::triggered, this, [this] { adjust(Loyalty::Ledger::Stored); });
    // The "tz" command has no action of its own; it opens adjustMenu.
    setCommands({
        {"daoru", "导入", QStyle::SP_DialogOpenButton, [this] { importRows(); }},
        {"xin", "新增", QStyle::SP_FileIcon, [this] { addRow(); }},
        {"xiu", "修改", QStyle::SP_FileDialogDetailedView, [this] { modifyRow(); }, {}, {}, 0, true},
        {"chu", "删除", QStyle::SP_TrashIcon, [this] { deleteRow(); }, "N1"},
        {"cha", "查询", QStyle::SP_FileDialogContentsView, [this] { query(); }},
        {"cz", "充值", QStyle::SP_ArrowUp, [this] { topUp(); }, "N2"},
        {"dzd", "对账单", QStyle::SP_FileDialogListView, [this] { statement(); }, "N3"},
        {"tz", "调整", QStyle::SP_BrowserReload, {}, {}, {}, 0, false, adjustMenu},
        {"dayin", "打印", QStyle::SP_DialogSaveButton, [this] { printRows(); }},
        {"daochu", "导出", QStyle::SP_DriveFDIcon, [this] { exportRows(); }},
    });
    resize(960, 520);
}

Sql::Select TFhy1::firstRows() const { return Members::listQuery(); }

// Returns 0 when there is no usable row, after ready has answered with `none`. Callers treat 0 as
// nothing to do.
qint64 TFhy1::current(const QString& none) {
    if (!ready(none)) return 0;
    return ds_->integer(QStringLiteral("id"));
}

void TFhy1::importRows() {
    openImport(QStringLiteral("hy"), this);
    // Reloaded whatever the outcome: the rows come back in the order entered.
    load();
}

// The editor gets the list's dataset, so its save updates these rows directly.
std::unique_ptr<QDialog> TFhy1::editor(Edit edit) {
    return std::make_unique<TFtjhy1>(edit == Edit::Add ? TFtjhy1::Add : TFtjhy1::Modify, ds_, this);
}

std::optional<QString> TFhy1::removeRow(qint64 id) { return Members::remove(id); }

std::unique_ptr<QDialog> TFhy1::queryDialog() { return std::make_unique<TFcxhy1>(ds_, this); }

// Reads the member again by id, so the dialogs work with the database's current balances, not the
// grid's. A member gone from the database is warned about and dropped from the list.
void TFhy1::withCurrentMember(const QString& none, const std::function<void(const Members::Member&)>& open) {
    const qint64 id = current(none);
    if (id == 0) return;
    try {
        const std::optional<Members::Member> m = Members::byId(id);
        if (!m) {
            Msg::warn(Members::Unknown, this);
            ds_->forgetRow(id);
            return;
        }
        open(*m);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

void TFhy1::topUp() {
    withCurrentMember(QStringLiteral("没有会员可充值！"), [this](const Members::Member& m) {
        TFhycz1 d(m, this);
        Dialogs::exec(d);
        // The row is read again whatever the dialog's outcome, so a finished top-up shows the new
        // balance.
        ds_->refreshRow(m.id);
    });
}

void TFhy1::statement() {
    withCurrentMember(QStringLiteral("没有会员可查看！"), [this](const Members::Member& m) {
        TFhydz1 w(this);
        w.showMember(m);
        Dialogs::exec(w);
    });
}

void TFhy1::adjust(Loyalty::Ledger ledger) {
    withCurrentMember(QStringLiteral("没有会员可调整！"), [this, ledger](const Members::Member& m) {
        TFhytz1 d(ledger, m, this);
        Dialogs::exec(d);
        // As with top-up, the row is read again after the dialog so the changed balance shows.
        ds_->refreshRow(m.id);
    });
}

void TFhy1::printRows() {
    if (!ready()) return;
    QList<ColumnSpec> columns = memberColumns();
    // The remark and join-date columns are removed before printing.
    columns.removeIf([](const ColumnSpec& c) { return c.field == QLatin1String("bz") || c.field == QLatin1String("rq"); });
    previewRows(ds_, columns, QStringLiteral("TFdyhy1"), QStringLiteral("会员资料表"), this);
}

// ================================================================== levels

TFhydj1::TFhydj1(QWidget* parent) : QDialog(parent), ds_(new Dataset(QStringLiteral("AQhydj1"), {}, this)) {
    setObjectName(QStringLiteral("TFhydj1"));
    setWindowTitle(QStringLiteral("会员等级"));
    auto* v = new QVBoxLayout(this);
    QList<ColumnSpec> columns{ColumnSpec::text("mc", "等级名称", 120), ColumnSpec::number("zk", "折扣率", 70),
                              ColumnSpec::centred("yhyj", "享受会员价", 80), ColumnSpec::text("bz", "备注", 200)};
    // Only the stored text "1" shows a tick; any other value leaves the cell empty.
    columns[2].format = [](const Dataset& ds, int row) {
        return ds.textAt(row, QStringLiteral("yhyj")) == u"1" ? QStringLiteral("√") : QString();
    };
    grid_ = new DataGrid(ds_, columns, this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    v->addWidget(grid_, 1);

    auto* form = new QGridLayout;
    // Puts the box in boxes_ under its field name, which boxOf uses for refusals, and lays it out
    // with its label at the given grid cell.
    auto add = [&](const QString& field, const QString& caption, QLineEdit* e, int row, int col) {
        e->setObjectName(field);
        boxes_.insert(field, e);
        form->addWidget(buddyLabel(caption, e, this), row, col);
        form->addWidget(e, row, col + 1);
    };
    add(QStringLiteral("mc"), QStringLiteral("等级名称"), new QLineEdit(this), 0, 0);
    auto* rate = new NumberEdit(this, false, NumberEdit::Decimal);
    rate->setToolTip(QStringLiteral("会员付零售价的比例：0.95 即九五折，1 为不打折"));
    add(QStringLiteral("zk"), QStringLiteral("折扣率"), rate, 0, 2);
    memberPrice_ = new QCheckBox(QStringLiteral("享受商品会员价"), this);
    memberPrice_->setObjectName(QStringLiteral("yhyj"));
    form->addWidget(memberPrice_, 1, 1);
    add(QStringLiteral("bz"), QStringLiteral("备注"), new QLineEdit(this), 1, 2);
    v->addLayout(form);

    QPushButton *add_, *save, *del;
    v->addLayout(buttonRow(this, {{&add_, "xz", "新增"}, {&save, "bc", "保存"}, {&del, "sc", "删除"}, RowSpace}));

    // The points rule of every member.
    auto* rule = new QHBoxLayout;
    auto* perYuan = new NumberEdit(this, false, NumberEdit::Decimal);
    perYuan->setObjectName(QStringLiteral("jfbl"));
    perYuan->setToolTip(QStringLiteral("会员每实付1元所得积分（储值和积分付款不计）"));
    auto* worth = new NumberEdit(this, false, NumberEdit::Decimal);
    worth->setObjectName(QStringLiteral("jfdx"));
    worth->setToolTip(QStringLiteral("1积分在收银时可抵的金额"));
    // The rule boxes share boxes_, so saveRule finds them by field and a refusal naming either one
    // can focus it.
    boxes_.insert(QStringLiteral("jfbl"), perYuan);
    boxes_.insert(QStringLiteral("jfdx"), worth);
    rule->addWidget(buddyLabel(QStringLiteral("每消费1元积分"), perYuan, this));
    rule->addWidget(perYuan);
    rule->addWidget(buddyLabel(QStringLiteral("每1积分抵现（元）"), worth, this));
    rule->addWidget(worth);
    QPushButton* saveRule = dialogButton(this, QStringLiteral("bcgz"), QStringLiteral("保存积分规则"));
    rule->addWidget(saveRule);
    QPushButton* close = dialogButton(this, QStringLiteral("gb"), QStringLiteral("关闭"));
    rule->addStretch();
    rule->addWidget(close);
    v->addLayout(rule);

    connect(add_, &QPushButton::clicked, this, &TFhydj1::startNew);
    connect(save, &QPushButton::clicked, this, &TFhydj1::save);
    connect(del, &QPushButton::clicked, this, &TFhydj1::remove);
    connect(saveRule, &QPushButton::clicked, this, &TFhydj1::saveRule);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(ds_, &Dataset::currentChanged, this, [this] { showCurrent(); });
    Keys::install(this, close, save, boxes_.value(QStringLiteral("bz")));
    // Enter in the last rule box presses "保存积分规则".
    Keys::enterPresses(worth, saveRule);
    resize(620, 420);

    // A failed level query also skips reading the points rule, so both rule boxes stay empty.
    try {
        ds_->open(Members::levelsQuery());
        const Members::PointsRule r = Members::pointsRule();
        perYuan->setValue(r.perYuan);
        worth->setValue(r.worth);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
    // Shows the current level, or the defaults of a new one when the dataset is closed or empty.
    showCurrent();
}

QWidget* TFhydj1::boxOf(const QString& field) const { return boxes_.value(field); }

// A closed dataset or no current row falls back to startNew. This also covers deleting the last
// level.
void TFhydj1::showCurrent() {
    if (!ds_->isOpen() || ds_->recNo() < 0) {
        startNew();
        return;
    }
    editing_ = ds_->integer(QStringLiteral("id"));
    boxes_.value(QStringLiteral("mc"))->setText(ds_->text(QStringLiteral("mc")));
    boxes_.value(QStringLiteral("zk"))->setText(ds_->dec(QStringLiteral("zk")).toString());
    boxes_.value(QStringLiteral("bz"))->setText(ds_->text(QStringLiteral("bz")));
    memberPrice_->setChecked(ds_->integer(QStringLiteral("yhyj")) != 0);
}

// A new level defaults to rate 1 and to member prices on. Clearing editing_ makes the next save
// insert.
void TFhydj1::startNew() {
    editing_.reset();
    boxes_.value(QStringLiteral("mc"))->clear();
    boxes_.value(QStringLiteral("zk"))->setText(QStringLiteral("1"));
    boxes_.value(QStringLiteral("bz"))->clear();
    memberPrice_->setChecked(true);
    boxes_.value(QStringLiteral("mc"))->setFocus();
}

// Stops when the rate box yields no value. editing_ decides the operation: nullopt makes a new
// level, and after the first save editing_ holds the new id so later saves update that level.
void TFhydj1::save() {
    const std::optional<Decimal> rate = static_cast<NumberEdit*>(boxes_.value(QStringLiteral("zk")))->take(QStringLiteral("折扣率"));
    if (!rate) return;
    const Members::Level l{0, boxes_.value(QStringLiteral("mc"))->text(), *rate, memberPrice_->isChecked(),
                           boxes_.value(QStringLiteral("bz"))->text()};
    try {
        const Words::Saved saved = Members::saveLevel(l, editing_);
        if (showRefusal(saved, this, [this](const QString& f) { return boxOf(f); })) return;
        const qint64 id = std::get<qint64>(saved);
        if (editing_) ds_->refreshRow(id);
        else ds_->adoptRow(id);
        editing_ = id;
        Msg::info(QStringLiteral("保存成功！"), this);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

// Needs a shown saved level and a yes to the question. A text returned by removeLevel is shown as
// a warning, and the level stays.
void TFhydj1::remove() {
    if (!editing_ || ds_->isEmpty()) {
        Msg::warn(QStringLiteral("没有等级可删除！"), this);
        return;
    }
    if (!Msg::ask(QStringLiteral("确定要删除此会员等级么？"), this)) return;
    const qint64 id = *editing_;
    try {
        if (const std::optional<QString> refused = Members::removeLevel(id)) {
            Msg::warn(*refused, this);
            return;
        }
        // After the row is forgotten, the boxes show the new current level, or defaults when none
        // is left.
        ds_->forgetRow(id);
        showCurrent();
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

// Both values must be read before either is saved. A refusal equal to Members::PerYuanRange
// focuses the per-yuan box; any other refusal focuses the worth box.
void TFhydj1::saveRule() {
    auto* perYuan = static_cast<NumberEdit*>(boxes_.value(QStringLiteral("jfbl")));
    auto* worth = static_cast<NumberEdit*>(boxes_.value(QStringLiteral("jfdx")));
    const std::optional<Decimal> p = perYuan->take(QStringLiteral("积分比例"));
    if (!p) return;
    const std::optional<Decimal> w = worth->take(QStringLiteral("积分抵现金额"));
    if (!w) return;
    try {
        if (const std::optional<QString> refused = Members::setPointsRule({*p, *w})) {
            Msg::info(*refused, this);
            (*refused == Members::PerYuanRange ? perYuan : worth)->setFocus();
            return;
        }
        Msg::info(QStringLiteral("积分规则保存成功！"), this);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

// ================================================================== top-up

TFhycz1::TFhycz1(const Members::Member& member, QWidget* parent) : QDialog(parent), member_(member) {
    setObjectName(QStringLiteral("TFhycz1"));
    setWindowTitle(QStringLiteral("会员充值"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    v->addLayout(form);
    // Shown as card, a space, then name, taken from the snapshot passed in.
    QLineEdit* who = readOnlyBox(this, QStringLiteral("hy"), member.card + u' ' + member.name);
    form->addRow(buddyLabel(QStringLiteral("会员"), who, this), who);
    QLineEdit* balance = readOnlyBox(this, QStringLiteral("czye"), member.stored.format00());
    form->addRow(buddyLabel(QStringLiteral("储值余额"), balance, this), balance);
    amount_ = new NumberEdit(this, false, NumberEdit::Decimal);
    amount_->setObjectName(QStringLiteral("czje"));
    // Rounds the amount on leaving the box and caps it at Limits::Price; the bonus box below does
    // the same.
    amount_->setRoundOnLeave(true);
    amount_->setMaximum(Limits::Price);
    form->addRow(buddyLabel(QStringLiteral("充值金额"), amount_, this), amount_);
    bonus_ = new NumberEdit(this, false, NumberEdit::Decimal);
    bonus_->setObjectName(QStringLiteral("zsje"));
    bonus_->setRoundOnLeave(true);
    bonus_->setMaximum(Limits::Price);
    bonus_->setToolTip(QStringLiteral("随本次充值赠送的储值，不收款"));
    form->addRow(buddyLabel(QStringLiteral("赠送金额"), bonus_, this), bonus_);
    method_ = new MethodBox(this);
    form->addRow(buddyLabel(QStringLiteral("收款方式"), method_, this), method_);
    remark_ = new QLineEdit(this);
    remark_->setObjectName(QStringLiteral("bz"));
    form->addRow(buddyLabel(QStringLiteral("备注"), remark_, this), remark_);
    QPushButton* close;
    v->addLayout(buttonRow(this, {{&ok_, "cz", "充值"}, {&close, "gb", "关闭"}}));
    connect(ok_, &QPushButton::clicked, this, [this] { topUp(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, close, ok_, remark_);
    amount_->setFocus();
}

bool TFhycz1::topUp() {
    // Both boxes must yield a value before anything is written. When the amount fails, its message
    // and focus take precedence over the bonus.
    const std::optional<Decimal> amount = amount_->typed();
    const std::optional<Decimal> bonus = bonus_->typed();
    if (!amount || !bonus) {
        Msg::info(!amount ? Loyalty::AmountBad : Loyalty::BonusBad, this);
        (!amount ? amount_ : bonus_)->setFocus();
        return false;
    }
    std::variant<QString, Loyalty::Voucher> done;
    try {
        done = Loyalty::topUp({member_.id, amount, bonus, method_->currentText(), {}, remark_->text().trimmed()});
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        return false;
    }
    // A BonusBad refusal focuses the bonus box; any other refusal focuses the amount box.
    if (const QString* refused = std::get_if<QString>(&done)) {
        Msg::info(*refused, this);
        (*refused == Loyalty::BonusBad ? bonus_ : amount_)->setFocus();
        return false;
    }
    // The voucher carries the new balance. It is shown, then printed to the receipt printer at the
    // till's roll width, before the dialog closes.
    voucher_ = std::get<Loyalty::Voucher>(done);
    Msg::info(QStringLiteral("充值成功！储值余额 %1 元").arg(voucher_->balance.format00()), this);
    const PcSettings::Till t = PcSettings::till();
    TFdyPreview1::open(Print::voucherDocument(*voucher_, shopName(), t.rollWidth), this, t.receiptPrinter);
    accept();
    return true;
}

// ================================================================== adjustment

TFhytz1::TFhytz1(Loyalty::Ledger ledger, const Members::Member& member, QWidget* parent)
    : QDialog(parent), ledger_(ledger), member_(member),
      balance_(ledger == Loyalty::Ledger::Points ? member.points : member.stored) {
    // The ledger decides the title, the balance shown and the kind of number: whole numbers for
    // points, decimals for stored value.
    const bool points = ledger == Loyalty::Ledger::Points;
    setObjectName(QStringLiteral("TFhytz1"));
    setWindowTitle(points ? QStringLiteral("积分调整") : QStringLiteral("储值调整"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    v->addLayout(form);
    QLineEdit* who = readOnlyBox(this, QStringLiteral("hy"), member.card + u' ' + member.name);
    form->addRow(buddyLabel(QStringLiteral("会员"), who, this), who);
    QLineEdit* now = readOnlyBox(this, QStringLiteral("ye"), points ? balance_.toString() : balance_.format00());
    form->addRow(buddyLabel(points ? QStringLiteral("积分余额") : QStringLiteral("储值余额"), now, this), now);
    change_ = new NumberEdit(this, true, points ? NumberEdit::Integer : NumberEdit::Decimal);
    change_->setObjectName(QStringLiteral("tzs"));
    change_->setToolTip(QStringLiteral("增加为正数，减少为负数"));
    form->addRow(buddyLabel(QStringLiteral("调整数"), change_, this), change_);
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("tzh"));
    form->addRow(QStringLiteral("调整后"), result_);
    reason_ = new QLineEdit(this);
    reason_->setObjectName(QStringLiteral("yy"));
    form->addRow(buddyLabel(QStringLiteral("调整原因"), reason_, this), reason_);
    QPushButton* close;
    v->addLayout(buttonRow(this, {{&ok_, "bc", "保存"}, {&close, "gb", "关闭"}}));
    // The result line follows each keystroke in the change box.
    connect(change_, &QLineEdit::textChanged, this, &TFhytz1::showResult);
    connect(ok_, &QPushButton::clicked, this, [this] { save(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, close, ok_, reason_);
    showResult();
}

// An empty or unreadable change adds zero, so the line shows the current balance. For example, 120
// points with a change of -20 shows 100. An overflowing sum blanks the line.
void TFhytz1::showResult() {
    try {
        const Decimal after = balance_ + change_->typed().value_or(Decimal());
        result_->setText(ledger_ == Loyalty::Ledger::Points ? after.toString() : after.format00());
    } catch (const DecimalOverflow&) {
        result_->clear();
    }
}

// A change box that yields no value stops with the ChangeZero message. A ReasonEmpty refusal
// focuses the reason box; any other refusal focuses the change box.
bool TFhytz1::save() {
    const std::optional<Decimal> change = change_->typed();
    if (!change) {
        Msg::info(Loyalty::ChangeZero, this);
        change_->setFocus();
        return false;
    }
    std::variant<QString, Decimal> done;
    try {
        done = Loyalty::adjust(ledger_, member_.id, *change, reason_->text());
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        return false;
    }
    if (const QString* refused = std::get_if<QString>(&done)) {
        Msg::info(*refused, this);
        (*refused == Loyalty::ReasonEmpty ? static_cast<QWidget*>(reason_) : change_)->setFocus();
        return false;
    }
    Msg::info(QStringLiteral("调整成功！"), this);
    accept();
    return true;
}

// ================================================================== statement

TFhydz1::TFhydz1(QWidget* parent)
    : ReportWindow(QStringLiteral("TFhydz1"), QStringLiteral("会员对账单"),
                   {ColumnSpec::centred("rq", "日期", 90), ColumnSpec::centred("sj", "时间", 70),
                    ColumnSpec::centred("dh", "单号", 120), ColumnSpec::text("lx", "类型", 70),
                    ColumnSpec::number("ss", "实收", 80), ColumnSpec::number("zs", "赠送", 70),
                    ColumnSpec::number("bd", "增减", 80), ColumnSpec::number("ye", "余额", 90),
                    ColumnSpec::centred("fs", "方式", 60), ColumnSpec::text("czy", "操作员", 80),
                    ColumnSpec::text("bz", "备注", 160)},
                   {160, 140, 140, 140, 50}, parent) {
    member_ = new QLineEdit(this);
    member_->setObjectName(QStringLiteral("hy"));
    member_->setPlaceholderText(QStringLiteral("卡号或手机号"));
    member_->setMinimumWidth(150);
    ledger_ = new QComboBox(this);
    ledger_->setObjectName(QStringLiteral("zm"));
    ledger_->addItems({QStringLiteral("储值"), QStringLiteral("积分")});
    from_ = dateBox(this, QStringLiteral("rq1"));
    to_ = dateBox(this, QStringLiteral("rq2"));
    showLastMonth(from_, to_);
    keepDatesOrdered(from_, to_);
    for (const auto& [caption, box] : QList<std::pair<QString, QWidget*>>{{QStringLiteral("会员"), member_},
                                                                          {QStringLiteral("账目"), ledger_},
                                                                          {QStringLiteral("日期从"), from_},
                                                                          {QStringLiteral("至"), to_}}) {
        filterRow()->addWidget(buddyLabel(caption, box, this));
        filterRow()->addWidget(box);
        filterRow()->addSpacing(8);
    }
    filterRow()->addStretch();
    Keys::enterPresses(member_, button(QStringLiteral("tongji")));
    connect(ledger_, &QComboBox::currentIndexChanged, this, &TFhydz1::ledgerChanged);
    // Rows with a negative change show in red. The bounds check guards against rows that no longer
    // match statement_, which ledgerChanged and run replace.
    textGrid()->rowsModel()->rowForeground = [this](int row) {
        return row >= 0 && row < statement_.lines.size() && statement_.lines[row].change.isNegative() ? QColor(Qt::red) : QColor();
    };
    resize(1000, 540);
    // Sets the column titles and visibility for the first ledger, stored value.
    ledgerChanged();
}

// Index 1 is points. Its statement has no bonus or payment method, so those columns are hidden and
// the paid column is retitled. The rows, statement_ and every panel are cleared, so no figures
// from the other ledger stay shown.
void TFhydz1::ledgerChanged() {
    const bool points = ledger_->currentIndex() == 1;
    TextRowsModel* m = textGrid()->rowsModel();
    m->setColumnTitle(QStringLiteral("ss"), points ? QStringLiteral("金额") : QStringLiteral("实收"));
    textGrid()->setFieldVisible(QStringLiteral("zs"), !points);
    textGrid()->setFieldVisible(QStringLiteral("fs"), !points);
    m->clear();
    statement_ = {};
    for (int p = 0; p < panels()->count(); ++p) panels()->setText(p, QString());
}

// The card goes into the member box. The range runs from the join date when it parses as an ISO
// date, else from a year ago, up to today.
void TFhydz1::showMember(const Members::Member& m) {
    member_->setText(m.card);
    from_->setDate(QDate::fromString(m.joined, Qt::ISODate).isValid() ? QDate::fromString(m.joined, Qt::ISODate)
                                                                       : Clock::today().addYears(-1));
    to_->setDate(Clock::today());
    compute();
}

// Looks up the member by the typed text. An unknown member stops with a message and focus on the
// box.
bool TFhydz1::run() {
    const std::optional<Members::Member> m = Members::find(member_->text());
    if (!m) {
        Msg::info(Members::Unknown, this);
        member_->setFocus();
        return false;
    }
    const bool points = ledger_->currentIndex() == 1;
    statement_ = Loyalty::statementOf(points ? Loyalty::Ledger::Points : Loyalty::Ledger::Stored, m->id,
                                      {from_->date(), to_->date()});
    // Points print as plain numbers, stored value with two decimals.
    const auto shown = [points](Decimal d) { return points ? d.toString() : d.format00(); };
    QList<QHash<QString, QString>> rows;
    for (const Loyalty::Line& l : statement_.lines)
        rows.append({{"rq", l.date},
                     {"sj", l.time},
                     {"dh", l.number},
                     {"lx", l.kind},
                     {"ss", l.paid.isZero() ? QString() : l.paid.format00()},
                     {"zs", l.bonus.isZero() ? QString() : l.bonus.format00()},
                     {"bd", shown(l.change)},
                     {"ye", shown(l.balance)},
                     {"fs", l.method},
                     {"czy", l.operatorName},
                     {"bz", l.remark}});
    textGrid()->setRows(rows);
    // The five panels, 0 to 4, match the five widths given to the report window.
    panels()->setText(0, m->card + u' ' + m->name);
    panels()->setText(1, QStringLiteral("期初：") + shown(statement_.opening));
    panels()->setText(2, QStringLiteral("增加：") + shown(statement_.in));
    // The out total is negated for display, so a positive total shows with a minus sign.
    panels()->setText(3, QStringLiteral("减少：") + shown(-statement_.out));
    panels()->setText(4, QStringLiteral("期末：") + shown(statement_.closing));
    return true;
}

// The title takes the member and dates from the last computed statement, not from the boxes as
// they stand now.
void TFhydz1::printReport() {
    const Members::Member& m = statement_.member;
    const QString title = printHeader() + QStringLiteral("会员%1对账单（%2 %3，%4至%5）")
                                              .arg(ledger_->currentText(), m.card, m.name,
                                                   statement_.days.from.toString(Qt::ISODate),
                                                   statement_.days.to.toString(Qt::ISODate));
    previewGrid(textGrid(), QStringLiteral("hydz"), title, {}, this);
}
