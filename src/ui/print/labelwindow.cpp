/*
 * Lets the operator choose goods for barcode labels, type a label count for each, pick a label
 * sheet and a printer, and then opens the preview of the built label pages. The constructor keeps
 * two goods lists, the current row and the whole query. When both are non-empty, two radio buttons
 * choose which list fill() loads into the table, and fill() keeps that list in shown_. Each count
 * cell holds its last accepted number in Qt::UserRole, and the itemChanged handler keeps that
 * number between 0 and 999. goods() reads the counts from that role, and preview() checks the
 * total, saves the sheet and printer settings, and opens the preview window.
 */
#include "ui/print/labelwindow.h"
#include "data/pcsettings.h"
#include "ui/print/preview.h"
#include "ui/print/printerbox.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Index of the "张数" column, the fifth header; the four columns before it are read-only.
constexpr int CountColumn = 4;
// Cap on the sum of all counts in one preview; for example 3 goods at 800 labels each make 2400
// and are refused.
constexpr int MaxLabels = 2000;

} // namespace

TFbqdy1::TFbqdy1(const QList<Print::LabelGoods>& current, const QList<Print::LabelGoods>& all, QWidget* parent)
    : QDialog(parent), currentGoods_(current), allGoods_(all) {
    setObjectName(QStringLiteral("TFbqdy1"));
    setWindowTitle(QStringLiteral("打印条码标签"));
    auto* v = new QVBoxLayout(this);
    // The radio buttons exist only when both lists have goods; otherwise current_ and all_ stay
    // null and the accessors return null.
    if (!current.isEmpty() && !all.isEmpty()) {
        auto* row = new QHBoxLayout;
        current_ = new QRadioButton(QStringLiteral("当前商品"), this);
        current_->setObjectName(QStringLiteral("dqsp"));
        all_ = new QRadioButton(QStringLiteral("当前查询的全部商品（%1种）").arg(all.size()), this);
        all_->setObjectName(QStringLiteral("qbsp"));
        current_->setChecked(true);
        row->addWidget(current_);
        row->addWidget(all_);
        row->addStretch();
        v->addLayout(row);
        // Only current_ needs a handler. Checking all_ switches current_ off, which fires
        // toggled(false) and loads allGoods_. A refill rebuilds the rows from the list's own
        // counts, so counts typed for the other list are dropped.
        connect(current_, &QRadioButton::toggled, this, [this](bool on) { fill(on ? currentGoods_ : allGoods_); });
    }
    table_ = new QTableWidget(0, 5, this);
    table_->setObjectName(QStringLiteral("mx"));
    table_->setHorizontalHeaderLabels({QStringLiteral("编码"), QStringLiteral("商品名称"), QStringLiteral("单位"),
                                       QStringLiteral("零售单价"), QStringLiteral("张数")});
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // AnyKeyPressed lets a typed digit start editing the current count cell directly.
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->setToolTip(QStringLiteral("在“张数”一列录入每种商品要打印的标签张数"));
    v->addWidget(table_, 1);
    // A typed count that is not a whole number from 0 to 999 goes back to what it was.
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        // Only the count column is checked; fill() blocks signals while it builds the rows, so
        // this runs only for edits.
        if (it->column() != CountColumn) return;
        bool ok = false;
        const int n = it->text().trimmed().toInt(&ok);
        // UserRole holds the last accepted count; typing "abc" or "1000" puts that value back into
        // the text.
        const int before = it->data(Qt::UserRole).toInt();
        if (!ok || n < 0 || n > 999) {
            // The blocker stops setText from firing itemChanged again and running this handler on
            // its own change.
            const QSignalBlocker block(table_);
            it->setText(QString::number(before));
            Msg::info(QStringLiteral("张数应为0至999的整数！"), this);
            return;
        }
        const QSignalBlocker block(table_);
        it->setData(Qt::UserRole, n);
        // Writing the parsed number back normalises the text, so " 05 " is shown as "5".
        it->setText(QString::number(n));
    });

    const PcSettings::Labels saved = PcSettings::labels();
    auto* g = new QGridLayout;
    size_ = new QComboBox(this);
    size_->setObjectName(QStringLiteral("bqgg"));
    for (const Print::LabelSheet& s : Print::labelSheets()) size_->addItem(s.caption);
    // A saved sheet index past the end of the list is lowered to the last sheet.
    size_->setCurrentIndex(std::min<int>(saved.stock, int(Print::labelSheets().size()) - 1));
    printer_ = printerBox(this, QStringLiteral("dyj"), saved.printer);
    g->addWidget(buddyLabel(QStringLiteral("标签规格"), size_, this), 0, 0);
    g->addWidget(size_, 0, 1);
    g->addWidget(buddyLabel(QStringLiteral("打印机"), printer_, this), 1, 0);
    g->addWidget(printer_, 1, 1);
    g->setColumnStretch(1, 1);
    v->addLayout(g);

    v->addLayout(buttonRow(this, {{&preview_, "yl", "预览"}, {&close_, "gb", "关闭"}}));
    connect(preview_, &QPushButton::clicked, this, &TFbqdy1::preview);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, close_, preview_, printer_);
    resize(640, 420);
    // With no current goods the whole list is shown, and no choice is offered.
    fill(current.isEmpty() ? all : current);
}

void TFbqdy1::fill(const QList<Print::LabelGoods>& goods) {
    // Blocking signals keeps the validator from reacting to the items created below.
    const QSignalBlocker block(table_);
    shown_ = goods;
    table_->setRowCount(int(goods.size()));
    for (int r = 0; r < goods.size(); ++r) {
        const Print::LabelGoods& g = goods[r];
        const QStringList texts{g.code, g.name, g.unit, g.price.format00()};
        for (int c = 0; c < texts.size(); ++c) {
            auto* it = new QTableWidgetItem(texts[c]);
            // The code, name, unit and price cells cannot be edited; only the count can.
            it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            if (c == 3) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(r, c, it);
        }
        auto* count = new QTableWidgetItem(QString::number(g.count));
        // Seeds UserRole with the goods' own count, so the validator has a value to restore to.
        count->setData(Qt::UserRole, g.count);
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        count->setBackground(QColor(0xE0, 0xFF, 0xFF));
        table_->setItem(r, CountColumn, count);
    }
    // Puts the cursor on the first count, so typing starts editing it at once.
    if (!goods.isEmpty()) table_->setCurrentCell(0, CountColumn);
}

// Copies the shown list and replaces each count with the accepted value in UserRole, not the cell
// text. The loop stops at whichever is shorter, the list or the table's rows.
QList<Print::LabelGoods> TFbqdy1::goods() const {
    QList<Print::LabelGoods> out = shown_;
    for (int r = 0; r < out.size() && r < table_->rowCount(); ++r)
        out[r].count = table_->item(r, CountColumn)->data(Qt::UserRole).toInt();
    return out;
}

void TFbqdy1::preview() {
    const QList<Print::LabelGoods> list = goods();
    int total = 0;
    for (const Print::LabelGoods& g : list) total += g.count;
    // A total of zero means every count is 0, and there is nothing to print.
    if (total == 0) {
        Msg::info(QStringLiteral("没有标签可打印！"), this);
        return;
    }
    if (total > MaxLabels) {
        Msg::info(QStringLiteral("标签张数不可超过%1张！").arg(MaxLabels), this);
        return;
    }
    // The printer and sheet are saved only once the counts pass both checks.
    PcSettings::setLabels({chosenPrinter(printer_), size_->currentIndex()});
    Print::LabelPages pages = Print::labelPages(list, size_->currentIndex());
    // Goods whose code cannot become a barcode still get labels; the operator is told which labels
    // carry only the code.
    if (!pages.unencodable.isEmpty())
        Msg::info(QStringLiteral("以下商品编码不能做成条码，标签上只印编码：\n") + pages.unencodable.join(u'\n'), this);
    // Passes the chosen printer name; "" stands for the default printer.
    TFdyPreview1::open(std::move(pages.doc), this, chosenPrinter(printer_));
}
