/*
 * Runs the assembly (组装) and split (拆分) dialog; one class serves both kinds through the texts from
 * assemblyScreen. Step one chooses the whole and its quantity, and step two chooses parts with
 * their coefficient. Parts are added to a bill held in the shared dataset dm()->AQ1, which the
 * grid shows and reloadBill reopens for the current whole. Typed codes are looked up in the
 * catalogue, and the hidden spid boxes carry the goods ids that the bill methods pass to Assembly.
 * AQ1 is closed when the dialog finishes or is destroyed.
 */
#include "ui/records/assemblywindows.h"
#include "domain/records/stock.h"
#include "ui/records/stockwindows.h"

#include "data/db.h"
#include "data/dm.h"
#include "domain/master/catalogue.h"
#include "ui/master/pickers.h"
#include "ui/datagrid.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/windows.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QList<ColumnSpec> billColumns(const AssemblyScreen& t) {
    ColumnSpec stock = ColumnSpec::number("kc", "当前库存", 80);
    // The joined stock column is a ten-thousandth count under its own name.
    stock.format = [](const Dataset& ds, int row) {
        const QVariant v = ds.valueAt(row, ds.fieldIndex(QStringLiteral("kc")));
        return v.isNull() ? QString() : Decimal::fromRaw(v.toLongLong()).toString();
    };
    return {ColumnSpec::text("txm", "编码", 115), ColumnSpec::text("ppgg", "商品名称", 230),
            ColumnSpec::centred("dw", "单位", 50), stock, ColumnSpec::number("xs", t.coefficientLabel, 80),
            ColumnSpec::number("sl", t.quantityColumn, 100)};
}

QLabel* hint(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Hints are drawn in dark blue.
    l->setStyleSheet(QStringLiteral("color:#000080"));
    return l;
}

} // namespace

const AssemblyScreen& assemblyScreen(Assembly::Kind kind) {
    // make copies the kind's Assembly::Texts into the base of the screen, keeping the dialog's own
    // strings given after it.
    static const auto make = [](Assembly::Kind k, AssemblyScreen s) {
        static_cast<Assembly::Texts&>(s) = Assembly::texts(k);
        return s;
    };
    // The leading {} is the Texts base that make fills. Each screen is built once, on first call,
    // so the returned reference stays valid.
    static const AssemblyScreen assemble = make(
        Assembly::Kind::Assemble,
        {{}, "TFzu1", "商品组装/打包", "步骤一：选择组装而成的整件", "组装数量：打算组装多少个该整件",
         "如：打算组装10个该整件，则组装数量为10", "步骤二：选择组装所需的零件", "组装系数：组装成一整件需多少个该零件",
         "如：组装成一整件需2个该零件，则组装系数为2", "组装所需数量", "确定组装", "zu1", "zu2"});
    static const AssemblyScreen split = make(
        Assembly::Kind::Split,
        {{}, "TFchai1", "商品拆分/拆包", "步骤一：选择拆分所需的整件", "拆分数量：打算拆分多少个该整件",
         "如：打算拆分10个该整件，则拆分数量为10", "步骤二：选择拆分而成的零件", "拆分系数：一整件可拆分成多少个该零件",
         "如：一整件可拆分成2个该零件，则拆分系数为2", "拆分而成数量", "确定拆分", "chai1", "chai2"});
    // Any kind other than Assemble gets the split screen.
    return kind == Assembly::Kind::Assemble ? assemble : split;
}

AssemblyWindow::AssemblyWindow(Assembly::Kind kind, QWidget* parent) : QDialog(parent), kind_(kind) {
    const AssemblyScreen& t = assemblyScreen(kind);
    setObjectName(t.className);
    setWindowTitle(t.caption);
    auto* v = new QVBoxLayout(this);

    // One step: code with its picker button, name, unit, stock, the number box, hidden id.
    auto step = [this](int n, const QString& title, const QString& noun, const QString& pickHint,
                       const QString& numberLabel, NumberEdit* number, const QString& hint1, const QString& hint2) {
        auto* g = new QGroupBox(title, this);
        g->setObjectName(QStringLiteral("GroupBox%1").arg(n));
        auto* grid = new QGridLayout(g);
        auto edit = [this](const QString& name, bool readOnly) {
            auto* e = new QLineEdit(this);
            e->setObjectName(name);
            e->setReadOnly(readOnly);
            return e;
        };
        auto label = [this](const QString& text, QWidget* buddy) {
            auto* l = new QLabel(text + QStringLiteral("："), this);
            l->setBuddy(buddy);
            return l;
        };
        const QString s = QString::number(n);
        // Boxes are indexed by step number: 1 is the whole and 2 is the part.
        txm_[n] = edit(QStringLiteral("txm") + s, false);
        ppgg_[n] = edit(QStringLiteral("ppgg") + s, true);
        dw_[n] = edit(QStringLiteral("dw") + s, true);
        kcsl_[n] = edit(QStringLiteral("kcsl") + s, true);
        kcsl_[n]->setText(QStringLiteral("0"));
        spid_[n] = edit(QStringLiteral("spid") + s, true);
        // spid starts at 0, meaning no goods; wholeId and partId parse it, and text that is not a
        // number also reads as 0.
        spid_[n]->setText(QStringLiteral("0"));
        spid_[n]->hide();
        auto* pick = new QToolButton(this);
        pick->setObjectName(QStringLiteral("xz") + s);
        pick->setText(QStringLiteral("…"));
        pick->setToolTip(pickHint);
        pick->setAccessibleName(pickHint);
        // The picker takes no focus, so Tab moves between the boxes; Enter reaches the picker
        // through updateEnter.
        pick->setFocusPolicy(Qt::NoFocus);
        number->setObjectName(n == 1 ? QStringLiteral("sl") : QStringLiteral("xs"));
        number->setRoundOnLeave(true);
        auto* codeRow = new QHBoxLayout;
        codeRow->addWidget(txm_[n], 1);
        codeRow->addWidget(pick);
        grid->addWidget(label(noun + QStringLiteral("编码"), txm_[n]), 0, 0);
        grid->addLayout(codeRow, 0, 1);
        grid->addWidget(label(noun + QStringLiteral("名称"), ppgg_[n]), 0, 2);
        grid->addWidget(ppgg_[n], 0, 3);
        grid->addWidget(label(noun + QStringLiteral("单位"), dw_[n]), 1, 0);
        grid->addWidget(dw_[n], 1, 1);
        grid->addWidget(label(noun + QStringLiteral("库存"), kcsl_[n]), 1, 2);
        grid->addWidget(kcsl_[n], 1, 3);
        grid->addWidget(label(numberLabel, number), 2, 0);
        grid->addWidget(number, 2, 1);
        grid->addWidget(hint(hint1, this), 2, 2, 1, 2);
        grid->addWidget(hint(hint2, this), 3, 2, 1, 2);
        grid->addWidget(spid_[n], 3, 0);
        // Returns the group and its picker button so the caller can place the group and connect
        // the button.
        return std::make_pair(g, pick);
    };

    quantity_ = new NumberEdit(this);
    quantity_->setMaximum(Limits::Quantity);
    // The quantity starts at one whole; the coefficient starts empty.
    quantity_->setText(QStringLiteral("1"));
    coefficient_ = new NumberEdit(this);
    coefficient_->setMaximum(Limits::Quantity);
    auto [one, pw] = step(1, t.stepOne, QStringLiteral("整件"), QStringLiteral("选择整件"), t.quantityLabel, quantity_,
                          t.quantityHint1, t.quantityHint2);
    auto [two, pp] = step(2, t.stepTwo, QStringLiteral("零件"), QStringLiteral("选择零件"), t.coefficientLabel,
                          coefficient_, t.coefficientHint1, t.coefficientHint2);
    pickWhole_ = pw;
    pickPart_ = pp;
    v->addWidget(one);

    auto* partButtons = new QHBoxLayout;
    add_ = new QPushButton(QStringLiteral("新增"), this);
    add_->setObjectName(QStringLiteral("tj"));
    add_->setToolTip(QStringLiteral("新增零件"));
    remove_ = new QPushButton(QStringLiteral("删除"), this);
    remove_->setObjectName(QStringLiteral("sc"));
    remove_->setToolTip(QStringLiteral("删除零件"));
    for (QPushButton* b : {add_, remove_}) {
        b->setAutoDefault(false);
        partButtons->addWidget(b);
    }
    partButtons->addStretch();
    // The part buttons and the grid go into step two's grid as rows 4 and 5, below the four rows
    // that step built.
    static_cast<QGridLayout*>(two->layout())->addLayout(partButtons, 4, 0, 1, 4);
    // The grid shows AQ1, the same dataset reloadBill reopens and done closes.
    grid_ = new DataGrid(dm()->AQ1, billColumns(t), this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    static_cast<QGridLayout*>(two->layout())->addWidget(grid_, 5, 0, 1, 4);
    v->addWidget(two, 1);

    // smbj_ is a hidden marker: lookUp does nothing unless its text is sao.
    smbj_ = new QLabel(QStringLiteral("sao"), this);
    smbj_->setObjectName(ScanMarkerBox);
    smbj_->hide();

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    confirm_ = new QPushButton(t.confirmCaption, this);
    confirm_->setObjectName(QStringLiteral("qd"));
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("qx"));
    for (QPushButton* b : {confirm_, cancel_}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    v->addLayout(bottom);
    resize(740, 580);

    // textEdited fires only on user edits, not on setText, so resets do not start a lookup.
    connect(txm_[1], &QLineEdit::textEdited, this, &AssemblyWindow::lookUpWhole);
    connect(txm_[2], &QLineEdit::textEdited, this, &AssemblyWindow::lookUpPart);
    // A name appearing or clearing changes what Enter does in that code box.
    connect(ppgg_[1], &QLineEdit::textChanged, this, [this] { updateEnter(1); });
    connect(ppgg_[2], &QLineEdit::textChanged, this, [this] { updateEnter(2); });
    // textChanged also fires on setText, so every change of the whole's id, from lookup or reset,
    // rescales and reloads the bill.
    connect(spid_[1], &QLineEdit::textChanged, this, &AssemblyWindow::wholeChanged);
    connect(quantity_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // An emptied quantity means one whole.
        if (text.isEmpty()) {
            quantity_->setText(QStringLiteral("1"));
            return;
        }
        wholeChanged();
    });
    connect(pickWhole_, &QToolButton::clicked, this, &AssemblyWindow::pickWhole);
    connect(pickPart_, &QToolButton::clicked, this, &AssemblyWindow::pickPart);
    connect(add_, &QPushButton::clicked, this, &AssemblyWindow::addPart);
    connect(remove_, &QPushButton::clicked, this, &AssemblyWindow::removePart);
    connect(confirm_, &QPushButton::clicked, this, &AssemblyWindow::confirm);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    Keys::install(this, cancel_);
    // Enter moves through the boxes in order: quantity to the part code, and the coefficient
    // presses 新增.
    Keys::enterMovesTo(quantity_, txm_[2]);
    Keys::enterPresses(coefficient_, add_);
    for (int n : {1, 2}) {
        Keys::enterMovesTo(ppgg_[n], n == 1 ? static_cast<QWidget*>(quantity_) : coefficient_);
        Keys::enterMovesTo(dw_[n], n == 1 ? static_cast<QWidget*>(quantity_) : coefficient_);
        updateEnter(n);
    }
    // The first bill opens for whole id 0, before any whole is chosen.
    reloadBill();
    txm_[1]->setFocus();
}

AssemblyWindow::~AssemblyWindow() {
    // AQ1 is touched only while the data module instance still exists.
    if (DM1::instance()) dm()->AQ1->close();
}

void AssemblyWindow::done(int r) {
    // Every accept or reject closes AQ1 before the base class ends the dialog.
    dm()->AQ1->close();
    QDialog::done(r);
}

// Finds a box by its object name, such as txm1 or kcsl2.
QLineEdit* AssemblyWindow::box(const QString& name) const { return findChild<QLineEdit*>(name); }

qint64 AssemblyWindow::wholeId() const { return spid_[1]->text().toLongLong(); }
qint64 AssemblyWindow::partId() const { return spid_[2]->text().toLongLong(); }

void AssemblyWindow::updateEnter(int which) {
    // Enter in a code box: on once goods are found, else the picker.
    const bool found = !ppgg_[which]->text().isEmpty();
    QWidget* next = which == 1 ? static_cast<QWidget*>(quantity_) : coefficient_;
    // Once goods are found, Enter moves on to the number box; otherwise Enter presses the picker.
    // Each call passes nullptr to the binding it turns off.
    Keys::enterMovesTo(txm_[which], found ? next : nullptr);
    Keys::enterPresses(txm_[which], found ? nullptr : (which == 1 ? pickWhole_ : pickPart_));
}

void AssemblyWindow::lookUpWhole(const QString& code) { lookUp(1, code); }
void AssemblyWindow::lookUpPart(const QString& code) { lookUp(2, code); }

void AssemblyWindow::lookUp(int n, const QString& code) {
    if (smbj_->text() != QLatin1String("sao")) return;
    // An unknown code or a failed lookup clears the name and unit and sets the id and stock back
    // to 0.
    QString id = QStringLiteral("0"), name, unit, stock = QStringLiteral("0");
    Msg::attempt(this, [&] {
        if (const auto g = Catalogue::byCode(code)) {
            id = QString::number(g->id);
            name = g->name;
            unit = g->unit;
            stock = g->kcsl.toString();
        }
    });
    ppgg_[n]->setText(name);
    dw_[n]->setText(unit);
    kcsl_[n]->setText(stock);
    // Setting spid_[1] fires wholeChanged, so a new whole reloads the bill.
    spid_[n]->setText(id);
}

void AssemblyWindow::pickWhole() {
    // pickMode_ records which step the pick is for, taken from the kind's wholeMode or partMode.
    pickMode_ = assemblyScreen(kind_).wholeMode;
    TFsp3::pick(this, QStringLiteral("选择整件"), this);
}

void AssemblyWindow::pickPart() {
    pickMode_ = assemblyScreen(kind_).partMode;
    TFsp3::pick(this, QStringLiteral("选择零件"), this);
}

void AssemblyWindow::wholeChanged() {
    // The bill's quantities follow the whole and the quantity on screen.
    const auto q = quantity_->typed();
    try {
        if (wholeId() > 0 && q && !q->isNegative()) Assembly::rescale(kind_, wholeId(), *q);
    } catch (const DecimalOverflow&) {
        // Shown when the quantity is used.
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
    reloadBill();
}

void AssemblyWindow::reloadBill() {
    Dataset* ds = dm()->AQ1;
    Msg::attempt(this, [&] {
        Dataset::ControlsOff off(ds);
        // Opens the bill of the current whole; with id 0 this is the query for no whole.
        ds->open(Assembly::billQuery(kind_, wholeId()));
    });
}

// Moves focus to the box named by the refusal; any other field leaves focus where it is.
void AssemblyWindow::focusOn(Assembly::Refusal::Field field) {
    switch (field) {
    case Assembly::Refusal::Whole: txm_[1]->setFocus(); break;
    case Assembly::Refusal::Quantity: quantity_->setFocus(); break;
    case Assembly::Refusal::Part: txm_[2]->setFocus(); break;
    case Assembly::Refusal::Coefficient: coefficient_->setFocus(); break;
    default: break;
    }
}

// Clears step two for the next part; the coefficient goes back to 0.
void AssemblyWindow::resetPart() {
    txm_[2]->clear();
    ppgg_[2]->clear();
    dw_[2]->clear();
    kcsl_[2]->setText(QStringLiteral("0"));
    spid_[2]->setText(QStringLiteral("0"));
    coefficient_->setText(QStringLiteral("0"));
}

// Setting the id and the quantity both fire wholeChanged, so the bill reloads for no whole.
void AssemblyWindow::resetWhole() {
    txm_[1]->clear();
    ppgg_[1]->clear();
    dw_[1]->clear();
    kcsl_[1]->setText(QStringLiteral("0"));
    spid_[1]->setText(QStringLiteral("0"));
    quantity_->setText(QStringLiteral("1"));
}

void AssemblyWindow::addPart() {
    Assembly::Refusal r;
    // If attempt catches an error, it is shown and the boxes and the bill stay as they were.
    if (!Msg::attempt(this, [&] {
        r = Assembly::addPart(kind_, wholeId(), quantity_->typed(), partId(),
                              coefficient_->typed());
    }))
        return;
    // A refusal is shown as information, and focus goes to the box it names.
    if (!r.ok()) {
        Msg::info(r.text, this);
        focusOn(r.field);
        return;
    }
    // After a part is added, the bill reloads and step two clears so the next part code can be
    // entered.
    reloadBill();
    resetPart();
    txm_[2]->setFocus();
}

void AssemblyWindow::removePart() {
    Dataset* ds = dm()->AQ1;
    // An unopened or empty bill has no current part to delete.
    if (!ds->isOpen() || ds->isEmpty()) {
        Msg::warn(Assembly::NothingToDelete, this);
        return;
    }
    Msg::attempt(this, [&] {
        // Removes the part on the grid's current row, found by its spid2 field.
        Assembly::removePart(kind_, wholeId(), ds->integer(QStringLiteral("spid2")));
    });
    reloadBill();
}

void AssemblyWindow::confirm() {
    Assembly::Refusal r;
    if (!Msg::attempt(this, [&] {
        // Controls bound to AQ1 are switched off while the confirm runs.
        Dataset::ControlsOff off(dm()->AQ1);
        r = Assembly::confirm(kind_, wholeId(), quantity_->typed());
    }))
        return;
    if (!r.ok()) {
        Msg::info(r.text, this);
        focusOn(r.field);
        return;
    }
    // The stock list follows the stock moved (Changes::stockChanged).
    resetWhole();
    txm_[1]->setFocus();
}

// ------------------------------------------------------------------ registration

namespace {
// The dialog is built on the stack with the active window as parent and runs modally; it is
// destroyed on return, which closes AQ1.
template <class W> void runModal() {
    W w(QApplication::activeWindow());
    Dialogs::exec(w);
}
} // namespace

void registerAssemblyWindows() {
    // Each dialog is registered under its class name, so opening that name runs it modally.
    Windows::add(QStringLiteral("TFzu1"), [] { runModal<TFzu1>(); });
    Windows::add(QStringLiteral("TFchai1"), [] { runModal<TFchai1>(); });
}
