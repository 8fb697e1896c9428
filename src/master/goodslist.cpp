/*
 * Implements the goods list window TFsp1: a category tree beside a grid over the shared AQsp1
 * dataset, with a toolbar for import, add, modify, delete, query, print, label printing and
 * export. Picking a tree node rebuilds the dataset's SQL and reopens it; the query dialog replaces
 * that SQL with its own conditions. The row count label is refreshed after actions that can change
 * the rows. Most actions first require the dataset to be open.
 */
#include "master/categorytree.h"
#include "master/goods.h"
#include "master/import.h"
#include "master/mastercommon.h"
#include "master/pinyin.h"
#include "data/db.h"
#include "data/dm.h"
#include "print/labelwindow.h"
#include "print/report.h"
#include "records/export.h"
#include "ui/msg.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

QList<ColumnSpec> goodsColumns() {
    return {ColumnSpec::text("txm", "编码", 100),       ColumnSpec::text("ppgg", "商品名称", 200),
            ColumnSpec::centred("dw", "单位", 50),      ColumnSpec::number("jj", "采购单价", 70),
            ColumnSpec::number("xjpf", "批发单价", 70), ColumnSpec::number("xjls", "零售单价", 70),
            ColumnSpec::number("kcsl", "库存数量", 70), ColumnSpec::number("kcjg", "库存单价", 70),
            ColumnSpec::number("kcje", "库存金额", 70), ColumnSpec::number("slt", "数量提成", 70),
            ColumnSpec::number("jet", "金额提成", 70),  ColumnSpec::text("ms", "商品描述", 150),
            ColumnSpec::text("bz", "备注", 120),        ColumnSpec::text("lb", "类别", 90)};
}

// Shown by guardOpen when an action needs rows but the dataset has not been opened.
const QString NotOpen = QStringLiteral("数据表未打开，请先查询！");

} // namespace

TFsp1::TFsp1(QWidget* parent) : ListWindow(QStringLiteral("TFsp1"), QStringLiteral("商品资料"), parent) {
    addCountLabel();

    QToolButton* daoru = addButton(QStringLiteral("daoru"), QStringLiteral("导入"), QStyle::SP_DialogOpenButton);
    QToolButton* xin = addButton(QStringLiteral("xin"), QStringLiteral("新增"), QStyle::SP_FileIcon);
    QToolButton* xiu = addButton(QStringLiteral("xiu"), QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView);
    QToolButton* chu = addButton(QStringLiteral("chu"), QStringLiteral("删除"), QStyle::SP_TrashIcon);
    QToolButton* cha = addButton(QStringLiteral("cha"), QStringLiteral("查询"), QStyle::SP_FileDialogContentsView);
    QToolButton* dayin = addButton(QStringLiteral("dayin"), QStringLiteral("打印"), QStyle::SP_ComputerIcon);
    QToolButton* bq = addButton(QStringLiteral("bq"), QStringLiteral("标签"), QStyle::SP_FileDialogListView);
    bq->setToolTip(QStringLiteral("打印条码标签"));
    QToolButton* daochu = addButton(QStringLiteral("daochu"), QStringLiteral("导出"), QStyle::SP_DialogSaveButton);
    QToolButton* guan = addButton(QStringLiteral("guan"), QStringLiteral("关闭"), QStyle::SP_DialogCloseButton);

    tree_ = new CategoryTree(this);
    setSidePanel(tree_);
    DataGrid* g = setGrid(dm()->AQsp1, goodsColumns());
    resize(980, 560);

    delete_ = new QAction(QStringLiteral("删除"), this);
    delete_->setObjectName(QStringLiteral("sc"));
    pinyin_ = new QAction(QStringLiteral("批量生成拼音码"), this);
    pinyin_->setObjectName(QStringLiteral("pym"));
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint& p) {
        QMenu m(this);
        m.addAction(delete_);
        m.addAction(pinyin_);
        m.exec(g->viewport()->mapToGlobal(p));
    });

    connect(daoru, &QToolButton::clicked, this, &TFsp1::importGoods);
    connect(xin, &QToolButton::clicked, this, &TFsp1::add);
    connect(xiu, &QToolButton::clicked, this, &TFsp1::modify);
    connect(chu, &QToolButton::clicked, this, &TFsp1::removeCurrent);
    connect(cha, &QToolButton::clicked, this, &TFsp1::query);
    connect(dayin, &QToolButton::clicked, this, &TFsp1::print);
    connect(bq, &QToolButton::clicked, this, &TFsp1::printLabels);
    connect(daochu, &QToolButton::clicked, this, &TFsp1::exportList);
    connect(delete_, &QAction::triggered, this, &TFsp1::removeCurrent);
    connect(pinyin_, &QAction::triggered, this, &TFsp1::batchPinyin);
    connect(g, &DataGrid::rowActivated, this, &TFsp1::modify);
    connect(tree_, &CategoryTree::categoryClicked, this, &TFsp1::showCategory);
    setCloseButton(guan);
}

// Data is loaded on first display rather than in the constructor, showing all categories.
void TFsp1::firstShown() { load(); }

Dataset* TFsp1::closedWithWindow() const { return dm()->AQsp1; }

void TFsp1::load() { showCategory(CategoryTree::AllText, true); }

void TFsp1::showCategory(const QString& category, bool all) {
    Dataset* ds = dm()->AQsp1;
    try {
        Master::ControlsOff off(ds);
        ds->clearSql();
        ds->add(QStringLiteral("select * from sp"));
        // Only a category node adds a filter; the root passes all=true and lists every row,
        // whatever its text.
        if (!all) ds->add(QStringLiteral("where lb=? collate nocase"), {category});
        ds->add(QStringLiteral("order by ppgg collate pinyin"));
        ds->open();
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
    // A freshly opened result is in SQL order, so any sort set by clicking a grid title is
    // cleared.
    Master::clearTitleSort(grid());
    refreshCount();
}

void TFsp1::refreshCount() {
    Dataset* ds = dm()->AQsp1;
    // A closed dataset counts as zero rows.
    setCount(ds->isOpen() ? ds->recordCount() : 0);
}

bool TFsp1::guardOpen() {
    if (dm()->AQsp1->isOpen()) return true;
    Msg::warn(NotOpen, this);
    return false;
}

void TFsp1::importGoods() {
    if (!guardOpen()) return;
    openImport(QStringLiteral("sp"), this);
    // Reloaded whatever the outcome: the rows come back in table order.
    reloadImported(QStringLiteral("sp"));
    refreshCount();
}

// Adding needs no open dataset, unlike modify and delete.
void TFsp1::add() { TFtjsp1::openAdd(this, dm()->AQsp1); }

void TFsp1::modify() {
    if (!guardOpen()) return;
    if (dm()->AQsp1->isEmpty()) {
        Msg::warn(QStringLiteral("没有商品可修改！"), this);
        return;
    }
    // The editor works on the current row of AQsp1 and lives only for the duration of the exec
    // call.
    TFtjsp1 ed(this, dm()->AQsp1);
    ed.prepareModify();
    ed.exec();
}

void TFsp1::removeCurrent() {
    if (!guardOpen()) return;
    Dataset* ds = dm()->AQsp1;
    if (ds->isEmpty()) {
        Msg::warn(QStringLiteral("没有商品可删除！"), this);
        return;
    }
    if (!Msg::ask(QStringLiteral("确定要删除此商品么？\n\n一旦删除，对应的库存资料也会删除"), this)) return;
    try {
        ds->remove();
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
    // The count is refreshed even after a failed remove.
    refreshCount();
}

void TFsp1::batchPinyin() {
    Dataset* ds = dm()->AQsp1;
    // Quietly does nothing when there are no rows, where the other actions warn.
    if (!ds->isOpen() || ds->isEmpty()) return;
    // Codes a shop has chosen are overwritten: ask first.
    if (!Msg::ask(QStringLiteral("确定要为列表中的商品批量生成拼音码吗？\n\n纯数字的编码（条码）保持不变"), this)) return;
    // The current row is remembered so the cursor returns to it once every row has been visited.
    const int keep = ds->recNo();
    try {
        Master::ControlsOff off(ds);
        // All rows are written in one transaction, so on an error none of the new codes are kept.
        Db::Transaction tx;
        for (int r = 0; r < ds->recordCount(); ++r) {
            ds->setRecNo(r);
            ds->edit();
            ds->setText(QStringLiteral("txm"),
                        regeneratedCode(ds->text(QStringLiteral("ppgg")), ds->text(QStringLiteral("txm"))));
            ds->post();
        }
        tx.commit();
        ds->setRecNo(keep);
    } catch (const Db::Error& e) {
        // cancel() drops the row left in edit state by the failing step.
        ds->cancel();
        Msg::error(e.text(), this);
        // The rows in memory may run ahead of the rolled-back table.
        try { ds->reopen(); } catch (const Db::Error&) {}
    }
}

TFcxsp1* TFsp1::makeQuery() {
    auto* q = new TFcxsp1(QStringLiteral("sp"), this);
    // The dialog reports its row count through this callback, so the label follows the new result.
    q->onCount = [this](int) { refreshCount(); };
    return q;
}

void TFsp1::query() {
    // The dialog is owned here and destroyed when query() returns, whatever its result.
    std::unique_ptr<TFcxsp1> q(makeQuery());
    // A new result has no sort; closing the dialog without a query keeps the one shown.
    if (q->exec() == QDialog::Accepted) Master::clearTitleSort(grid());
}

void TFsp1::print() {
    if (!guardOpen()) return;
    try {
        const QString header = dm()->shopText(QStringLiteral("mcdy"));
        Print::ReportForm& f = Print::form(QStringLiteral("TFdysp1"));
        // Variant 0 of the report is used, with the shop text stored under mcdy as the header.
        f.useVariant(0, header);
        // The row source is a local object, valid only during the preview call.
        Master::DatasetRows rows(dm()->AQsp1);
        f.setRows(&rows);
        f.preview(this);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

void TFsp1::exportList() {
    if (!guardOpen()) return;
    exportGrid(grid(), this);
}

void TFsp1::printLabels() {
    if (!guardOpen()) return;
    Dataset* ds = dm()->AQsp1;
    if (ds->isEmpty()) {
        Msg::warn(QStringLiteral("没有商品可打印标签！"), this);
        return;
    }
    // Each label takes the code, name, unit and retail price of a row, with a count of 1.
    auto goodsAt = [ds](int row) {
        return Print::LabelGoods{ds->textAt(row, QStringLiteral("txm")), ds->textAt(row, QStringLiteral("ppgg")),
                                 ds->textAt(row, QStringLiteral("dw")), ds->decAt(row, QStringLiteral("xjls")), 1};
    };
    QList<Print::LabelGoods> all;
    for (int r = 0; r < ds->recordCount(); ++r) all << goodsAt(r);
    // The dialog gets the current row as its initial selection, with recNo clamped to at least 0,
    // together with every row in the list.
    TFbqdy1 dialog({goodsAt(std::max(0, ds->recNo()))}, all, this);
    dialog.exec();
}
