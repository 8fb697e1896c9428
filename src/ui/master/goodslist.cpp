/*
 * Implements the goods list window: a grid of the goods dataset beside a category tree, with
 * commands to import, add, change, delete, query, print, print labels, export and regenerate
 * pinyin codes. The window owns its dataset and fills it lazily on first show, then reopens it for
 * each category clicked in the tree. The editor and the query dialog work on that same dataset.
 * Signals from the Changes hub make the window follow goods changed elsewhere. After each
 * operation that may change the set of rows, refreshCount() updates the count label.
 */
#include "domain/admin/changes.h"
#include "domain/master/catalogue.h"
#include "ui/master/categorytree.h"
#include "ui/master/goods.h"
#include "ui/master/import.h"
#include "ui/datasetrows.h"
#include "ui/dialogs.h"
#include "data/db.h"
#include "data/dm.h"
#include "ui/print/labelwindow.h"
#include "ui/print/preview.h"
#include "print/report.h"
#include "ui/export.h"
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

// The three format lambdas below reach columns by index (6 hyj, 17 jz, 18 plu), so reordering this
// list means updating those indexes.
QList<ColumnSpec> goodsColumns() {
    QList<ColumnSpec> cols{ColumnSpec::text("txm", "编码", 100),       ColumnSpec::text("ppgg", "商品名称", 200),
                           ColumnSpec::centred("dw", "单位", 50),      ColumnSpec::number("jj", "采购单价", 70),
                           ColumnSpec::number("xjpf", "批发单价", 70), ColumnSpec::number("xjls", "零售单价", 70),
                           ColumnSpec::number("hyj", "会员价", 70),
                           ColumnSpec::number("kcsl", "库存数量", 70), ColumnSpec::number("kcjg", "库存单价", 70),
                           ColumnSpec::number("kcje", "库存金额", 70), ColumnSpec::number("kcxx", "库存下限", 70),
                           ColumnSpec::number("kcsx", "库存上限", 70), ColumnSpec::number("slt", "数量提成", 70),
                           ColumnSpec::number("jet", "金额提成", 70),  ColumnSpec::text("ms", "商品描述", 150),
                           ColumnSpec::text("bz", "备注", 120),        ColumnSpec::text("lb", "类别", 90),
                           ColumnSpec::centred("jz", "计重", 40),      ColumnSpec::number("plu", "PLU号", 60)};
    // Weighed goods show a tick only when jz reads exactly "1"; any other value shows blank.
    cols[17].format = [](const Dataset& ds, int row) { return ds.textAt(row, QStringLiteral("jz")) == u"1" ? QStringLiteral("√") : QString(); };
    cols[6].format = [](const Dataset& ds, int row) {
        const Decimal price = ds.decAt(row, QStringLiteral("hyj"));
        return price.isZero() ? QString() : price.toString();   // none
    };
    // A PLU of "0" means none and shows blank.
    cols[18].format = [](const Dataset& ds, int row) {
        const QString plu = ds.textAt(row, QStringLiteral("plu"));
        return plu == u"0" ? QString() : plu;
    };
    return cols;
}

} // namespace

TFsp1::TFsp1(QWidget* parent)
    : ListWindow(QStringLiteral("TFsp1"), QStringLiteral("商品资料"), parent),
      ds_(new Dataset(QStringLiteral("AQsp1"), {}, this)) {
    addCountLabel();
    tree_ = new CategoryTree(this);
    setSidePanel(tree_);
    setGrid(ds_, goodsColumns());
    resize(980, 560);
    setCommands({
        {"daoru", "导入", QStyle::SP_DialogOpenButton, [this] { importGoods(); }},
        {"xin", "新增", QStyle::SP_FileIcon, [this] { add(); }},
        {"xiu", "修改", QStyle::SP_FileDialogDetailedView, [this] { modify(); }, {}, {}, 0, true},
        {"chu", "删除", QStyle::SP_TrashIcon, [this] { removeCurrent(); }, "sc"},
        {"cha", "查询", QStyle::SP_FileDialogContentsView, [this] { query(); }},
        {"dayin", "打印", QStyle::SP_ComputerIcon, [this] { print(); }},
        {"bq", "标签", QStyle::SP_FileDialogListView, [this] { printLabels(); }},
        {"daochu", "导出", QStyle::SP_DialogSaveButton, [this] { exportList(); }},
        {"", "批量生成拼音码", QStyle::SP_CustomBase, [this] { batchPinyin(); }, "pym"},
    });
    button(QStringLiteral("bq"))->setToolTip(QStringLiteral("打印条码标签"));
    // The delete and pinyin commands carry the menu keys "sc" and "pym", and their actions are
    // looked up here by those keys.
    delete_ = menuAction(QStringLiteral("sc"));
    pinyin_ = menuAction(QStringLiteral("pym"));
    connect(tree_, &CategoryTree::categoryClicked, this, &TFsp1::showCategory);
    // Goods added, changed or deleted anywhere, and stock moved, show here as they are.
    connect(Changes::hub(), &Changes::goodsChanged, this, &TFsp1::follow);
    connect(Changes::hub(), &Changes::stockChanged, this, &TFsp1::follow);
    // A bulk table replacement matters here only when it includes the goods table "sp".
    connect(Changes::hub(), &Changes::tablesReplaced, this, [this](const QStringList& tables) {
        if (tables.contains(QStringLiteral("sp"))) follow({});
    });
}

// The dataset is first opened when the window is first shown, not at construction.
void TFsp1::firstShown() { load(); }

Dataset* TFsp1::closedWithWindow() const { return ds_; }

// With all set, showCategory drops the category text and loads every category.
void TFsp1::load() { showCategory(CategoryTree::AllText, true); }

void TFsp1::showCategory(const QString& category, bool all) {
    // Msg::attempt reports a failed open; the count is refreshed either way and reads 0 while the
    // dataset is closed.
    Msg::attempt(this, [&] {
        Dataset::ControlsOff off(ds_);
        ds_->openInPinyinOrder(Catalogue::inCategory(all ? QString() : category), Catalogue::OrderField, Catalogue::OrderKeyField);
    });
    refreshCount();
}

void TFsp1::refreshCount() {
    setCount(ds_->isOpen() ? ds_->recordCount() : 0);
}

void TFsp1::importGoods() {
    if (!ready()) return;
    openImport(QStringLiteral("sp"), this);
    // Reloaded whatever the outcome: the rows come back in table order.
    reloadImported(QStringLiteral("sp"), ds_);
    refreshCount();
}

void TFsp1::add() { TFtjsp1::openAdd(this, ds_); }

void TFsp1::modify() {
    if (!ready(QStringLiteral("没有商品可修改！"))) return;
    // The editor fills its boxes from the dataset's current row.
    TFtjsp1 ed(this, ds_);
    ed.prepareModify();
    Dialogs::exec(ed);
}

void TFsp1::removeCurrent() {
    if (!ready(QStringLiteral("没有商品可删除！"))) return;
    if (!Msg::ask(QStringLiteral("确定要删除此商品么？\n\n一旦删除，对应的库存资料也会删除"), this)) return;
    // The id is read before the delete so that forgetRow drops the same row locally, without a
    // reload.
    const qint64 id = ds_->integer(QStringLiteral("id"));
    Msg::attempt(this, [&] {
        Dataset::ControlsOff off(ds_);
        Catalogue::remove(id);
        ds_->forgetRow(id);
    });
    refreshCount();
}

void TFsp1::batchPinyin() {
    if (!ds_->isOpen() || ds_->isEmpty()) return;
    // Codes a shop has chosen are overwritten: ask first.
    if (!Msg::ask(QStringLiteral("确定要为列表中的商品批量生成拼音码吗？\n\n纯数字的编码（条码）保持不变"), this)) return;
    try {
        // Works on every id now in the dataset, that is, the rows the current filter shows; the
        // result is either a refusal or the list of changed ids, and only those rows are re-read.
        const auto done = Catalogue::regenerateCodes(ds_->ids());
        if (const auto* refused = std::get_if<Words::Refusal>(&done)) {
            Msg::warn(refused->text, this);
            return;
        }
        ds_->refreshRows(std::get<QList<qint64>>(done));
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

TFcxsp1* TFsp1::makeQuery() {
    // The query dialog runs in "sp" mode on this window's dataset and refreshes the count after
    // each query.
    auto* q = new TFcxsp1(QStringLiteral("sp"), this, ds_);
    q->onCount = [this](int) { refreshCount(); };
    return q;
}

void TFsp1::query() {
    // The dialog is owned here and destroyed when query() returns.
    std::unique_ptr<TFcxsp1> q(makeQuery());
    // A new result has no sort; closing the dialog without a query keeps the one shown.
    Dialogs::exec(*q);
}

void TFsp1::print() {
    if (!ready()) return;
    Msg::attempt(this, [&] {
        const QString header = dm()->shopText(QStringLiteral("mcdy"));
        Print::ReportForm& f = Print::form(QStringLiteral("TFdysp1"));
        f.useVariant(0, header);
        // The row adapter lives on the stack, so the preview must finish inside this lambda, which
        // it does.
        DatasetRows rows(ds_);
        f.setRows(&rows);
        Print::preview(f, this);
    });
}

void TFsp1::exportList() {
    if (!ready()) return;
    exportGrid(grid(), this);
}

void TFsp1::printLabels() {
    if (!ready(QStringLiteral("没有商品可打印标签！"))) return;
    auto goodsAt = [this](int row) {
        // Each label takes code, name, unit, retail price and a fixed 1.
        return Print::LabelGoods{ds_->textAt(row, QStringLiteral("txm")), ds_->textAt(row, QStringLiteral("ppgg")),
                                 ds_->textAt(row, QStringLiteral("dw")), ds_->decAt(row, QStringLiteral("xjls")), 1};
    };
    QList<Print::LabelGoods> all;
    for (int r = 0; r < ds_->recordCount(); ++r) all << goodsAt(r);
    // The first list is the current row only; a recNo below 0 falls back to row 0. The second list
    // holds every row.
    TFbqdy1 dialog({goodsAt(std::max(0, ds_->recNo()))}, all, this);
    Dialogs::exec(dialog);
}
