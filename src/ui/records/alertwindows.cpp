/*
 * Builds two stock reports. The stock alert lists goods below their minimum or above their
 * maximum, filtered by category, latest supplier and books, and can turn chosen rows into hung
 * purchase slips. The slow movers report lists goods unsold for a chosen number of days. Each run
 * reads its rows from StockAlerts inside Chain::reading for the chosen books, keeps them in rows_,
 * and fills the text grid and the total panels from them. Printing and slip making work from
 * rows_, so they follow the last run, not the filters currently on screen.
 */
#include "ui/records/alertwindows.h"
#include "ui/booksbox.h"
#include "data/clock.h"
#include "data/session.h"
#include "ui/master/categorytree.h"
#include "domain/slips/slipdomain.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/panelbar.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both texts are list items, not supplier names: run turns NoSupplier into an empty supplier
// filter, and AllSuppliers into no supplier filter at all.
const QString AllSuppliers = QStringLiteral("全部厂商");
const QString NoSupplier = QStringLiteral("（无厂商）");

// An editable choice: the first item selects everything, any other text is matched as typed.
QComboBox* choice(QWidget* parent, const QString& name, const QStringList& items) {
    auto* b = new QComboBox(parent);
    b->setObjectName(name);
    b->setEditable(true);
    // NoInsert keeps typed text out of the item list, so the list stays as loaded.
    b->setInsertPolicy(QComboBox::NoInsert);
    b->setMinimumWidth(150);
    b->addItems(items);
    return b;
}

QComboBox* categoryChoice(QWidget* parent) {
    QStringList items{CategoryTree::AllText};
    try {
        // If the read fails, only the all-categories item remains.
        items << StockAlerts::categories();
    } catch (const Db::Error&) {
        // Without the list a category can still be typed.
    }
    return choice(parent, QStringLiteral("lb"), items);
}

QString chosenCategory(const QComboBox* b) {
    const QString t = b->currentText().trimmed();
    // Text is trimmed first; the all item becomes an empty string, which the reads take as no
    // category filter.
    return t == CategoryTree::AllText ? QString() : t;
}

// A limit of 0 is none: shown blank.
QString limit(Decimal d) { return d.isZero() ? QString() : d.toString(); }

QColor redWhen(bool abnormal) { return abnormal ? QColor(Qt::red) : QColor(); }

} // namespace

// ================================================================== stock alert

TFkcbj1::TFkcbj1(QWidget* parent)
    : ReportWindow(QStringLiteral("TFkcbj1"), QStringLiteral("库存报警"),
                   {ColumnSpec::centred("txm", "编码", 100), ColumnSpec::text("ppgg", "商品名称", 200),
                    ColumnSpec::centred("dw", "单位", 45), ColumnSpec::number("kcsl", "库存数量", 70),
                    ColumnSpec::number("kcxx", "库存下限", 70), ColumnSpec::number("kcsx", "库存上限", 70),
                    ColumnSpec::number("gdsl", "已挂单", 60), ColumnSpec::number("sl", "建议采购", 70),
                    ColumnSpec::text("ghs", "最近厂商", 140),
                    ColumnSpec::number("jg", "最近进价", 70),
                    ColumnSpec::number("xssl", QStringLiteral("近%1天销量").arg(StockAlerts::SalesDays), 80),
                    ColumnSpec::text("lb", "类别", 90)},
                   {100, 200, 200, 50}, parent,
                   {{"sccgd", "生成采购单", QStyle::SP_FileDialogNewFolder, [this] { makeSlips(); }}}) {
    // Tab 0 is below the minimum and tab 1 is above the maximum; side() relies on this order.
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->addTab(QStringLiteral("低于下限"));
    tabs_->addTab(QStringLiteral("高于上限"));
    tabs_->setAccessibleName(QStringLiteral("库存报警"));
    tabs_->setExpanding(false);
    category_ = categoryChoice(this);
    QStringList suppliers{AllSuppliers, NoSupplier};
    try {
        // If suppliers cannot be read, only the two fixed items remain and a supplier can still be
        // typed.
        suppliers << StockAlerts::suppliers();
    } catch (const Db::Error&) {}
    supplier_ = choice(this, QStringLiteral("ghs"), suppliers);
    addLabelledBox(filterRow(), QStringLiteral("类别"), category_, this);
    addLabelledBox(filterRow(), QStringLiteral("最近厂商"), supplier_, this);
    // Limits are one shop's: the whole chain's stock is not held against them.
    books_ = addBooksBox(filterRow(), this, false);
    filterRow()->addWidget(legend(QStringLiteral("数量＜=0：不正常库存"), this));
    filterRow()->addStretch();
    // The tabs stand right above the grid they choose.
    bodyLayout()->insertWidget(bodyLayout()->indexOf(textGrid()), tabs_);
    // Enter in either filter box presses the 统计 button, which runs the report.
    Keys::enterPresses(category_, button(QStringLiteral("tongji")));
    Keys::enterPresses(supplier_, button(QStringLiteral("tongji")));
    button(QStringLiteral("sccgd"))->setToolTip(QStringLiteral("为选中的商品生成采购单（挂单），按厂商分单"));
    // Extended selection lets several rows be chosen for makeSlips.
    textGrid()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows whose stock is zero or less are drawn red; the bounds check keeps a row index outside
    // rows_ from being read.
    textGrid()->rowsModel()->rowForeground = [this](int row) {
        return redWhen(row >= 0 && row < rows_.size() && rows_[row].stock <= Decimal());
    };
    connect(tabs_, &QTabBar::currentChanged, this, [this] { sideChanged(); });
    resize(1080, 560);
}

StockAlerts::Side TFkcbj1::side() const {
    // Any index other than 1 counts as below the minimum.
    return tabs_->currentIndex() == 1 ? StockAlerts::Side::AboveMaximum : StockAlerts::Side::BelowMinimum;
}

void TFkcbj1::sideChanged() {
    const bool below = side() == StockAlerts::Side::BelowMinimum;
    // Below the minimum, sl is the suggested purchase; above the maximum, it is the excess. Slips
    // can be made only on the below side.
    textGrid()->rowsModel()->setColumnTitle(QStringLiteral("sl"), below ? QStringLiteral("建议采购") : QStringLiteral("超出数量"));
    button(QStringLiteral("sccgd"))->setEnabled(below);
    // Only a report that has already been computed runs again, so switching tabs before the first
    // run just retitles the column.
    if (computed()) compute();
}

bool TFkcbj1::run() {
    StockAlerts::Filter f;
    f.category = chosenCategory(category_);
    const QString supplier = supplier_->currentText().trimmed();
    // NoSupplier sets the filter to an empty string; blank text or AllSuppliers leaves f.supplier
    // untouched.
    if (supplier == NoSupplier) f.supplier = QString();
    else if (!supplier.isEmpty() && supplier != AllSuppliers) f.supplier = supplier;
    // The read uses the chosen books, and today's date anchors the recent-sales window of
    // StockAlerts::SalesDays days.
    rows_ = Chain::reading(booksOf(books_), [&] { return StockAlerts::list(side(), f, Clock::today()); });

    QList<QHash<QString, QString>> rows;
    Decimal cost;
    for (const StockAlerts::Row& r : rows_) {
        rows.append({{"txm", r.code},
                     {"ppgg", r.name},
                     {"dw", r.unit},
                     {"kcsl", r.stock.toString()},
                     {"kcxx", limit(r.minimum)},
                     {"kcsx", limit(r.maximum)},
                     {"gdsl", r.ordered.isZero() ? QString() : r.ordered.toString()},
                     {"sl", r.quantity.toString()},
                     {"ghs", r.supplier},
                     {"jg", r.price.toString()},
                     {"xssl", r.sold.toString()},
                     {"lb", r.category}});
        // The purchase cost is summed over every row from the suggested quantity and the latest
        // price; the panel shows it only on the below side.
        cost += Slips::lineAmount(r.quantity, r.price);
    }
    textGrid()->setRows(rows);
    panels()->setText(0, QStringLiteral("合计"));
    panels()->setText(1, QStringLiteral("%1种商品").arg(rows_.size()));
    panels()->setText(2, side() == StockAlerts::Side::BelowMinimum ? QStringLiteral("建议采购金额：%1").arg(cost.toString())
                                                                   : QString());
    return true;
}

void TFkcbj1::printReport() {
    // The title names the current tab, so the print says which side it lists.
    const QString title = printHeader() + QStringLiteral("库存报警表（%1）").arg(tabs_->tabText(tabs_->currentIndex()));
    previewGrid(textGrid(), QStringLiteral("kcbj"), title, {}, this, QPageLayout::Landscape);
}

void TFkcbj1::makeSlips() {
    // Slips come from rows_, so a report must have been computed.
    if (!computed()) {
        Msg::warn(QStringLiteral("统计表未打开，请先统计！"), this);
        return;
    }
    bool may = false;
    try {
        // A database error while checking the right counts as not holding it.
        may = Session::holds(Session::operatorName(), QStringLiteral("采购开单"));
    } catch (const Db::Error&) {}
    if (!may) {
        Msg::warn(QStringLiteral("你无权采购开单！"), this);
        return;
    }
    // Slips are made only in the operator's own books; choosing another shop's books at head
    // office is refused.
    if (booksOf(books_).which != Chain::Books::Own) {
        Msg::warn(QStringLiteral("门店的采购单只能在门店生成！"), this);
        return;
    }
    if (side() != StockAlerts::Side::BelowMinimum || rows_.isEmpty()) {
        Msg::warn(QStringLiteral("没有商品需要采购！"), this);
        return;
    }
    QList<int> picked;
    // Selected rows are sorted so the goods keep grid order; if none are selected, every row is
    // used after the operator agrees.
    for (const QModelIndex& i : textGrid()->selectionModel()->selectedRows()) picked << i.row();
    std::sort(picked.begin(), picked.end());
    const bool all = picked.isEmpty();
    if (all)
        for (int r = 0; r < rows_.size(); ++r) picked << r;
    QList<qint64> goods;
    for (int r : picked) goods << rows_[r].id;
    const auto slipLine = [](const StockAlerts::Slip& s) {
        return QStringLiteral("%1　%2　%3种商品　金额%4")
            .arg(s.number, s.supplier.isEmpty() ? NoSupplier : s.supplier)
            .arg(s.lines)
            .arg(s.total.toString());
    };
    // What earlier runs (or the buyer) already put on hung slips is said first: only what they
    // do not bring is made, and only when the operator still wants it.
    QList<StockAlerts::Slip> hung;
    // If the hung slips cannot be read, attempt reports the error and nothing is made.
    if (!Msg::attempt(this, [&] { hung = StockAlerts::hungSlips(goods); })) return;
    if (!hung.isEmpty()) {
        QStringList lines{QStringLiteral("所选商品已在以下采购挂单中：")};
        for (const StockAlerts::Slip& s : hung) lines << slipLine(s);
        lines << QString() << QStringLiteral("仍要生成采购单么？（只补足挂单以外的数量）");
        if (!Msg::ask(lines.join(u'\n'), this)) return;
    } else if (all) {
        if (!Msg::ask(QStringLiteral("没有选择商品，要为列表中的全部商品生成采购单么？"), this)) return;
    } else if (!Msg::ask(QStringLiteral("确定要为选中的%1种商品生成采购单么？").arg(picked.size()), this)) {
        return;
    }

    StockAlerts::Made made;
    try {
        made = StockAlerts::makePurchaseSlips(goods, Session::operatorName());
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        return;
    }
    // When no slips were made, a positive covered count means existing hung slips already meet the
    // need; otherwise the goods are no longer below the minimum.
    if (made.slips.isEmpty()) {
        Msg::warn(made.covered > 0 ? QStringLiteral("所选商品的采购挂单已足够，没有生成采购单！")
                                   : QStringLiteral("所选商品已不低于库存下限，没有生成采购单！"),
                  this);
    } else {
        QStringList lines{QStringLiteral("已生成采购单（挂单）：")};
        for (const StockAlerts::Slip& s : made.slips) lines << slipLine(s);
        if (made.covered > 0) lines << QStringLiteral("另有%1种商品的采购挂单已足够，未生成。").arg(made.covered);
        if (made.skipped > 0) lines << QStringLiteral("另有%1种商品已不低于库存下限，未生成。").arg(made.skipped);
        lines << QString() << QStringLiteral("请在采购窗口按F6取单，核对后结单。");
        Msg::info(lines.join(u'\n'), this);
    }
    // The report runs again after slips are made or the outcome is reported.
    compute();
}

// ================================================================== slow movers

TFzxsp1::TFzxsp1(QWidget* parent)
    : ReportWindow(QStringLiteral("TFzxsp1"), QStringLiteral("滞销商品"),
                   {ColumnSpec::centred("txm", "编码", 100), ColumnSpec::text("ppgg", "商品名称", 200),
                    ColumnSpec::centred("dw", "单位", 45), ColumnSpec::number("kcsl", "库存数量", 70),
                    ColumnSpec::number("kcjg", "库存单价", 70), ColumnSpec::number("kcje", "库存金额", 80),
                    ColumnSpec::centred("zhrq", "最后销售日期", 100), ColumnSpec::number("wxts", "未销售天数", 80),
                    ColumnSpec::text("lb", "类别", 90)},
                   {100, 200, 120, 120, 50}, parent) {
    days_ = new QSpinBox(this);
    days_->setObjectName(QStringLiteral("ts"));
    // The day count ranges from 1 to 3650 and starts at 90.
    days_->setRange(1, 3650);
    days_->setValue(90);
    days_->setSuffix(QStringLiteral(" 天"));
    category_ = categoryChoice(this);
    addLabelledBox(filterRow(), QStringLiteral("未销售天数"), days_, this);
    addLabelledBox(filterRow(), QStringLiteral("类别"), category_, this);
    books_ = addBooksBox(filterRow(), this);
    filterRow()->addStretch();
    Keys::enterPresses(days_, button(QStringLiteral("tongji")));
    Keys::enterPresses(category_, button(QStringLiteral("tongji")));
    // Stock cost and value columns show only when the session may see stock prices.
    for (const char* f : {"kcjg", "kcje"}) textGrid()->setFieldVisible(QLatin1String(f), Session::showsStockPrices());
    resize(900, 540);
}

bool TFzxsp1::run() {
    const QDate today = Clock::today();
    // The days are kept so the print title names the days of the last run, not whatever the box
    // holds now.
    daysShown_ = days_->value();
    rows_ = Chain::reading(booksOf(books_), [&] { return StockAlerts::slowMovers(daysShown_, chosenCategory(category_), today); });
    QList<QHash<QString, QString>> rows;
    Decimal quantity, value;
    for (const StockAlerts::SlowMover& m : rows_) {
        // An invalid last sale date means the goods were never sold: they are shown as 从未销售 with
        // no day count.
        const bool sold = m.lastSale.isValid();
        rows.append({{"txm", m.code},
                     {"ppgg", m.name},
                     {"dw", m.unit},
                     {"kcsl", m.stock.toString()},
                     {"kcjg", m.unitCost.toString()},
                     {"kcje", m.value.toString()},
                     {"zhrq", sold ? m.lastSale.toString(Qt::ISODate) : QStringLiteral("从未销售")},
                     {"wxts", sold ? QString::number(m.lastSale.daysTo(today)) : QString()},
                     {"lb", m.category}});
        quantity += m.stock;
        value += m.value;
    }
    textGrid()->setRows(rows);
    panels()->setText(0, QStringLiteral("合计"));
    panels()->setText(1, QStringLiteral("%1种商品").arg(rows_.size()));
    panels()->setText(2, QStringLiteral("库存数量：%1").arg(quantity.toString()));
    // Without the right to see stock prices, the value panel stays blank.
    panels()->setText(3, Session::showsStockPrices() ? QStringLiteral("库存金额：%1").arg(value.toString()) : QString());
    return true;
}

void TFzxsp1::printReport() {
    // The totals are summed again from rows_ for the print footer, under the quantity and value
    // columns.
    Decimal quantity, value;
    for (const StockAlerts::SlowMover& m : rows_) {
        quantity += m.stock;
        value += m.value;
    }
    const QString title = printHeader() + QStringLiteral("滞销商品表（%1天未销售）").arg(daysShown_);
    previewGrid(textGrid(), QStringLiteral("zxsp"), title, {{"kcsl", quantity.toString()}, {"kcje", value.toString()}}, this);
}
