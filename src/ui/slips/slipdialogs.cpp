/*
 * Builds the two dialogs a slip window opens, both bound to the window's kind screen. SlipChooser
 * runs the hung-slips query into a dataset of its own. It hands the chosen row to the window's
 * loadHung and closes only when that succeeds. LineEditDialog works on the window's own line
 * dataset. reload copies the current row into the boxes, and save checks the typed quantity and
 * price through editedLine and the window's total range. It then writes the line, refreshes that
 * row and steps to the next one. However the dialog closes, the window's totals are recomputed.
 */
#include "ui/slips/slipdialogs.h"
#include "ui/slips/slipdatasets.h"
#include "domain/slips/slipdomain.h"
#include "ui/slips/slipwindow.h"
#include "data/dataset.h"
#include "data/db.h"
#include "data/sql.h"
#include "ui/datagrid.h"
#include "ui/daterange.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/widgets.h"
#include "ui/msg.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using namespace Slips;


// ---------------------------------------------------------------- chooser

SlipChooser::SlipChooser(SlipWindow* window, QWidget* parent)
    : QDialog(parent), window_(window), kind_(window->kind()), ds_(new Dataset(kind_.headerDataset, {}, this)) {
    setObjectName(kind_.chooserClass);
    setWindowTitle(kind_.chooserCaption);
    auto* v = new QVBoxLayout(this);
    auto* panel = new QHBoxLayout;
    // The mode label holds the kind's picker mode only for sales kinds and is never shown;
    // screenByPickerMode maps such a mode back to its kind.
    xzbj_ = new QLabel(kind_.sales() ? kind_.pickerMode : QString(), this);
    xzbj_->setObjectName(QStringLiteral("xzbj"));
    xzbj_->hide();
    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("Edit2"));
    auto* label = new QLabel(kind_.chooserFilterLabel, this);
    label->setBuddy(filter_);
    byDate_ = new QCheckBox(QStringLiteral("日期"), this);
    byDate_->setObjectName(QStringLiteral("CheckBox1"));
    from_ = ::dateBox(this, QStringLiteral("rq1"));
    to_ = ::dateBox(this, QStringLiteral("rq2"));
    query_ = dialogButton(this, "cha", "查询");
    choose_ = dialogButton(this, "xuan", "选择");
    close_ = dialogButton(this, "guan", "关闭");
    panel->addWidget(label);
    panel->addWidget(filter_, 1);
    panel->addWidget(byDate_);
    panel->addWidget(from_);
    panel->addWidget(new QLabel(QStringLiteral("至"), this));
    panel->addWidget(to_);
    panel->addWidget(query_);
    panel->addWidget(choose_);
    panel->addWidget(close_);
    v->addLayout(panel);

    // The partner column's field and caption come from the kind, so one grid serves suppliers,
    // customers and movement reasons alike.
    grid_ = new DataGrid(ds_,
                         {ColumnSpec::centred("shbj", "审核", 52), ColumnSpec::text("rq", "日期", 90),
                          ColumnSpec::text("dh", "单号", 110),
                          ColumnSpec::text(kind_.partnerField, kind_.partnerCaption, 150),
                          ColumnSpec::number("hjsl", "合计数量", 80), ColumnSpec::number("hjje", "合计金额", 90),
                          ColumnSpec::text("jsr", "经办人", 80)},
                         this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    v->addWidget(grid_, 1);
    resize(760, 420);

    keepDatesOrdered(from_, to_);
    connect(query_, &QPushButton::clicked, this, &SlipChooser::query);
    connect(choose_, &QPushButton::clicked, this, &SlipChooser::choose);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid_, &DataGrid::rowActivated, this, &SlipChooser::choose);
    Keys::install(this, close_);
    // Enter in the filter box presses the query button, so typing a partner and pressing Enter
    // lists the matching slips.
    Keys::enterPresses(filter_, query_);

    // The range is preset but the date check box starts off; each query passes the check box
    // together with both dates to datesOf.
    showLastMonth(from_, to_);
    byDate_->setChecked(false);
}

// Retail and wholesale share TFxzxs1, matching the chooserClass both kinds carry. The filter is
// set and the query run before the dialog opens, so the list is already filled when it appears.
void SlipChooser::run(SlipWindow* window, const QString& filter) {
    std::unique_ptr<SlipChooser> c;
    switch (window->kind().kind) {
    case Kind::Purchase: c = std::make_unique<TFxzcg1>(window, window); break;
    case Kind::Retail:
    case Kind::Wholesale: c = std::make_unique<TFxzxs1>(window, window); break;
    case Kind::Movement: c = std::make_unique<TFxzrk1>(window, window); break;
    }
    c->filterBox()->setText(filter);
    c->query();
    Dialogs::exec(*c);
}

void SlipChooser::query() {
    Dataset* ds = ds_;
    // The dataset opens with its controls off, and any failure goes through Msg::attempt; the grid
    // takes focus whether or not the open succeeded.
    Msg::attempt(this, [&] {
        Dataset::ControlsOff off(ds);
        ds->open(hungSlipsQuery(kind_, filter_->text(), datesOf(byDate_, from_, to_)));
    });
    grid_->setFocus();
}

void SlipChooser::choose() {
    Dataset* ds = ds_;
    // A chooser whose query failed or found nothing only warns and stays open.
    if (!ds->isOpen() || ds->isEmpty()) {
        Msg::warn(QStringLiteral("没有单据可选择！"), this);
        return;
    }
    // Another PC has the slip up: the chooser stays for another choice.
    if (window_->loadHung(*ds)) accept();
}

// ---------------------------------------------------------------- line edit

LineEditDialog::LineEditDialog(SlipWindow* window, QWidget* parent)
    : QDialog(parent), window_(window), kind_(window->kind()) {
    // On a movement slip the price is read-only, and Enter from the text boxes goes straight to
    // the quantity.
    const bool movement = kind_.kind == Kind::Movement;
    setObjectName(kind_.lineEditClass);
    setWindowTitle(kind_.lineEditCaption);
    auto* v = new QVBoxLayout(this);
    st1_ = new QLabel(kind_.lineEditMode, this);
    st1_->setObjectName(QStringLiteral("ST1"));
    st1_->hide();

    auto* g = new QGridLayout;
    struct F { const char* name; const char* caption; bool number; };
    // Captions are padded with full-width spaces so that the two-character ones line up with 商品名称.
    const F fields[] = {{"txm", "　　编码", false}, {"ppgg", "商品名称", false}, {"dw", "　　单位", false},
                        {"sl", "　　数量", true},   {"jg", "　　单价", true},     {"je", "　　金额", true}};
    int row = 0;
    for (const F& f : fields) {
        const QString name = QLatin1String(f.name);
        QLineEdit* e = f.number ? new NumberEdit(this, name == QLatin1String("sl")) : new QLineEdit(this);
        e->setObjectName(name);
        if (auto* n = qobject_cast<NumberEdit*>(e)) {
            n->setRoundOnLeave(true);
            if (name == QLatin1String("sl")) n->setMaximum(Limits::Quantity);
            if (name == QLatin1String("jg")) n->setMaximum(Limits::Price);
        }
        // Only quantity, and price except on a movement slip, can be typed in; code, name, unit
        // and amount only show the line.
        const bool editable = name == QLatin1String("sl") || (name == QLatin1String("jg") && !movement);
        e->setReadOnly(!editable);
        auto* l = new QLabel(QString::fromUtf8(f.caption), this);
        l->setBuddy(e);
        g->addWidget(l, row, 0);
        g->addWidget(e, row, 1);
        ++row;
    }
    auto* note = new QLabel(movement ? QStringLiteral("数量＜0：出库") : QStringLiteral("数量＜0：退货"), this);
    g->addWidget(note, row, 1);
    v->addLayout(g);

    auto* nav = new QHBoxLayout;
    struct N { const char* name; const char* hint; Qt::ArrowType arrow; };
    const N navs[] = {{"first", "首条", Qt::UpArrow}, {"prior", "上一条", Qt::LeftArrow},
                      {"next", "下一条", Qt::RightArrow}, {"last", "末条", Qt::DownArrow}};
    // The arrows move the cursor of the window's own line dataset, so the window's current line
    // follows the dialog; each move reloads the boxes.
    Dataset* lines = window_->lineDataset();
    for (const N& n : navs) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(n.name));
        b->setArrowType(n.arrow);
        b->setToolTip(QString::fromUtf8(n.hint));
        b->setAccessibleName(QString::fromUtf8(n.hint));
        nav->addWidget(b);
        const QString which = QLatin1String(n.name);
        connect(b, &QToolButton::clicked, this, [this, lines, which] {
            if (which == QLatin1String("first")) lines->first();
            else if (which == QLatin1String("prior")) lines->prior();
            else if (which == QLatin1String("next")) lines->next();
            else lines->last();
            reload();
        });
    }
    nav->addStretch(1);
    save_ = dialogButton(this, "bc", "保存");
    close_ = dialogButton(this, "gb", "关闭");
    // The button is never shown; clicking it reloads the boxes from the current line.
    auto* reloadButton = dialogButton(this, "new", "new");
    reloadButton->hide();
    nav->addWidget(save_);
    nav->addWidget(close_);
    v->addLayout(nav);

    connect(save_, &QPushButton::clicked, this, &LineEditDialog::save);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(reloadButton, &QPushButton::clicked, this, &LineEditDialog::reload);
    // Any change to quantity or price redraws the amount at once, before anything is saved.
    connect(box("sl"), &QLineEdit::textChanged, this, &LineEditDialog::recompute);
    connect(box("jg"), &QLineEdit::textChanged, this, &LineEditDialog::recompute);
    Keys::install(this, close_);
    Keys::enterPresses(box("sl"), save_);
    Keys::enterPresses(box("je"), save_);
    // Enter on a read-only box jumps to the first box that can be typed in: price, or quantity on
    // a movement slip, where price is read-only as well and passes Enter on to quantity.
    for (const char* f : {"txm", "ppgg", "dw"}) Keys::enterMovesTo(box(QLatin1String(f)), movement ? box("sl") : box("jg"));
    if (movement) Keys::enterMovesTo(box("jg"), box("sl"));
    // The boxes start filled from the window's current line; on a closed or empty dataset reload
    // leaves them empty.
    reload();
}

void LineEditDialog::run(SlipWindow* window) {
    std::unique_ptr<LineEditDialog> d;
    if (window->kind().kind == Kind::Movement) d = std::make_unique<TFxgmx2>(window, window);
    else d = std::make_unique<TFxgmx1>(window, window);
    Dialogs::exec(*d);
}

QLineEdit* LineEditDialog::box(const QString& name) const { return findChild<QLineEdit*>(name); }
QToolButton* LineEditDialog::navButton(const QString& name) const { return findChild<QToolButton*>(name); }

void LineEditDialog::reload() {
    Dataset* lines = window_->lineDataset();
    if (!lines->isOpen() || lines->isEmpty()) return;
    for (const char* f : {"txm", "ppgg", "dw", "jg", "sl"}) box(QLatin1String(f))->setText(lines->text(QLatin1String(f)));
    box("je")->setText(lines->dec(QStringLiteral("je")).format00());
}

NumberEdit* LineEditDialog::number(const QString& name) const { return static_cast<NumberEdit*>(box(name)); }

void LineEditDialog::recompute() {
    // Only what can be saved shows an amount.
    const NumberRead sl = number(QStringLiteral("sl"))->read(QString());
    const NumberRead jg = number(QStringLiteral("jg"))->read(QString());
    // If either box does not read as a number, the amount shows 0.00 rather than a partial figure.
    box("je")->setText(sl && jg ? lineAmount(*sl.value, *jg.value).format00() : QStringLiteral("0.00"));
}

void LineEditDialog::save() {
    Dataset* lines = window_->lineDataset();
    if (!lines->isOpen() || lines->isEmpty()) return;
    // The typed text is normalised in place first, so the boxes show the same form that is then
    // read.
    for (const char* f : {"jg", "sl", "je"}) box(QLatin1String(f))->setText(normaliseTypedNumber(box(QLatin1String(f))->text()));
    // The current row's id picks the working line that is checked, written and refreshed.
    const qint64 id = lines->integer(QStringLiteral("id"));
    try {
        const auto edited = editedLine(kind_, id, typedNumber(number(QStringLiteral("sl")), QStringLiteral("数量")),
                                       typedNumber(number(QStringLiteral("jg")), QStringLiteral("单价")));
        // A refused line writes nothing; its text is shown and focus goes to the box it names,
        // price or quantity.
        if (const auto* refusal = std::get_if<LineRefusal>(&edited)) {
            Msg::info(refusal->text, this);
            box(refusal->box == LineBox::Price ? QStringLiteral("jg") : QStringLiteral("sl"))->setFocus();
            return;
        }
        const Line& line = std::get<Line>(edited);
        // The amount follows quantity and price, whatever the box shows.
        if (!window_->totalStaysInRange(lines->dec(QStringLiteral("je")), line.amount)) {
            // When the new amount would push the slip's total out of range, nothing is written and
            // the cashier is left on the quantity.
            box("sl")->setFocus();
            return;
        }
        // Only the edited row is refreshed, not the whole dataset.
        editWorkingLine(kind_, id, line);
        lines->refreshRow(id);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        return;
    }
    // After a successful save the dialog steps to the next line and reloads, so lines can be
    // edited one after another.
    Msg::info(kind_.lineEditDone, this);
    lines->next();
    reload();
}

void LineEditDialog::done(int r) {
    // However it closes, the slip's totals follow the lines.
    window_->recomputeTotals();
    QDialog::done(r);
}
