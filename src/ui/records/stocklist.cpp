/*
 * Holds the stock detail list and its same-goods unit conversion dialog. TFkcfx1 lists goods with
 * stock from dm()->AQkcfx1, by the category clicked in the side tree and, at head office, by the
 * books picked in the box. It keeps the quantity and value totals in step through the dataset's
 * reset and row signals, and passes goods and stock changes from Changes to follow. Zeroing,
 * splitting, assembling and conversion all first require the own books. TFxgkcfx2 takes the list's
 * current row as its source and the typed or picked goods as its target. It shows base times
 * quantity as the total, and on confirm calls Stock::convert and reopens the list on the target
 * goods.
 */
#include "ui/records/stockwindows.h"
#include "domain/admin/changes.h"
#include "ui/export.h"
#include "ui/panelbar.h"
#include "domain/records/stock.h"

#include "data/db.h"
#include "data/dm.h"
#include "data/session.h"
#include "domain/master/catalogue.h"
#include "ui/master/categorytree.h"
#include "ui/master/goods.h"
#include "ui/datasetrows.h"
#include "ui/dialogs.h"
#include "ui/master/pickers.h"
#include "ui/print/preview.h"
#include "print/report.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/windows.h"
#include "ui/booksbox.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString NotOpen = QStringLiteral("数据表未打开，请先查询！");

// These indexes match the first six entries of stockColumns, in order; the delegates and the
// price-right hiding use them.
enum Column { Txm, Ppgg, Dw, Kcsl, Kcjg, Kcje };

QList<ColumnSpec> stockColumns() {
    return {ColumnSpec::centred("txm", "编码", 110),   ColumnSpec::text("ppgg", "商品名称", 230),
            ColumnSpec::centred("dw", "单位", 43),     ColumnSpec::number("kcsl", "库存数量", 70),
            ColumnSpec::number("kcjg", "库存单价", 70), ColumnSpec::number("kcje", "库存金额", 70),
            ColumnSpec::number("xjpf", "批发单价", 70), ColumnSpec::number("xjls", "零售单价", 70),
            ColumnSpec::text("ms", "商品描述", 200),    ColumnSpec::text("bz", "备注", 150),
            ColumnSpec::text("lb", "类别", 120)};
}

// The stock columns stand out on a pale background.
class TintDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Every cell in a column using this delegate gets the same pale brush, whatever the row.
        option->backgroundBrush = QColor(222, 253, 254);
    }
};

QLabel* legend(QWidget* parent) {
    auto* w = new QLabel(parent);
    w->setObjectName(QStringLiteral("legend"));
    w->setTextFormat(Qt::RichText);
    // The red square matches the red rows that rowForeground paints for a quantity of zero or
    // less.
    w->setText(QStringLiteral("<span style=\"color:#ff0000\">&#9632;</span> 数量＜=0：不正常库存"));
    // The accessible name carries the text without the markup.
    w->setAccessibleName(QStringLiteral("数量＜=0：不正常库存"));
    w->setContentsMargins(8, 0, 4, 0);
    return w;
}

} // namespace

// ================================================================== stock list

TFkcfx1::TFkcfx1(QWidget* parent) : ListWindow(QStringLiteral("TFkcfx1"), QStringLiteral("库存明细表"), parent) {
    tree_ = new CategoryTree(this);
    setSidePanel(tree_);
    DataGrid* g = setGrid(dm()->AQkcfx1, stockColumns());
    auto* tint = new TintDelegate(g);
    // The delegate is parented to the grid and serves only the stock quantity and stock value
    // columns.
    g->setItemDelegateForColumn(Kcsl, tint);
    g->setItemDelegateForColumn(Kcje, tint);
    // Abnormal stock, nothing or less, in red.
    g->gridModel()->rowForeground = [](const Dataset& ds, int row) -> QColor {
        const int f = ds.fieldIndex(QStringLiteral("kcsl"));
        if (f < 0) return {};
        // A quantity of exactly 0 also turns red, as does any negative one, as the legend says.
        return Decimal::fromRaw(ds.valueAt(row, f).toLongLong()) <= Decimal() ? QColor(Qt::red) : QColor();
    };

    // The totals line under the grid instead of the plain status line.
    statusLabel()->hide();
    statusLabel()->setObjectName(QString());
    // Panel 0 holds the caption; setTotals writes the quantity to panel 2 and the value to panel
    // 4.
    panels_ = new PanelBar({63, 495, 71, 71, 71, 50}, this);
    panels_->setText(0, QStringLiteral("总计"));
    panels_->addTrailing(legend(this));
    bodyLayout()->addWidget(panels_);
    resize(1000, 580);

    convertAction_ = new QAction(QStringLiteral("单位换算"), this);
    convertAction_->setObjectName(QStringLiteral("dwhs"));
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click point arrives in viewport coordinates and is mapped to global ones for the popup.
    connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint& p) {
        QMenu m(this);
        m.setObjectName(QStringLiteral("gridmenu"));
        m.addAction(convertAction_);
        Dialogs::popup(m, g->viewport()->mapToGlobal(p));
    });

    // "打印" opens its menu: with or without the stock prices.
    printMenu_ = new QMenu(this);
    printMenu_->setObjectName(QStringLiteral("dymenu"));
    printWith_ = printMenu_->addAction(QStringLiteral("1、带库存价格打印"));
    printWith_->setObjectName(QStringLiteral("dy1"));
    printWithout_ = printMenu_->addAction(QStringLiteral("2、不带库存价格打印"));
    printWithout_->setObjectName(QStringLiteral("dy2"));
    // "打印" carries printMenu_ instead of a handler, so both of its choices go through print with
    // their own flag.
    setCommands({{"chai", "拆零", QStyle::SP_ArrowDown, [this] { split(); }},
                 {"zu", "组装", QStyle::SP_ArrowUp, [this] { assemble(); }},
                 {"gl", "归零", QStyle::SP_DialogResetButton, [this] { zero(); }},
                 {"hs", "换算", QStyle::SP_BrowserReload, [this] { convert(); }},
                 {"cha", "查询", QStyle::SP_FileDialogContentsView, [this] { query(); }},
                 {"dayin", "打印", QStyle::SP_ComputerIcon, {}, {}, {}, 0, false, printMenu_},
                 {"daochu", "导出", QStyle::SP_DialogSaveButton, [this] { exportList(); }}});

    // Head office lists the stock of the whole chain, its own or one shop's.
    books_ = BooksBox::make(this);
    // BooksBox::make can give null, and then no books box appears in the toolbar.
    if (books_) {
        addToolbarWidget(books_->label());
        addToolbarWidget(books_);
        // Changing the books lists the remembered category again, from the other books.
        connect(books_, &QComboBox::currentIndexChanged, this, [this] { showCategory(category_, allCategories_); });
    }
    connect(convertAction_, &QAction::triggered, this, &TFkcfx1::convert);
    connect(printWith_, &QAction::triggered, this, [this] { print(true); });
    connect(printWithout_, &QAction::triggered, this, [this] { print(false); });
    connect(tree_, &CategoryTree::categoryClicked, this, &TFkcfx1::showCategory);
    // The totals follow what is listed.
    connect(dm()->AQkcfx1, &Dataset::reset, this, &TFkcfx1::totalsFromRows);
    for (auto signal : {&Dataset::rowChanged, &Dataset::rowInserted, &Dataset::rowRemoved})
        connect(dm()->AQkcfx1, signal, this, &TFkcfx1::totalsFromRows);
    // Stock moved and goods changed anywhere (assembly, audits, clearing) show here as they are.
    connect(Changes::hub(), &Changes::goodsChanged, this, &TFkcfx1::follow);
    connect(Changes::hub(), &Changes::stockChanged, this, &TFkcfx1::follow);
    connect(Changes::hub(), &Changes::tablesReplaced, this, [this](const QStringList& tables) {
        // Replacing other tables leaves the list alone; only a replaced "sp" table is followed.
        if (tables.contains(QStringLiteral("sp"))) follow({});
    });
    setTotals(QStringLiteral("0"), QStringLiteral("0"));
}

void TFkcfx1::firstShown() { load(); }

Dataset* TFkcfx1::closedWithWindow() const { return dm()->AQkcfx1; }

void TFkcfx1::applyPriceRight() {
    const bool prices = Session::showsStockPrices();
    grid()->setColumnHidden(Kcjg, !prices);
    grid()->setColumnHidden(Kcje, !prices);
}

void TFkcfx1::load() {
    // The first load lists every category and then hides or shows the price columns.
    showCategory(CategoryTree::AllText, true);
    applyPriceRight();
}

void TFkcfx1::showCategory(const QString& category, bool all) {
    // The category and the all flag are kept so that a change of books can repeat the same
    // listing.
    category_ = category;
    allCategories_ = all;
    Dataset* ds = dm()->AQkcfx1;
    Msg::attempt(this, [&] {
        Dataset::ControlsOff off(ds);
        // An all-categories listing passes an empty category; the result is ordered by pinyin on
        // the catalogue's order fields and wrapped in the chosen books.
        ds->openInPinyinOrder(Chain::inBooks(Catalogue::stockInCategory(all ? QString() : category), booksOf(books_)),
                              Catalogue::OrderField, Catalogue::OrderKeyField);
    });
    // This runs after ControlsOff is released, and also after a failed open, so the panels match
    // what the dataset now holds.
    totalsFromRows();
}

// Only an open dataset that has the id, kcsl and kcje fields counts as a goods listing; a closed
// dataset or any other result fails the check.
bool listsGoods(const Dataset* ds) {
    return ds && ds->isOpen() && ds->hasField(QStringLiteral("id")) && ds->hasField(QStringLiteral("kcsl"))
           && ds->hasField(QStringLiteral("kcje"));
}

void zeroListed(Dataset* ds) {
    if (!listsGoods(ds) || ds->isEmpty()) return;
    // Only the ids now listed are zeroed, so an earlier query limits what is cleared.
    const QList<qint64> ids = ds->ids();
    try {
        Stock::zeroStock(ids);
    } catch (const Db::Error&) {
        // After a failure the dataset is reopened to show the database's actual state; a failing
        // reopen is ignored so that the original error is what is rethrown.
        try { ds->reopen(); } catch (const Db::Error&) {}
        throw;
    }
    // After a success, only the changed rows are read back.
    ds->refreshRows(ids);
}

void TFkcfx1::setTotals(const QString& quantity, const QString& value) {
    panels_->setText(2, quantity);
    // The stock value is for operators who may see stock prices.
    panels_->setText(4, Session::showsStockPrices() ? value : QString());
}

void TFkcfx1::totalsFromRows() {
    Dataset* ds = dm()->AQkcfx1;
    if (ds->controlsDisabled()) return;
    if (!ds->isOpen()) {
        // A closed list shows zero totals. A result that is open but not a goods listing leaves
        // the panels as they were.
        setTotals(QStringLiteral("0"), QStringLiteral("0"));
        return;
    }
    if (!listsGoods(ds)) return;
    try {
        setTotals(ds->sum(QStringLiteral("kcsl")).toString(), ds->sum(QStringLiteral("kcje")).toString());
    } catch (const DecimalOverflow& e) {
        // When the sum overflows, both totals are blanked and the overflow is reported.
        setTotals(QString(), QString());
        Msg::error(e.text(), this);
    }
}

// Warns with NotOpen when there is no goods listing. On an empty listing it warns with the
// caller's own text, so each command names itself.
bool TFkcfx1::guardList(const QString& emptyText) {
    Dataset* ds = dm()->AQkcfx1;
    if (!listsGoods(ds)) {
        Msg::warn(NotOpen, this);
        return false;
    }
    if (ds->isEmpty()) {
        Msg::warn(emptyText, this);
        return false;
    }
    return true;
}

TFcxsp1* TFkcfx1::makeQuery() {
    auto* q = new TFcxsp1(QStringLiteral("kc"), this);
    // The query dialog writes its totals straight into this window's panels through setTotals.
    q->onStockTotals = [this](const QString& quantity, const QString& value) { setTotals(quantity, value); };
    // The books are copied when the dialog is made, so changing the box later does not affect an
    // open query.
    q->books = booksOf(books_);
    return q;
}

void TFkcfx1::query() {
    // The dialog is parented to this window but owned by the unique_ptr, which deletes it once
    // exec returns.
    std::unique_ptr<TFcxsp1> q(makeQuery());
    Dialogs::exec(*q);
}

bool TFkcfx1::ownBooks() {
    // Only the own books may be changed; a shop's stock is only viewed here.
    if (booksOf(books_).which == Chain::Books::Own) return true;
    Msg::warn(QStringLiteral("门店的库存只能在门店修改，请先在“门店”中选择总部！"), this);
    return false;
}

void TFkcfx1::zero() {
    if (!ownBooks()) return;
    if (!Session::mayZeroStock()) {
        Msg::warn(QStringLiteral("你无权归零库存！"), this);
        return;
    }
    // The checks run in this order: books, then the zeroing right, then a non-empty goods listing,
    // then the operator's confirmation.
    if (!guardList(QStringLiteral("没有数据可归零，请先查询！"))) return;
    const QString question = QStringLiteral("确定要归零本批库存么？") + QStringLiteral("\r\r")
                             + QStringLiteral("1、一旦归零，当前显示的这批库存会统一为0  ") + QStringLiteral("\r\r")
                             + QStringLiteral("2、归零只对当前显示的这批库存操作，建议先查询后归零");
    if (!Msg::ask(question, this)) return;
    Dataset* ds = dm()->AQkcfx1;
    try {
        // Controls stay off while zeroing, so the row signals do not recompute the totals row by
        // row.
        Dataset::ControlsOff off(ds);
        zeroListed(ds);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        // On failure the totals are summed again from the reopened or unchanged rows.
        totalsFromRows();
        return;
    }
    // On success both totals are set to 0 directly, without summing the rows.
    setTotals(QStringLiteral("0"), QStringLiteral("0"));
}

TFxgkcfx2* TFkcfx1::makeConversion() {
    // Returns null after a warning. convert only opens the dialog when it gets one back.
    if (!Session::showsStockPrices()) {
        Msg::warn(QStringLiteral("库存价格未显示，不可换算！"), this);
        return nullptr;
    }
    if (!guardList(QStringLiteral("没有数据可换算，请先查询！"))) return nullptr;
    return new TFxgkcfx2(this);
}

void TFkcfx1::convert() {
    if (!ownBooks()) return;
    std::unique_ptr<TFxgkcfx2> d(makeConversion());
    if (d) Dialogs::exec(*d);
}

void TFkcfx1::split() {
    if (!ownBooks()) return;
    if (!Session::showsStockPrices()) {
        Msg::warn(QStringLiteral("库存价格未显示，不可拆零！"), this);
        return;
    }
    // Splitting and assembling only need the list to be open, not a goods listing or any rows;
    // they open their own named windows.
    if (!dm()->AQkcfx1->isOpen()) {
        Msg::warn(NotOpen, this);
        return;
    }
    Windows::open(QStringLiteral("TFchai1"));
}

void TFkcfx1::assemble() {
    if (!ownBooks()) return;
    if (!Session::showsStockPrices()) {
        Msg::warn(QStringLiteral("库存价格未显示，不可组装！"), this);
        return;
    }
    if (!dm()->AQkcfx1->isOpen()) {
        Msg::warn(NotOpen, this);
        return;
    }
    Windows::open(QStringLiteral("TFzu1"));
}

void TFkcfx1::print(bool withPrices) {
    if (withPrices && !Session::showsStockPrices()) {
        Msg::warn(QStringLiteral("库存价格未显示，不可打印！"), this);
        return;
    }
    if (!guardList(QStringLiteral("没有数据可打印，请先查询！"))) return;
    try {
        const QString header = dm()->shopText(QStringLiteral("mcdy"));
        // The form with prices needs the price right checked above; the form without prices can be
        // printed by anyone.
        Print::ReportForm& f = Print::form(withPrices ? QStringLiteral("TFdykcfx1") : QStringLiteral("TFdykcfx2"));
        f.useVariant(0, header);
        DatasetRows rows(dm()->AQkcfx1);
        f.setRows(&rows);
        f.setSlot(QStringLiteral("e1"), panels_->text(2));
        // Only the form with prices gets the value total in slot e2.
        if (withPrices) f.setSlot(QStringLiteral("e2"), panels_->text(4));
        Print::preview(f, this);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

void TFkcfx1::exportList() {
    // Unlike printing, export accepts an empty goods listing.
    if (!listsGoods(dm()->AQkcfx1)) {
        Msg::warn(NotOpen, this);
        return;
    }
    exportGrid(grid(), this);
}

// ================================================================== conversion dialog

TFxgkcfx2::TFxgkcfx2(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFxgkcfx2"));
    setWindowTitle(QStringLiteral("同一商品不同单位换算"));
    auto* v = new QVBoxLayout(this);

    // The row helper either makes a new read-only or editable box or adopts the one passed in. It
    // names the box "Edit" plus n, labels it, and stores it in edit_[n], so edit_ is filled at 1
    // to 10.
    auto row = [this](QFormLayout* form, int n, const QString& label, bool readOnly, QLineEdit* e = nullptr) {
        if (!e) e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Edit%1").arg(n));
        e->setReadOnly(readOnly);
        e->setMinimumWidth(220);
        auto* l = new QLabel(label + QStringLiteral("："), this);
        l->setBuddy(e);
        form->addRow(l, e);
        edit_[n] = e;
        return e;
    };

    auto* current = new QGroupBox(QStringLiteral("当前商品"), this);
    current->setObjectName(QStringLiteral("GroupBox1"));
    auto* cf = new QFormLayout(current);
    row(cf, 1, QStringLiteral("编　　码"), true);
    row(cf, 2, QStringLiteral("商品名称"), true);
    row(cf, 3, QStringLiteral("计量单位"), true);
    row(cf, 4, QStringLiteral("库存数量"), true);
    v->addWidget(current);

    auto* target = new QGroupBox(QStringLiteral("换算商品"), this);
    target->setObjectName(QStringLiteral("GroupBox2"));
    auto* tf = new QFormLayout(target);
    // The code box with its picker button beside it.
    auto* code = new QLineEdit(this);
    code->setObjectName(QStringLiteral("Edit5"));
    edit_[5] = code;
    choose_ = new QPushButton(QStringLiteral("选择商品"), this);
    choose_->setObjectName(QStringLiteral("xzsp"));
    choose_->setAutoDefault(false);
    // The picker button never takes focus, so Enter and focus stay on the boxes.
    choose_->setFocusPolicy(Qt::NoFocus);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(code, 1);
    codeRow->addWidget(choose_);
    auto* codeLabel = new QLabel(QStringLiteral("编　　码："), this);
    codeLabel->setBuddy(code);
    tf->addRow(codeLabel, codeRow);
    row(tf, 6, QStringLiteral("商品名称"), true);
    row(tf, 7, QStringLiteral("计量单位"), true);
    // Base and quantity are capped at Limits::Quantity and round when focus leaves them; confirm
    // rounds them again in case focus never left.
    auto* base = new NumberEdit(this);
    base->setMaximum(Limits::Quantity);
    base->setRoundOnLeave(true);
    row(tf, 8, QStringLiteral("换算基数"), false, base);
    auto* quantity = new NumberEdit(this);
    quantity->setMaximum(Limits::Quantity);
    quantity->setRoundOnLeave(true);
    row(tf, 9, QStringLiteral("换算数量"), false, quantity);
    row(tf, 10, QStringLiteral("完成总量"), true)->setText(QStringLiteral("0"));
    v->addWidget(target);

    // lookUpTyped only looks goods up while this hidden label's text is "sao".
    smbj_ = new QLabel(QStringLiteral("sao"), this);
    smbj_->setObjectName(ScanMarkerBox);
    smbj_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    confirm_ = new QPushButton(QStringLiteral("确定换算"), this);
    confirm_->setObjectName(QStringLiteral("qdhs"));
    confirm_->setAutoDefault(false);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("qx"));
    cancel_->setAutoDefault(false);
    buttons->addWidget(confirm_);
    buttons->addWidget(cancel_);
    v->addLayout(buttons);

    // The current goods: the stock list's current row.
    Dataset* ds = dm()->AQkcfx1;
    // Without a goods listing with rows, the source boxes stay empty and sourceId_ keeps its
    // initial value. Stock::convert then judges that source.
    if (listsGoods(ds) && !ds->isEmpty()) {
        sourceId_ = ds->integer(QStringLiteral("id"));
        edit_[1]->setText(ds->text(QStringLiteral("txm")));
        edit_[2]->setText(ds->text(QStringLiteral("ppgg")));
        edit_[3]->setText(ds->text(QStringLiteral("dw")));
        edit_[4]->setText(ds->text(QStringLiteral("kcsl")));
    }

    // textEdited fires only on typing, so a code filled in by setText does not start a lookup.
    connect(code, &QLineEdit::textEdited, this, &TFxgkcfx2::lookUpTyped);
    // Enter in the code box is rerouted whenever the name box fills or empties.
    connect(edit_[6], &QLineEdit::textChanged, this, &TFxgkcfx2::updateCodeEnter);
    connect(base, &QLineEdit::textChanged, this, &TFxgkcfx2::recomputeTotal);
    connect(quantity, &QLineEdit::textChanged, this, &TFxgkcfx2::recomputeTotal);
    connect(choose_, &QPushButton::clicked, this, &TFxgkcfx2::choose);
    connect(confirm_, &QPushButton::clicked, this, &TFxgkcfx2::confirm);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The filter catches a double-click in the code box.
    code->installEventFilter(this);

    Keys::install(this, cancel_, confirm_);
    // Enter in any read-only source box jumps to the code box.
    for (int n = 1; n <= 4; ++n) Keys::enterMovesTo(edit_[n], code);
    Keys::enterMovesTo(edit_[6], base);
    Keys::enterMovesTo(edit_[7], base);
    Keys::enterMovesTo(base, quantity);
    Keys::enterPresses(quantity, confirm_);
    Keys::enterPresses(edit_[10], confirm_);
    // The name box starts empty, so Enter in the code box first presses the picker.
    updateCodeEnter();
    code->setFocus();
}

QLineEdit* TFxgkcfx2::box(const QString& name) const { return findChild<QLineEdit*>(name); }

QString TFxgkcfx2::targetCode() const { return edit_[5]->text(); }
QString TFxgkcfx2::targetName() const { return edit_[6]->text(); }
QString TFxgkcfx2::targetUnit() const { return edit_[7]->text(); }

void TFxgkcfx2::updateCodeEnter() {
    // Enter in the code box: on to the base once goods are found, else the picker.
    const bool found = !edit_[6]->text().isEmpty();
    // Each call sets one route and clears the other with nullptr, so Enter never does both.
    Keys::enterMovesTo(edit_[5], found ? edit_[8] : nullptr);
    Keys::enterPresses(edit_[5], found ? nullptr : choose_);
}

bool TFxgkcfx2::eventFilter(QObject* o, QEvent* e) {
    if (o == edit_[5] && e->type() == QEvent::MouseButtonDblClick) {
        choose();
        // The double-click opens the picker and is consumed.
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TFxgkcfx2::lookUpTyped(const QString& code) {
    if (smbj_->text() != QLatin1String("sao")) return;
    QString name, unit;
    Msg::attempt(this, [&] {
        // Each edit looks up the whole code typed so far. An unknown code, or a failed lookup,
        // leaves the name and unit empty, and that also sends Enter back to the picker.
        if (const auto g = Catalogue::byCode(code)) {
            name = g->name;
            unit = g->unit;
        }
    });
    edit_[6]->setText(name);
    edit_[7]->setText(unit);
}

void TFxgkcfx2::choose() { TFsp3::pick(this, {}, this); }

void TFxgkcfx2::recomputeTotal() {
    // While typing: the product of the boxes as they stand (rounded once confirmed).
    const auto base = Decimal::parse(edit_[8]->text().trimmed());
    const auto quantity = Decimal::parse(edit_[9]->text().trimmed());
    // When either box fails to parse, or conversionTotal gives no value, a default Decimal is
    // shown instead of a product.
    const auto total = base && quantity ? Stock::conversionTotal(*base, *quantity) : std::nullopt;
    edit_[10]->setText(total.value_or(Decimal()).format00());
}

void TFxgkcfx2::confirm() {
    auto* base = static_cast<NumberEdit*>(edit_[8]);
    auto* quantity = static_cast<NumberEdit*>(edit_[9]);
    // The boxes are rounded first so that the values sent are the ones shown.
    for (NumberEdit* box : {base, quantity}) box->roundTyped();
    const QString total = normaliseTypedNumber(edit_[10]->text());
    // The total box is rewritten only when normalising changed its text.
    if (total != edit_[10]->text()) edit_[10]->setText(total);
    Stock::ConversionResult r;
    // If the call throws, attempt reports the error and the dialog stays open with what was typed.
    if (!Msg::attempt(this, [&] {
        r = Stock::convert({sourceId_, edit_[5]->text(), edit_[6]->text(), edit_[7]->text(), base->typed(), quantity->typed()});
    }))
        return;
    if (!r.ok()) {
        Msg::info(r.refusal, this);
        switch (r.field) {
        // A refusal about the source closes the dialog, since the source cannot be changed here.
        // Other refusals put focus on the box at fault, and the code box by default.
        case Stock::ConversionResult::Source: reject(); break;
        case Stock::ConversionResult::Base: edit_[8]->setFocus(); break;
        case Stock::ConversionResult::Quantity: edit_[9]->setFocus(); break;
        default: edit_[5]->setFocus(); break;
        }
        return;
    }
    targetId_ = r.targetId;
    // The stock list now shows the goods that gained stock.
    Dataset* ds = dm()->AQkcfx1;
    Msg::attempt(this, [&] {
        Dataset::ControlsOff off(ds);
        // The list is reopened on the target goods found by code, name and unit. The dialog is
        // accepted even if this reopen fails.
        ds->open(Catalogue::byKey(edit_[5]->text(), edit_[6]->text(), edit_[7]->text()));
    });
    accept();
}
