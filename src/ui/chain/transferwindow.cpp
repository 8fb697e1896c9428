/*
 * Runs the transfer window, whose role is fixed when it is built: a shop lists transfers waiting
 * to be received and can book them in, while head office only watches those in transit. refresh()
 * fills the upper table from Transfers and keeps the whole list in list_. showLines() fills the
 * lower table from list_ for the current row. receive() reads the typed received quantities back
 * from the lower table, sends them as a Transfers::Receipt, and refreshes.
 */
#include "ui/chain/transferwindow.h"
#include "domain/chain/chain.h"
#include "data/db.h"
#include "data/session.h"
#include "domain/slips/slipdomain.h"
#include "ui/dialogs.h"
#include "ui/msg.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Gives both tables single-row selection, a stretched last column and no row numbers.
QTableWidget* table(QWidget* parent, const QString& name, const QStringList& headings) {
    auto* t = new QTableWidget(0, int(headings.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headings);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Cells are read-only unless editable is passed, so only cells built with it can be typed in.
QTableWidgetItem* cell(const QString& text, bool editable = false) {
    auto* i = new QTableWidgetItem(text);
    if (!editable) i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}

// Figures sit to the right, as in every list of the program.
QTableWidgetItem* figure(const QString& text, bool editable = false) {
    QTableWidgetItem* i = cell(text, editable);
    i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

// The received quantity column of the lines.
constexpr int Received = 5;

} // namespace

const QString TFdbrk1::NeedsChain = QStringLiteral("调拨只用于连锁的门店和总部，请先在“连锁设置”中加入连锁！");

// A single shop gets the NeedsChain warning and no window.
void TFdbrk1::open(QWidget* parent) {
    if (Chain::role() == Chain::Role::Single) {
        Msg::warn(NeedsChain, parent);
        return;
    }
    TFdbrk1 w(parent);
    Dialogs::exec(w);
}

TFdbrk1::TFdbrk1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFdbrk1"));
    // atShop_ is fixed here from Chain::role, and everything that follows depends on it.
    atShop_ = Chain::role() == Chain::Role::Shop;
    setWindowTitle(atShop_ ? QStringLiteral("调拨入库") : QStringLiteral("在途调拨"));
    auto* v = new QVBoxLayout(this);
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("bt"));
    v->addWidget(caption_);
    transfers_ = table(this, QStringLiteral("DBGrid1"),
                       {QStringLiteral("调出门店"), QStringLiteral("调拨单号"), QStringLiteral("调入门店"), QStringLiteral("日期"),
                        QStringLiteral("合计数量"), QStringLiteral("合计金额")});
    transfers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    transfers_->setColumnWidth(1, 180);   // a transfer's whole number
    v->addWidget(transfers_, 1);
    lines_ = table(this, QStringLiteral("DBGrid2"),
                   {QStringLiteral("条形码"), QStringLiteral("品名规格"), QStringLiteral("单位"), QStringLiteral("调出数量"),
                    QStringLiteral("成本价"), QStringLiteral("实收数量")});
    v->addWidget(lines_, 1);
    auto* bottom = new QHBoxLayout;
    note_ = new QLineEdit(this);
    note_->setObjectName(QStringLiteral("bz"));
    note_->setToolTip(QStringLiteral("实收数量与调出数量不同时写明差异"));
    QLabel* noteLabel = buddyLabel(QStringLiteral("差异说明"), note_, this);
    bottom->addWidget(noteLabel);
    bottom->addWidget(note_, 1);
    receive_ = new QPushButton(QStringLiteral("收货"), this);
    receive_->setObjectName(QStringLiteral("sh"));
    refresh_ = new QPushButton(QStringLiteral("刷新"), this);
    refresh_->setObjectName(QStringLiteral("sx"));
    close_ = new QPushButton(QStringLiteral("关闭"), this);
    close_->setObjectName(QStringLiteral("gb"));
    bottom->addWidget(receive_);
    bottom->addWidget(refresh_);
    bottom->addWidget(close_);
    v->addLayout(bottom);
    // Head office only watches.
    noteLabel->setVisible(atShop_);
    note_->setVisible(atShop_);
    if (!atShop_) bottom->insertStretch(0, 1);
    receive_->setVisible(atShop_);
    // At head office the lines table takes no edits at all; at a shop only the received column's
    // cells are editable.
    if (!atShop_) lines_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // Moving to another transfer redraws its lines.
    connect(transfers_, &QTableWidget::currentCellChanged, this, [this] { showLines(); });
    connect(receive_, &QPushButton::clicked, this, [this] { receive(); });
    connect(refresh_, &QPushButton::clicked, this, [this] { refresh(); });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 480);
    refresh();
}

void TFdbrk1::refresh() {
    try {
        list_ = atShop_ ? Transfers::pending() : Transfers::inTransit();
    } catch (const Db::Error& e) {
        // A failed read leaves an empty list, so the caption counts 0 and no lines show.
        list_.clear();
        Msg::error(e.text(), this);
    }
    caption_->setText(atShop_ ? QStringLiteral("待收货的调拨单：%1 张").arg(list_.size())
                              : QStringLiteral("在途的调拨单：%1 张").arg(list_.size()));
    // Signals stay blocked to the end of refresh, so refilling rows and choosing the first one do
    // not call showLines. It runs once, explicitly, at the end.
    const QSignalBlocker quiet(transfers_);
    transfers_->setRowCount(int(list_.size()));
    for (int r = 0; r < list_.size(); ++r) {
        const Transfers::Transfer& t = list_[r];
        const QStringList texts{t.from, t.number, t.to, t.date};
        for (int c = 0; c < texts.size(); ++c) transfers_->setItem(r, c, cell(texts[c]));
        transfers_->setItem(r, 4, figure(t.quantity.toString()));
        transfers_->setItem(r, 5, figure(t.amount.format00()));
    }
    if (!list_.isEmpty()) transfers_->setCurrentCell(0, 0);
    // The difference note belongs to one receipt, so it is cleared on each reload.
    note_->clear();
    showLines();
}

void TFdbrk1::showLines() {
    const int r = transfers_->currentRow();
    // The lower table is emptied first, so nothing stale remains when there is no current
    // transfer.
    lines_->setRowCount(0);
    if (r < 0 || r >= list_.size()) return;
    const QList<Transfers::Line>& lines = list_[r].lines;
    lines_->setRowCount(int(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const Transfers::Line& l = lines[i];
        const QStringList texts{l.code, l.name, l.unit};
        for (int c = 0; c < texts.size(); ++c) lines_->setItem(i, c, cell(texts[c]));
        lines_->setItem(i, 3, figure(l.quantity.toString()));
        // A cost keeps its four decimals where it has them.
        lines_->setItem(i, 4, figure(l.price.toFixed(std::max(2, l.price.decimalsUsed()))));
        // Received as sent unless typed otherwise.
        lines_->setItem(i, Received, figure(l.quantity.toString(), atShop_));
    }
}

bool TFdbrk1::receive() {
    const int r = transfers_->currentRow();
    // Only a shop with a transfer chosen may receive.
    if (!atShop_ || r < 0 || r >= list_.size()) {
        Msg::info(QStringLiteral("请先选择要收货的调拨单！"), this);
        return false;
    }
    const Transfers::Transfer& t = list_[r];
    Transfers::Receipt receipt{t.from, t.number, {}, note_->text(), Session::operatorName(), Session::operatorName()};
    // Every line's received quantity must parse; the first that does not stops the receipt and
    // makes its cell current. The quantities follow the lines' order.
    for (int i = 0; i < lines_->rowCount(); ++i) {
        const QString typed = lines_->item(i, Received) ? lines_->item(i, Received)->text().trimmed() : QString();
        const std::optional<Decimal> q = Decimal::parse(typed);
        if (!q) {
            Msg::info(QStringLiteral("第%1行的实收数量必须是数字！").arg(i + 1), this);
            lines_->setCurrentCell(i, Received);
            return false;
        }
        receipt.quantities << *q;
    }
    QString number;
    // A Slips::Refused is shown as information and a database error as an error. Either one leaves
    // the window as it was for another try.
    try {
        number = Transfers::receive(receipt);
    } catch (const Slips::Refused& e) {
        Msg::info(e.text(), this);
        return false;
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        return false;
    }
    // On success the new 调拨入库 number is reported and the lists are reloaded.
    Msg::info(QStringLiteral("调拨单 %1 已收货，调拨入库单号：%2").arg(t.number, number), this);
    refresh();
    return true;
}
