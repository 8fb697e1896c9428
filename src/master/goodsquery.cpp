/*
 * Implements the conditional query dialog TFcxsp1 and the GoodsQuery conditions it collects. The
 * boxes and the stock combo are reset each time the dialog is shown. query() turns them into SQL
 * on one of two shared datasets chosen by mode: "kc" fills AQkcfx1 and reports stock totals, while
 * any other mode fills AQsp1 and reports the row count. The dialog is accepted only when the query
 * ran without a database error, so callers can tell a new result from a cancelled one.
 */
#include "master/goods.h"
#include "data/sql.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/session.h"
#include "ui/keys.h"
#include "ui/msg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Display text of an aggregate (a NULL sum reads "0").
QString sumText(const Dataset* ds, int pos) {
    // A closed, empty or NULL result reads as 0, for example the sums of a filter that matches no
    // row.
    if (!ds->isOpen() || ds->isEmpty() || ds->value(pos).isNull()) return QStringLiteral("0");
    return ds->dec(pos).toString();
}

} // namespace

void GoodsQuery::addConditions(Dataset* ds) const {
    // The three text conditions are always there: an empty box matches every row in which
    // the column holds a value, never a row where it is empty.
    ds->add(QStringLiteral("where lb") + Sql::LikeEscape + QStringLiteral(" and lb<>''"),
            {Sql::contains(category)});
    // Each later clause starts with "and" because the first condition always supplies "where".
    ds->add(QStringLiteral("and txm") + Sql::LikeEscape + QStringLiteral(" and txm<>''"),
            {Sql::contains(code)});
    ds->add(QStringLiteral("and ppgg") + Sql::LikeEscape + QStringLiteral(" and ppgg<>''"),
            {Sql::contains(name)});
    // Combo index 1 to 3 maps to positive, zero and negative stock; index 0, meaning all, adds
    // nothing.
    switch (stock) {
    case 1: ds->add(QStringLiteral("and kcsl>0")); break;
    case 2: ds->add(QStringLiteral("and kcsl=0")); break;
    case 3: ds->add(QStringLiteral("and kcsl<0")); break;
    default: break;
    }
}

TFcxsp1::TFcxsp1(const QString& mode, QWidget* parent) : QDialog(parent), mode_(mode) {
    setObjectName(QStringLiteral("TFcxsp1"));
    setWindowTitle(QStringLiteral("按条件查询"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto box = [this, form](const QString& name, const QString& label) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMinimumWidth(200);
        auto* l = new QLabel(label + QStringLiteral("："), this);
        l->setBuddy(e);
        form->addRow(l, e);
        return e;
    };
    lb_ = box(QStringLiteral("lb"), QStringLiteral("商品类别"));
    txm_ = box(QStringLiteral("txm"), QStringLiteral("商品编码"));
    ppgg_ = box(QStringLiteral("ppgg"), QStringLiteral("商品名称"));
    kcsl_ = new QComboBox(this);
    kcsl_->setObjectName(QStringLiteral("kcsl"));
    kcsl_->addItems({QStringLiteral("全部"), QStringLiteral("库存＞0"), QStringLiteral("库存＝0"),
                     QStringLiteral("库存＜0")});
    auto* l = new QLabel(QStringLiteral("库存数量："), this);
    l->setBuddy(kcsl_);
    form->addRow(l, kcsl_);
    v->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    query_ = new QPushButton(QStringLiteral("查询"), this);
    query_->setObjectName(QStringLiteral("cx"));
    query_->setAutoDefault(false);
    close_ = new QPushButton(QStringLiteral("关闭"), this);
    close_->setObjectName(QStringLiteral("gb"));
    close_->setAutoDefault(false);
    buttons->addWidget(query_);
    buttons->addWidget(close_);
    v->addLayout(buttons);
    connect(query_, &QPushButton::clicked, this, &TFcxsp1::query);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, close_, query_, kcsl_);
    Keys::enterPresses(kcsl_, query_);
}

// Only the mode "kc" selects AQkcfx1; every other mode, such as "sp", uses AQsp1.
Dataset* TFcxsp1::dataset() const { return mode_ == QLatin1String("kc") ? dm()->AQkcfx1 : dm()->AQsp1; }

void TFcxsp1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    lb_->clear();
    txm_->clear();
    ppgg_->clear();
    // Index 0 is the all-stock choice, so a reopened dialog starts with no stock filter.
    kcsl_->setCurrentIndex(0);
    lb_->setFocus();
}

GoodsQuery TFcxsp1::conditions() const {
    return {lb_->text(), txm_->text(), ppgg_->text(), kcsl_->currentIndex()};
}

void TFcxsp1::query() {
    const GoodsQuery q = conditions();
    Dataset* ds = dataset();
    try {
        Dataset::ControlsOff off(ds);
        if (mode_ == QLatin1String("kc")) {
            ds->clearSql();
            // Totals are read first under the same conditions, because the dataset is then
            // reopened on the rows themselves.
            ds->add(QStringLiteral("SELECT sum(kcsl),sum(kcje) FROM sp"));
            q.addConditions(ds);
            ds->open();
            const QString quantity = sumText(ds, 0);
            QString value = sumText(ds, 1);
            ds->clearSql();
            ds->add(QStringLiteral("SELECT * FROM sp"));
            q.addConditions(ds);
            ds->add(QStringLiteral("order by ppgg collate pinyin"));
            ds->open();
            // When the session may not see stock prices, the value total is passed on empty while
            // the quantity is still shown.
            if (!Session::showsStockPrices()) value.clear();
            if (onStockTotals) onStockTotals(quantity, value);
        } else {
            ds->clearSql();
            ds->add(QStringLiteral("SELECT * FROM sp"));
            q.addConditions(ds);
            ds->add(QStringLiteral("order by ppgg collate pinyin"));
            ds->open();
            if (onCount) onCount(ds->recordCount());
        }
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        // Returning before accept() leaves the dialog open after an error.
        return;
    }
    accept();
}
