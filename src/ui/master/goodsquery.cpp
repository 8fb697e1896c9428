/*
 * Query dialog that filters goods by category, code, name and stock state. One class serves the
 * goods list in "sp" mode and the stock view in "kc" mode. run() reopens the chosen dataset with
 * Catalogue::search and reports back through onCount or onStockTotals.
 */
#include "ui/master/goods.h"
#include "domain/master/catalogue.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/session.h"
#include "ui/keys.h"
#include "ui/msg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

TFcxsp1::TFcxsp1(const QString& mode, QWidget* parent, Dataset* rows)
    : QueryDialog(QStringLiteral("TFcxsp1"), QStringLiteral("按条件查询"), parent), mode_(mode), rows_(rows) {
    lb_ = addText(QStringLiteral("lb"), QStringLiteral("商品类别："));
    txm_ = addText(QStringLiteral("txm"), QStringLiteral("商品编码："));
    ppgg_ = addText(QStringLiteral("ppgg"), QStringLiteral("商品名称："));
    for (QLineEdit* e : {lb_, txm_, ppgg_}) e->setMinimumWidth(200);
    kcsl_ = addList(QStringLiteral("kcsl"), QStringLiteral("库存数量："),
                    {QStringLiteral("全部"), QStringLiteral("库存＞0"), QStringLiteral("库存＝0"), QStringLiteral("库存＜0")});
    addButtons(QStringLiteral("cx"), QStringLiteral("查询"), QStringLiteral("gb"), QStringLiteral("关闭"));
    // Enter moves on to the stock choice, and there runs the query.
    Keys::enterPresses(ppgg_, nullptr);
    Keys::install(this, closeButton(), runButton(), kcsl_);
    Keys::enterPresses(kcsl_, runButton());
}

Dataset* TFcxsp1::dataset() const {
    // An explicit dataset wins; otherwise the mode picks the shared stock dataset or the shared
    // goods dataset.
    if (rows_) return rows_;
    return mode_ == QLatin1String("kc") ? dm()->AQkcfx1 : dm()->AQsp1;
}

GoodsQuery TFcxsp1::conditions() const {
    // The kcsl index 0 to 3 follows the list order: all, >0, =0, <0.
    return {lb_->text(), txm_->text(), ppgg_->text(), kcsl_->currentIndex()};
}

bool TFcxsp1::run() {
    const GoodsQuery q = conditions();
    Dataset* ds = dataset();
    return Msg::attempt(this, [&] {
        Dataset::ControlsOff off(ds);
        if (mode_ == QLatin1String("kc")) {
            const Catalogue::StockTotals t = Chain::reading(books, [&] { return Catalogue::stockTotals(q); });
            ds->openInPinyinOrder(Chain::inBooks(Catalogue::search(q), books), Catalogue::OrderField, Catalogue::OrderKeyField);
            // The stock value is sent blank when the session may not see stock prices.
            const QString value = Session::showsStockPrices() ? t.value.toString() : QString();
            if (onStockTotals) onStockTotals(t.quantity.toString(), value);
        } else {
            ds->openInPinyinOrder(Catalogue::search(q), Catalogue::OrderField, Catalogue::OrderKeyField);
            if (onCount) onCount(ds->recordCount());
        }
    });
}
