/*
 * Shows a stock count as an editable table, records counted quantities, posts the differences and
 * prints the count sheet or the difference sheet. load() fetches the open count and showCount()
 * pushes it into StocktakeModel. Typed counts (setData) and scans (scanCode) write to the database
 * first and update the model only after that succeeds. The model's countChanged signal drives
 * updateTotals. The shared ownWrites counter stops change notices caused by the window's own
 * writes from reloading it, while notices about kcpd or kcpdmx from elsewhere schedule one
 * deferred reload.
 */
#include "ui/records/stocktakewindow.h"
#include "domain/admin/changes.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/session.h"
#include "ui/master/pickers.h"
#include "print/layouts.h"
#include "ui/print/preview.h"
#include "print/render.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/panelbar.h"
#include "ui/scan.h"
#include "ui/widgets.h"

#include <QScopeGuard>
#include <QTimer>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>

using namespace Stocktake;

namespace {

// Warning passed to haveCount by scanning and posting when there is no open, unposted count.
const QString NoCount = QStringLiteral("没有进行中的盘点，请先按“新盘点-F5”！");
// Largest count setData accepts; anything above it, such as 100000000, is refused before it
// reaches the database.
const Decimal MaxCount = Decimal::fromInt(99999999);

// A difference or value too large to hold shows as "溢出" instead of ending the program.
QString safely(const std::function<QString()>& f) {
    // f runs once; only DecimalOverflow is turned into the marker text, and any other exception
    // still propagates to the caller.
    try {
        return f();
    } catch (const DecimalOverflow&) {
        return QStringLiteral("溢出");
    }
}

// An uncounted line shows blank, not 0, so "not counted yet" stays distinct from "counted as
// zero".
QString quantityText(const std::optional<Decimal>& d) { return d ? d->toString() : QString(); }

} // namespace

// ================================================================== model

void StocktakeModel::setCount(const Count& c) {
    // A full reset is used because the new count may have a different number of lines.
    // countChanged comes after it, so the totals are computed from the new lines.
    beginResetModel();
    count_ = c;
    endResetModel();
    emit countChanged();
}

// Rows out of range, including the -1 that rowOfLine returns for an unknown id, are ignored. The
// whole row is refreshed because the difference and value columns derive from the counted value.
void StocktakeModel::setCounted(int row, std::optional<Decimal> counted) {
    if (row < 0 || row >= count_.lines.size()) return;
    count_.lines[row].counted = counted;
    emit dataChanged(index(row, 0), index(row, Columns - 1));
    emit countChanged();
}

// Linear search by line id; returns -1 when no loaded line has that id.
int StocktakeModel::rowOfLine(qint64 lineId) const {
    for (int r = 0; r < count_.lines.size(); ++r)
        if (count_.lines[r].id == lineId) return r;
    return -1;
}

// Flat table: a valid parent never has children.
int StocktakeModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(count_.lines.size()); }
int StocktakeModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Columns; }

QVariant StocktakeModel::headerData(int section, Qt::Orientation o, int role) const {
    static const QStringList titles = {"编码", "商品名称", "单位", "账面数量", "实盘数量", "差异数量", "库存单价", "差异金额"};
    if (o == Qt::Horizontal && role == Qt::DisplayRole) return titles.value(section);
    return QAbstractTableModel::headerData(section, o, role);
}

Qt::ItemFlags StocktakeModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the counted column is editable, and only until the count is posted.
    if (index.column() == Counted && !count_.posted()) f |= Qt::ItemIsEditable;
    return f;
}

QVariant StocktakeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count_.lines.size()) return {};
    const Line& l = count_.lines[index.row()];
    // Once a count is posted with uncounted goods set to zero, an uncounted line is treated as
    // counted zero. Its difference is then shown instead of left blank.
    const bool zero = count_.posted() && count_.uncountedToZero;
    const bool shown = l.counted || zero;   // a difference is known
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case Code: return l.code;
        case Name: return l.name;
        case Unit: return l.unit;
        case Book: return l.book.toString();
        case Counted: return quantityText(l.counted);
        // Difference and value cells stay empty for uncounted lines of an open count. An overflow
        // shows the marker text rather than throwing out of the view.
        case Difference: return shown ? safely([&] { return difference(l, zero).toString(); }) : QString();
        case UnitCost: return l.unitCost.toString();
        case Value: return shown ? safely([&] { return differenceValue(l, zero).format00(); }) : QString();
        }
    }
    if (role == Qt::TextAlignmentRole) {
        if (index.column() == Unit) return int(Qt::AlignCenter);
        // Every column from Book onward is right-aligned, so this relies on the numeric columns
        // following Unit in the column order.
        if (index.column() >= Book) return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role == Qt::ForegroundRole) {
        if (!shown) return QColor(Qt::gray);
        // A count is never below zero, so the difference is below zero just when it is below the book.
        const Decimal counted = l.counted.value_or(Decimal());
        if (counted < l.book) return QColor(Qt::red);
        if (counted > l.book) return QColor(Qt::blue);
    }
    // The counted column is tinted on every row to mark where quantities are entered.
    if (role == Qt::BackgroundRole && index.column() == Counted) return QColor(0xE0, 0xFF, 0xFF);
    return {};
}

bool StocktakeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Other roles, other columns and posted counts are refused, so only the counted cell of an
    // open count reaches the database.
    if (role != Qt::EditRole || index.column() != Counted || count_.posted()) return false;
    // Parent for message boxes; qobject_cast yields null when the model's parent is not a widget.
    auto* parent = qobject_cast<QWidget*>(QObject::parent());
    const QString text = value.toString().trimmed();
    std::optional<Decimal> counted;
    // Empty text clears the count (nullopt), turning the line back into an uncounted one.
    if (!text.isEmpty()) {
        counted = Decimal::parse(text);
        // A count as large as no shelf holds would only overflow the values.
        if (!counted || *counted < Decimal() || counted->rounded(2) != *counted || *counted > MaxCount) {
            Msg::info(QStringLiteral("实盘数量应为不小于零、最多两位小数的数字！"), parent);
            return false;
        }
    }
    try {
        // ownWrites stays raised while the database write runs, so the change notice it causes
        // does not reload the window. The scope guard lowers it again even if the write throws.
        ++ownWrites;
        const auto done = qScopeGuard([this] { --ownWrites; });
        Stocktake::setCounted(count_.lines[index.row()].id, counted);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), parent);
        return false;
    }
    // The model changes only after the database write succeeded. On error, false leaves the cell
    // at its old value.
    setCounted(index.row(), counted);
    return true;
}

// ================================================================== window

namespace {
// The window's own write: its notices are not another PC's.
struct Writing {
    // Raises the counter for its own lifetime and lowers it on destruction, covering early returns
    // and exceptions alike.
    explicit Writing(int& n) : n_(n) { ++n_; }
    ~Writing() { --n_; }
    int& n_;
};
} // namespace

TFkcpd1::TFkcpd1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFkcpd1"));
    setWindowTitle(QStringLiteral("库存盘点"));
    auto* v = new QVBoxLayout(this);

    auto* top = new QGridLayout;
    category_ = new QComboBox(this);
    category_->setObjectName(QStringLiteral("lb"));
    category_->addItem(AllCategories);
    // A failed category query is swallowed, leaving just the all-categories entry.
    try {
        category_->addItems(categories());
    } catch (const Db::Error&) {
        // Without the connection the list holds all goods only; starting a count says why.
    }
    handler_ = new QLineEdit(this);
    handler_->setObjectName(QStringLiteral("jsr"));
    handler_->setReadOnly(true);
    auto* pick = new QPushButton(QStringLiteral("…"), this);
    pick->setObjectName(QStringLiteral("xzjsr"));
    pick->setToolTip(QStringLiteral("选择经办人"));
    pick->setAccessibleName(QStringLiteral("选择经办人"));
    pick->setFixedWidth(26);
    pick->setFocusPolicy(Qt::NoFocus);
    connect(pick, &QPushButton::clicked, this, [this] { TFyg2::pick(this, this); });
    code_ = new QLineEdit(this);
    code_->setObjectName(QStringLiteral("txm"));
    code_->setToolTip(QStringLiteral("扫描条码或录入编码后回车，实盘数量加一"));
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("zt"));
    top->addWidget(buddyLabel(QStringLiteral("盘点类别"), category_, this), 0, 0);
    top->addWidget(category_, 0, 1);
    top->addWidget(buddyLabel(QStringLiteral("经办人"), handler_, this), 0, 2);
    top->addWidget(handler_, 0, 3);
    top->addWidget(pick, 0, 4);
    top->addWidget(state_, 0, 5);
    top->addWidget(buddyLabel(QStringLiteral("条码"), code_, this), 1, 0);
    top->addWidget(code_, 1, 1, 1, 4);
    auto* hint = new QLabel(QStringLiteral("扫一次加一；也可在“实盘数量”一列直接录入数量"), this);
    top->addWidget(hint, 1, 5);
    top->setColumnStretch(5, 1);
    v->addLayout(top);

    model_ = new StocktakeModel(this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key typed on a cell starts editing, so a quantity can be entered without
    // double-clicking.
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(22);
    // One width per model column; the loop reads Columns entries, so this list must grow with the
    // model.
    const int widths[] = {110, 230, 50, 80, 80, 80, 80, 90};
    for (int c = 0; c < StocktakeModel::Columns; ++c) grid_->setColumnWidth(c, widths[c]);
    v->addWidget(grid_, 1);

    // Six panels; updateTotals fills the first five.
    panels_ = new PanelBar({80, 110, 110, 160, 160, 50}, this);
    v->addWidget(panels_);

    auto* commands = new QHBoxLayout;
    struct B { const char* name; const char* caption; const char* hint; int key; };
    // BB6 has key 0 and no hint, so it gets no tooltip and no function key; it is wired to the
    // close key by Keys::install below.
    const B buttons[] = {{"BB1", "新盘点-F5", "按所选类别生成新的盘点表", Qt::Key_F5},
                         {"BB3", "打印-F7", "打印盘点表或差异表", Qt::Key_F7},
                         {"BB4", "过账-F8", "按盘点差异生成库存异动单并审核", Qt::Key_F8},
                         {"BB5", "挂起-F9", "保留本次盘点，下次打开时继续", Qt::Key_F9},
                         {"BB6", "关闭-ESC", "", 0}};
    for (const B& b : buttons) {
        QPushButton* btn = dialogButton(this, QLatin1String(b.name), QString::fromUtf8(b.caption));
        btn->setFocusPolicy(Qt::NoFocus);
        if (*b.hint) btn->setToolTip(QString::fromUtf8(b.hint));
        commands->addWidget(btn);
        // The function keys act anywhere in the window, as in the slip windows.
        if (b.key) Keys::functionKey(this, btn, b.key);
    }
    v->addLayout(commands);
    printMenu_ = new QMenu(this);
    printMenu_->setObjectName(QStringLiteral("dymenu"));
    QAction* sheet = printMenu_->addAction(QStringLiteral("1、打印盘点表"));
    sheet->setObjectName(QStringLiteral("dy1"));
    QAction* diffs = printMenu_->addAction(QStringLiteral("2、打印差异表"));
    diffs->setObjectName(QStringLiteral("dy2"));
    connect(sheet, &QAction::triggered, this, &TFkcpd1::printSheet);
    connect(diffs, &QAction::triggered, this, &TFkcpd1::printDifferences);
    // button() looks buttons up by object name, so these connections depend on the names in the
    // table above.
    connect(button("BB1"), &QPushButton::clicked, this, &TFkcpd1::startCount);
    connect(button("BB3"), &QPushButton::clicked, this, [this] {
        QPushButton* b = button("BB3");
        printMenu_->popup(b->mapToGlobal(b->rect().bottomLeft()));
    });
    connect(button("BB4"), &QPushButton::clicked, this, &TFkcpd1::post);
    connect(button("BB5"), &QPushButton::clicked, this, &TFkcpd1::hang);
    connect(button("BB6"), &QPushButton::clicked, this, &QWidget::close);

    Keys::install(this, button("BB6"));
    // The field is cleared before scanCode runs, so the next scan starts empty even when scanCode
    // stops with a message.
    Keys::onEnter(code_, [this] {
        const QString code = code_->text().trimmed();
        code_->clear();
        if (!code.isEmpty()) scanCode(code);
    });
    Keys::onEnter(category_, [this] { code_->setFocus(); });
    Keys::setPicker(handler_, [this] { TFyg2::pick(this, this); });
    // A scanner's burst lands wherever the focus is; it is one scan, never a typed quantity.
    scans_ = new ScanCatcher(this, [this](const QString& code) { scanCode(code.trimmed()); });
    // Totals refresh on every model change: reset, typed count or scan.
    connect(model_, &StocktakeModel::countChanged, this, &TFkcpd1::updateTotals);

    // Price columns are hidden for sessions not allowed to see stock prices; updateTotals and the
    // difference print check the same setting.
    const bool prices = Session::showsStockPrices();
    grid_->setColumnHidden(StocktakeModel::UnitCost, !prices);
    grid_->setColumnHidden(StocktakeModel::Value, !prices);
    resize(960, 560);
    connect(Changes::hub(), &Changes::rowsChanged, this, [this](const QString& table) {
        // Only the count tables matter. A notice arriving while the window's own write is running
        // (ownWrites > 0) is skipped, since the model is updated directly.
        if (model_->ownWrites == 0 && (table == QLatin1String("kcpd") || table == QLatin1String("kcpdmx"))) followLater();
    });
    // Runs last, after the model, labels and signals are in place, so the first count shows with
    // its totals.
    load();
}

// Coalesces notices: however many arrive before the event loop runs, one load() follows, and the
// flag allows the next.
void TFkcpd1::followLater() {
    if (followPending_) return;
    followPending_ = true;
    QTimer::singleShot(0, this, [this] {
        followPending_ = false;
        load();
    });
}


QPushButton* TFkcpd1::button(const QString& name) const { return findChild<QPushButton*>(name); }

void TFkcpd1::load() {
    try {
        const std::optional<qint64> open = openCount();
        // With no open count, an empty Count (id 0) is shown, which clears the table and the state
        // label.
        showCount(open ? Stocktake::load(*open) : Count{});
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

void TFkcpd1::showCount(const Count& c) {
    model_->setCount(c);
    const QString what = c.category.isEmpty() ? AllCategories : c.category;
    // Four states: no count, open, ended with no difference (posted with no slip number), and
    // posted with a slip number.
    if (c.id == 0) state_->setText(QStringLiteral("没有进行中的盘点"));
    else if (!c.posted()) state_->setText(QStringLiteral("盘点中：%1开始，%2").arg(c.date, what));
    else if (c.number.isEmpty()) state_->setText(QStringLiteral("已结束：无差异，%1").arg(what));
    else state_->setText(QStringLiteral("已过账：异动单 %1").arg(c.number));
    // The category box follows only an open count, so a new count started from a posted one uses
    // whatever the user picks.
    if (c.id && !c.posted()) category_->setCurrentText(what);
    if (!c.lines.isEmpty()) grid_->setCurrentIndex(model_->index(0, StocktakeModel::Counted));
    code_->setFocus();
}

// Totals treat uncounted lines as zero only for a count posted that way, matching the cells'
// data().
void TFkcpd1::updateTotals() {
    const Count& c = model_->count();
    const bool zero = c.posted() && c.uncountedToZero;
    Totals t;
    bool overflow = false;
    try {
        t = totals(c.lines, zero);
    } catch (const DecimalOverflow&) {
        overflow = true;
    }
    const QString over = QStringLiteral("溢出");
    panels_->setText(0, QStringLiteral("合计"));
    panels_->setText(1, QStringLiteral("已盘 %1 种").arg(t.counted));
    panels_->setText(2, QStringLiteral("未盘 %1 种").arg(t.uncounted));
    panels_->setText(3, QStringLiteral("差异数量 %1").arg(overflow ? over : t.quantity.toString()));
    panels_->setText(4, Session::showsStockPrices()
                            ? QStringLiteral("差异金额 %1").arg(overflow ? over : t.value.format00())
                            : QString());
}

bool TFkcpd1::haveCount(const QString& message) {
    const Count& c = model_->count();
    // Only an open, unposted count passes; otherwise the given message is shown and false is
    // returned.
    if (c.id != 0 && !c.posted()) return true;
    Msg::warn(message, this);
    return false;
}

void TFkcpd1::startCount() {
    // Held for the whole method, so the notices from discard, start and load do not trigger a
    // second reload.
    const Writing own(model_->ownWrites);
    const Count& c = model_->count();
    try {
        if (c.id != 0 && !c.posted()) {
            // An unposted count is replaced only after confirmation and is discarded before the
            // new one starts.
            if (!Msg::ask(QStringLiteral("当前盘点尚未过账，确定要作废它并开始新的盘点吗？"), this)) return;
            discard(c.id);
        }
        // The all-categories entry maps to an empty category.
        const QString category = category_->currentText() == AllCategories ? QString() : category_->currentText();
        const std::optional<qint64> id = start(category, Session::operatorName());
        // No id means start refused to open a count. load() then shows whichever count the
        // database holds.
        if (!id) {
            Msg::warn(Text::AlreadyOpen, this);
            load();
            return;
        }
        Count fresh = Stocktake::load(*id);
        // A category with no goods would leave an empty open count, so it is discarded at once.
        if (fresh.lines.isEmpty()) {
            discard(*id);
            Msg::warn(QStringLiteral("没有商品可盘点！"), this);
            showCount(Count{});
            return;
        }
        showCount(fresh);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        // After a database error the window reloads so it matches what the database now holds.
        load();
    }
}

void TFkcpd1::scanCode(const QString& code) {
    const Writing own(model_->ownWrites);
    if (code.isEmpty() || !haveCount(NoCount)) return;
    try {
        // scan records the scan in the database and returns the line's new counted value; the
        // model takes that value rather than adding one itself.
        const Scan s = scan(model_->count().id, code);
        if (s.result == Scan::NotFound) {
            Msg::warn(QStringLiteral("盘点表中没有编码为 %1 的商品！").arg(code), this);
            return;
        }
        if (s.result == Scan::Ambiguous) {
            Msg::warn(QStringLiteral("编码 %1 对应多种商品，请在“实盘数量”一列直接录入！").arg(code), this);
            return;
        }
        // If the line is not in the loaded model, row is -1 and setCounted ignores it.
        const int row = model_->rowOfLine(s.lineId);
        model_->setCounted(row, s.counted);
        grid_->setCurrentIndex(model_->index(row, StocktakeModel::Counted));
        grid_->scrollTo(model_->index(row, 0));
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

void TFkcpd1::post() {
    // Checked in order: an open count, permission, a handler, then at least one counted line.
    if (!haveCount(NoCount)) return;
    if (!Session::mayZeroStock()) {
        Msg::warn(QStringLiteral("你无权盘点库存！"), this);
        return;
    }
    if (handler_->text().trimmed().isEmpty()) {
        Msg::info(Text::NoHandler, this);
        handler_->setFocus();
        return;
    }
    const Count& c = model_->count();
    // Computed without zeroing, so uncounted lines are counted as uncounted before the user
    // chooses what to do with them.
    const Totals before = totals(c.lines, false);
    if (before.counted == 0) {
        Msg::warn(QStringLiteral("还没有盘点任何商品，不能过账！"), this);
        return;
    }
    bool zero = false;
    // The choice is asked only when some lines are uncounted. "Yes" posts them as zero stock, "No"
    // leaves their stock unchanged.
    if (before.uncounted > 0)
        zero = Msg::yesNo(QStringLiteral("有 %1 种商品没有盘点。\n\n选“是”：未盘点商品的库存设为零\n选“否”：未盘点商品的库存保持不变")
                              .arg(before.uncounted),
                          this);
    try {
        // Recomputed with the chosen setting, so the confirmation shows the differences that will
        // actually be posted.
        const Totals t = totals(c.lines, zero);
        QString question = QStringLiteral("确定要过账吗？\n\n差异商品 %1 种，差异数量 %2").arg(t.differing).arg(t.quantity.toString());
        if (Session::showsStockPrices()) question += QStringLiteral("，差异金额 %1").arg(t.value.format00());
        const QStringList moved = movedSince(c.id);
        // At most ten moved goods are listed, followed by a trailing "等" when there are more. For
        // example, 12 moved → the first 10 plus "等".
        if (!moved.isEmpty())
            question += QStringLiteral("\n\n盘点开始后以下商品的库存有变动，差异仍按盘点表上的账面数量计算：\n") +
                        moved.mid(0, 10).join(QStringLiteral("、")) + (moved.size() > 10 ? QStringLiteral("等") : QString());
        if (!Msg::ask(question, this)) return;
        // Raised only after the user confirms, covering the post and the reload that follows.
        const Writing own(model_->ownWrites);
        const QString number = Stocktake::post(c.id, zero, handler_->text(), Session::operatorName());
        // An empty slip number means there were no differences, and the count simply ended.
        Msg::info(number.isEmpty() ? QStringLiteral("盘点无差异，本次盘点已结束！")
                                   : QStringLiteral("过账成功！库存异动单号：%1").arg(number),
                  this);
        // Reloads the posted count so the table locks and the state label shows the result.
        showCount(Stocktake::load(c.id));
    } catch (const DecimalOverflow& e) {
        Msg::info(QString::fromUtf8(e.what()), this);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

void TFkcpd1::hang() {
    const Count& c = model_->count();
    // Nothing is written: the count stays open in the database, and load() finds it on the next
    // open.
    if (c.id != 0 && !c.posted()) Msg::info(QStringLiteral("盘点已挂起，下次打开本窗口时继续！"), this);
    close();
}

// ------------------------------------------------------------------ printing

namespace {

Print::Column column(const char* heading, const char* field, Print::Align align, double width, bool sum = false) {
    // Turns the UTF-8 literals into a print column; sum marks columns totalled in the summary.
    return Print::Column{QString::fromUtf8(heading), QString::fromUtf8(field), align, sum, width};
}

void previewTable(const Print::Layout& layout, const QString& title, const Print::MemoryRows& rows,
                  const QList<std::pair<QString, QString>>& sums, QWidget* parent) {
    Print::Content content;
    // Headings and row field names are taken from the layout columns in the same order, so each
    // heading matches its field.
    for (const Print::Column& col : layout.columns) {
        content.headings << col.heading;
        content.fields << col.field;
    }
    content.slotTexts.insert(Print::TitleSlot, title);
    for (const auto& [slot, text] : sums) content.slotTexts.insert(slot, text);
    // Rows are passed by pointer, so the preview is opened while the caller's rows are still
    // alive.
    content.rows = &rows;
    TFdyPreview1::open(Print::layoutReport(layout, content), parent);
}

QString titleOf(const Count& c, const QString& report) {
    QString header;
    try {
        // The shop header is optional; on a database error the title starts directly with the
        // report name.
        header = dm()->shopText(QStringLiteral("mcdy"));
    } catch (const Db::Error&) {
    }
    return header + report + QStringLiteral("（%1，%2）").arg(c.category.isEmpty() ? AllCategories : c.category, c.date);
}

} // namespace

void TFkcpd1::printSheet() {
    const Count& c = model_->count();
    // Any loaded count prints, posted or not; only the empty state (id 0) is refused.
    if (c.id == 0) {
        Msg::warn(QStringLiteral("没有盘点表可打印！"), this);
        return;
    }
    Print::Layout l;
    l.name = QStringLiteral("kcpd");
    l.columns = {column("编码", "txm", Print::Align::Left, 30), column("商品名称", "ppgg", Print::Align::Left, 62),
                 column("单位", "dw", Print::Align::Center, 14), column("账面数量", "zmsl", Print::Align::Right, 22),
                 column("实盘数量", "", Print::Align::Right, 24), column("备注", "", Print::Align::Left, 28)};
    Print::MemoryRows rows;
    for (const Line& line : c.lines)
        rows.append({{"txm", line.code}, {"ppgg", line.name}, {"dw", line.unit}, {"zmsl", line.book.toString()}});
    previewTable(l, titleOf(c, QStringLiteral("库存盘点表")), rows, {}, this);
}

void TFkcpd1::printDifferences() {
    try {
        // An overflow in any difference or total aborts the whole preview with the exception's
        // message.
        previewDifferences();
    } catch (const DecimalOverflow& e) {
        Msg::info(QString::fromUtf8(e.what()), this);
    }
}

void TFkcpd1::previewDifferences() {
    const Count& c = model_->count();
    if (c.id == 0) {
        Msg::warn(QStringLiteral("没有盘点表可打印！"), this);
        return;
    }
    const bool prices = Session::showsStockPrices();
    // Same zeroing rule as the table cells and totals, so the sheet matches the screen.
    const bool zero = c.posted() && c.uncountedToZero;
    Print::Layout l;
    l.name = QStringLiteral("kcpdcy");
    l.summaryCaption = QStringLiteral("总计");
    l.columns = {column("编码", "txm", Print::Align::Left, 28), column("商品名称", "ppgg", Print::Align::Left, 56),
                 column("单位", "dw", Print::Align::Center, 12), column("账面数量", "zmsl", Print::Align::Right, 20),
                 column("实盘数量", "pdsl", Print::Align::Right, 20), column("差异数量", "cysl", Print::Align::Right, 20, true)};
    if (prices)
        l.columns << column("库存单价", "kcjg", Print::Align::Right, 20) << column("差异金额", "cyje", Print::Align::Right, 24, true);
    Print::MemoryRows rows;
    for (const Line& line : c.lines) {
        const Decimal d = difference(line, zero);
        // Lines with no difference are left out of the sheet.
        if (d.isZero()) continue;
        rows.append({{"txm", line.code}, {"ppgg", line.name}, {"dw", line.unit}, {"zmsl", line.book.toString()},
                     {"pdsl", line.counted ? line.counted->toString() : QStringLiteral("未盘")}, {"cysl", d.toString()},
                     {"kcjg", line.unitCost.toString()}, {"cyje", differenceValue(line, zero).format00()}});
    }
    const Totals t = totals(c.lines, zero);
    // The summary slots e1 and e2 carry the quantity total, plus the value total only when prices
    // are shown.
    QList<std::pair<QString, QString>> sums{{QStringLiteral("e1"), t.quantity.toString()}};
    if (prices) sums.append({QStringLiteral("e2"), t.value.format00()});
    previewTable(l, titleOf(c, QStringLiteral("库存盘点差异表")), rows, sums, this);
}
