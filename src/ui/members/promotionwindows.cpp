/*
 * Holds the promotion windows: a list of promotions, an editor for one promotion, and a sales
 * report over promotions. The list TFcxgl1 shows the rows of its Dataset through column formatters
 * and hands that same Dataset to the editor TFtjcx1. In Modify mode the editor reads the current
 * row. On save it builds a Promotions::Entry from its widgets, checks it against today, and writes
 * it. It then either adopts the new row or refreshes the changed one in the list. The report
 * TFcxtj1 fills its grid and totals in run(), and printReport() reuses the totals from the last
 * run.
 */
#include "ui/members/promotionwindows.h"
#include "data/clock.h"
#include "data/dataset.h"
#include "domain/master/catalogue.h"
#include "ui/master/refusal.h"
#include "ui/datagrid.h"
#include "ui/daterange.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/panelbar.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Day names indexed from 0 for Monday; the weekday digits 1 to 7 stored in "xq" map onto them
// after subtracting one.
const QStringList WeekdayNames{"一", "二", "三", "四", "五", "六", "日"};

// Formats the list's "价格或折扣" cell. A non-zero promotion price wins. Otherwise a non-zero rate is
// shown as tenths followed by 折, so a rate of 0.9 becomes nine 折. When both are zero the cell is
// empty.
QString percentOrPrice(const Dataset& ds, int row) {
    const Decimal price = ds.decAt(row, QStringLiteral("jg")), rate = ds.decAt(row, QStringLiteral("zk"));
    if (!price.isZero()) return price.format00();
    return rate.isZero() ? QString() : (rate * Decimal::fromInt(10)).toString() + QStringLiteral("折");
}

} // namespace

// ================================================================== editor

TFtjcx1::TFtjcx1(Mode mode, Dataset* ds, QWidget* parent) : QDialog(parent), mode_(mode), ds_(ds) {
    setObjectName(QStringLiteral("TFtjcx1"));
    setWindowTitle(mode == Add ? QStringLiteral("新增促销") : QStringLiteral("修改促销"));
    auto* v = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    v->addLayout(g);
    int row = 0;
    // Captures row by reference, so each call places its caption and box on whatever row the
    // counter holds at that moment; the label goes in column col and the box in col + 1, spanning
    // span columns.
    auto put = [&](const QString& caption, QWidget* box, int col = 0, int span = 1) {
        g->addWidget(buddyLabel(caption, box, this), row, col);
        g->addWidget(box, row, col + 1, 1, span);
    };
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("mc"));
    name_->setMinimumWidth(220);
    put(QStringLiteral("促销名称"), name_, 0, 3);
    ++row;
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("lx"));
    // The item order matters: items 0 to 2 get the tooltips below by index.
    kind_->addItems({Pricing::Kind::Special, Pricing::Kind::Discount, Pricing::Kind::Nth});
    kind_->setItemData(0, QStringLiteral("某商品按特价销售"), Qt::ToolTipRole);
    kind_->setItemData(1, QStringLiteral("某类别或全部商品按零售价打折"), Qt::ToolTipRole);
    kind_->setItemData(2, QStringLiteral("同一商品每第N件按某价格或折扣"), Qt::ToolTipRole);
    put(QStringLiteral("促销方式"), kind_);
    ++row;
    code_ = new QLineEdit(this);
    code_->setObjectName(QStringLiteral("txm"));
    code_->setPlaceholderText(QStringLiteral("输入或扫描商品编码，回车"));
    put(QStringLiteral("商品编码"), code_);
    goodsName_ = new QLabel(this);
    goodsName_->setObjectName(QStringLiteral("ppgg"));
    g->addWidget(goodsName_, row, 2, 1, 2);
    ++row;
    category_ = new QComboBox(this);
    category_->setObjectName(QStringLiteral("lb"));
    // Index 0 stands for all goods; entry() turns it into an empty category.
    category_->addItem(QStringLiteral("全部商品"));
    try {
        category_->addItems(Promotions::categories());
    } catch (const Db::Error&) {
        // Without the list, all goods can still be chosen.
    }
    put(QStringLiteral("商品类别"), category_);
    ++row;
    price_ = new NumberEdit(this, false, NumberEdit::Decimal);
    price_->setObjectName(QStringLiteral("jg"));
    price_->setMaximum(Limits::Price);
    price_->setRoundOnLeave(true);
    put(QStringLiteral("促销价"), price_);
    rate_ = new NumberEdit(this, false, NumberEdit::Decimal);
    rate_->setObjectName(QStringLiteral("zk"));
    rate_->setToolTip(QStringLiteral("付零售价的比例：0.9 即九折，0.5 即半价"));
    put(QStringLiteral("折扣率"), rate_, 2);
    ++row;
    nth_ = new NumberEdit(this, false, NumberEdit::Integer);
    nth_->setObjectName(QStringLiteral("ns"));
    nth_->setToolTip(QStringLiteral("同一商品每第几件享受促销价（如 2：第二件半价）"));
    put(QStringLiteral("第N件"), nth_);
    ++row;
    from_ = dateBox(this, QStringLiteral("ksrq"));
    to_ = dateBox(this, QStringLiteral("jsrq"));
    keepDatesOrdered(from_, to_);
    put(QStringLiteral("开始日期"), from_);
    put(QStringLiteral("结束日期"), to_, 2);
    ++row;
    start_ = new QLineEdit(this);
    start_->setObjectName(QStringLiteral("kssj"));
    start_->setPlaceholderText(QStringLiteral("如 17:00，全天不填"));
    end_ = new QLineEdit(this);
    end_->setObjectName(QStringLiteral("jssj"));
    end_->setPlaceholderText(QStringLiteral("如 21:00"));
    put(QStringLiteral("每天从"), start_);
    put(QStringLiteral("到"), end_, 2);
    ++row;
    auto* days = new QHBoxLayout;
    // Checkboxes are keyed 1 to 7, Monday first, matching the digits saved in "xq". All start
    // checked, so a new promotion runs every day.
    for (int d = 1; d <= 7; ++d) {
        auto* c = new QCheckBox(QStringLiteral("周") + WeekdayNames[d - 1], this);
        c->setObjectName(QStringLiteral("xq%1").arg(d));
        c->setChecked(true);
        days_.insert(d, c);
        days->addWidget(c);
    }
    g->addWidget(new QLabel(QStringLiteral("星期"), this), row, 0);
    g->addLayout(days, row, 1, 1, 3);
    ++row;
    members_ = new QCheckBox(QStringLiteral("仅限会员"), this);
    members_->setObjectName(QStringLiteral("hyxs"));
    stopped_ = new QCheckBox(QStringLiteral("停用"), this);
    stopped_->setObjectName(QStringLiteral("ty"));
    g->addWidget(members_, row, 1);
    g->addWidget(stopped_, row, 3);
    ++row;
    remark_ = new QLineEdit(this);
    remark_->setObjectName(QStringLiteral("bz"));
    put(QStringLiteral("备注"), remark_, 0, 3);

    QPushButton* close;
    v->addLayout(buttonRow(this, {{&save_, "bc", "保存"}, {&close, "gb", "关闭"}}));
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(kind_, &QComboBox::currentIndexChanged, this, &TFtjcx1::kindChanged);
    Keys::install(this, close, save_, remark_);
    // Enter in the code box looks the goods up. On a hit, focus moves to the price box, or to the
    // Nth box when the price box is disabled for the current kind.
    Keys::onEnter(code_, [this] {
        findGoods();
        if (goods_ != 0) Keys::focusByEnter(price_->isEnabled() ? static_cast<QWidget*>(price_) : nth_);
    });

    const QDate today = Clock::today();
    from_->setDate(today);
    // A new promotion defaults to a seven-day span, today through today plus six.
    to_->setDate(today.addDays(6));
    // Only Modify with an open dataset positioned on a row loads values; otherwise the defaults
    // above stay and rowId_ stays 0.
    if (mode_ == Modify && ds_ && ds_->isOpen() && ds_->recNo() >= 0) {
        rowId_ = ds_->integer(QStringLiteral("id"));
        name_->setText(ds_->text(QStringLiteral("mc")));
        kind_->setCurrentText(ds_->text(QStringLiteral("lx")));
        goods_ = ds_->integer(QStringLiteral("spid"));
        code_->setText(ds_->text(QStringLiteral("txm")));
        goodsName_->setText(ds_->text(QStringLiteral("ppgg")) + u' ' + ds_->text(QStringLiteral("dw")));
        if (!ds_->text(QStringLiteral("lb")).isEmpty()) {
            // A stored category that is no longer in the loaded category list is added, so
            // setCurrentText can still select it instead of falling back to all goods.
            if (category_->findText(ds_->text(QStringLiteral("lb"))) < 0) category_->addItem(ds_->text(QStringLiteral("lb")));
            category_->setCurrentText(ds_->text(QStringLiteral("lb")));
        }
        price_->setValue(ds_->dec(QStringLiteral("jg")));
        rate_->setValue(ds_->dec(QStringLiteral("zk")));
        nth_->setText(QString::number(ds_->integer(QStringLiteral("ns"))));
        from_->setDate(QDate::fromString(ds_->text(QStringLiteral("ksrq")), Qt::ISODate));
        to_->setDate(QDate::fromString(ds_->text(QStringLiteral("jsrq")), Qt::ISODate));
        start_->setText(ds_->text(QStringLiteral("kssj")));
        end_->setText(ds_->text(QStringLiteral("jssj")));
        const QString xq = ds_->text(QStringLiteral("xq"));
        // An empty "xq" checks every day; otherwise a day is checked when its digit appears, so
        // "135" checks Monday, Wednesday and Friday.
        for (int d = 1; d <= 7; ++d) days_[d]->setChecked(xq.isEmpty() || xq.contains(QString::number(d)));
        members_->setChecked(ds_->integer(QStringLiteral("hyxs")) != 0);
        stopped_->setChecked(ds_->integer(QStringLiteral("ty")) != 0);
        remark_->setText(ds_->text(QStringLiteral("bz")));
    }
    // Run once after loading, so the enabled boxes match the loaded kind even though
    // setCurrentText may not have changed the index.
    kindChanged();
    name_->setFocus();
}

// Enables the boxes by kind. Discount uses the category and rate. Special uses the goods code and
// price. Nth uses the code, price, rate and the Nth count.
void TFtjcx1::kindChanged() {
    const QString k = kind_->currentText();
    const bool goods = k != Pricing::Kind::Discount;
    code_->setEnabled(goods);
    category_->setEnabled(!goods);
    price_->setEnabled(k != Pricing::Kind::Discount);
    rate_->setEnabled(k != Pricing::Kind::Special);
    nth_->setEnabled(k == Pricing::Kind::Nth);
}

void TFtjcx1::findGoods() {
    // Cleared first, so every path that does not find exactly one goods item leaves goods_ at 0,
    // and save() treats that as a failed lookup.
    goods_ = 0;
    goodsName_->clear();
    const QString code = code_->text().trimmed();
    if (code.isEmpty()) return;
    try {
        if (const std::optional<Catalogue::Goods> g = Catalogue::byCode(code)) {
            goods_ = g->id;
            // The code box is rewritten with the catalogue's own code for the goods found.
            code_->setText(g->code);
            goodsName_->setText(g->name + u' ' + g->unit + QStringLiteral("  零售价 ") + g->xjls.format00());
            return;
        }
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        return;
    }
    // Reached when byCode returns no value. The message covers both an unknown code and one shared
    // by several goods.
    Msg::info(QStringLiteral("商品不存在，或编码对应多个商品！"), this);
    code_->setFocus();
    code_->selectAll();
}

QWidget* TFtjcx1::boxOf(const QString& field) const {
    // Maps a field name from a refusal to the box to focus. The two lists are matched by position,
    // so an entry added to one must be added at the same place in the other; an unknown name gives
    // nullptr.
    static const QStringList names{"mc", "lx", "txm", "jg", "zk", "ns", "jsrq", "kssj"};
    QWidget* boxes[] = {name_, kind_, code_, price_, rate_, nth_, to_, start_};
    const qsizetype i = names.indexOf(field);
    return i < 0 ? nullptr : boxes[i];
}

Promotions::Entry TFtjcx1::entry() const {
    Promotions::Entry e;
    e.name = name_->text().trimmed();
    e.kind = kind_->currentText();
    e.goods = goods_;
    // An index of 0 or below (all goods, or no selection) is stored as an empty category.
    e.category = category_->currentIndex() <= 0 ? QString() : category_->currentText();
    e.price = price_->typed();
    e.rate = rate_->value();
    // toInt gives 0 for an empty or non-numeric box.
    e.nth = nth_->text().toInt();
    e.from = from_->date();
    e.to = to_->date();
    e.start = start_->text().trimmed();
    e.end = end_->text().trimmed();
    // Concatenates the digits of the checked days in order, so Monday and Thursday give "14".
    for (int d = 1; d <= 7; ++d)
        if (days_[d]->isChecked()) e.weekdays += QString::number(d);
    e.membersOnly = members_->isChecked();
    e.stopped = stopped_->isChecked();
    e.remark = remark_->text().trimmed();
    return e;
}

bool TFtjcx1::save() {
    // A code typed and not yet looked up is looked up now.
    if (code_->isEnabled() && goods_ == 0 && !code_->text().trimmed().isEmpty()) {
        findGoods();
        if (goods_ == 0) return false;
    }
    const Promotions::Entry e = entry();
    const auto focus = [this](const QString& f) { return boxOf(f); };
    // Checked here before the domain check, so an empty weekday set is refused with focus on the
    // Monday box.
    if (e.weekdays.isEmpty()) {
        Msg::info(QStringLiteral("至少要选择一个星期几！"), this);
        days_[1]->setFocus();
        return false;
    }
    // Validation against today runs before any database work; a refusal focuses the box that boxOf
    // maps from its field.
    if (const auto refused = Promotions::checkEntry(e, Clock::today())) {
        showRefusal(*refused, this, focus);
        return false;
    }
    try {
        // Add passes no id so a new row is created; Modify passes the row id read in the
        // constructor.
        const Words::Saved saved = Promotions::saveEntry(e, mode_ == Add ? std::nullopt : std::optional<qint64>(rowId_));
        // showRefusal returns true when the save came back as a refusal; past this line the
        // variant holds the saved id.
        if (showRefusal(saved, this, focus)) return false;
        const qint64 id = std::get<qint64>(saved);
        if (ds_ && ds_->isOpen()) {
            // A new row joins the list's dataset, and a modified one is read again, so the list
            // shows the stored values without a full requery.
            if (mode_ == Add) ds_->adoptRow(id);
            else ds_->refreshRow(id);
        }
    } catch (const Db::Error& err) {
        Msg::error(err.text(), this);
        return false;
    }
    accept();
    return true;
}

// ================================================================== list

TFcxgl1::TFcxgl1(QWidget* parent)
    : RecordList(QStringLiteral("TFcxgl1"), QStringLiteral("促销管理"),
                 {QStringLiteral("cx"), QStringLiteral("没有促销可修改！"), QStringLiteral("没有促销可删除！"),
                  QStringLiteral("确定要删除此促销么？"), {}, true},
                 parent),
      ds_(new Dataset(QStringLiteral("AQcx1"), {}, this)) {
    // The indexes used below with cols[n].format must follow the order of this list; inserting a
    // column shifts every one after it.
    addCountLabel();
    QList<ColumnSpec> cols{ColumnSpec::text("mc", "促销名称", 150),  ColumnSpec::centred("lx", "方式", 60),
                           ColumnSpec::text("ppgg", "商品或类别", 150), ColumnSpec::number("jg", "价格或折扣", 80),
                           ColumnSpec::centred("ns", "第N件", 50),    ColumnSpec::centred("ksrq", "开始日期", 90),
                           ColumnSpec::centred("jsrq", "结束日期", 90), ColumnSpec::centred("kssj", "时段", 90),
                           ColumnSpec::centred("xq", "星期", 100),    ColumnSpec::centred("hyxs", "仅会员", 50),
                           ColumnSpec::centred("ty", "状态", 60),     ColumnSpec::text("bz", "备注", 120)};
    // Goods-based kinds show the goods name and unit. Discount shows the category, or all goods
    // when the category is empty.
    cols[2].format = [](const Dataset& ds, int row) {
        if (ds.textAt(row, QStringLiteral("lx")) != Pricing::Kind::Discount)
            return ds.textAt(row, QStringLiteral("ppgg")) + u' ' + ds.textAt(row, QStringLiteral("dw"));
        const QString lb = ds.textAt(row, QStringLiteral("lb"));
        return lb.isEmpty() ? QStringLiteral("全部商品") : QStringLiteral("类别：") + lb;
    };
    cols[3].format = percentOrPrice;
    cols[4].format = [](const Dataset& ds, int row) {
        const QString n = ds.textAt(row, QStringLiteral("ns"));
        // An Nth count of 0 (kinds other than Nth) is shown blank.
        return n == u"0" ? QString() : n;
    };
    cols[7].format = [](const Dataset& ds, int row) {
        const QString s = ds.textAt(row, QStringLiteral("kssj"));
        // An empty start time means the whole day; otherwise start and end are joined, e.g.
        // 17:00-21:00.
        return s.isEmpty() ? QStringLiteral("全天") : s + u'-' + ds.textAt(row, QStringLiteral("jssj"));
    };
    cols[8].format = [](const Dataset& ds, int row) {
        const QString xq = ds.textAt(row, QStringLiteral("xq"));
        if (xq.isEmpty()) return QStringLiteral("每天");
        QString out;
        // Each stored digit picks a day name, so "135" becomes 周一三五.
        for (QChar c : xq) out += WeekdayNames.value(c.digitValue() - 1);
        return QStringLiteral("周") + out;
    };
    cols[9].format = [](const Dataset& ds, int row) {
        return ds.textAt(row, QStringLiteral("hyxs")) == u"1" ? QStringLiteral("√") : QString();
    };
    cols[10].format = [](const Dataset& ds, int row) {
        // The state text comes from the stop flag and the date span judged against today.
        return Promotions::stateOf(ds.textAt(row, QStringLiteral("ty")) == u"1", ds.textAt(row, QStringLiteral("ksrq")),
                                   ds.textAt(row, QStringLiteral("jsrq")), Clock::today());
    };
    setGrid(ds_, cols);
    setCommands({
        {"xin", "新增", QStyle::SP_FileIcon, [this] { addRow(); }},
        {"xiu", "修改", QStyle::SP_FileDialogDetailedView, [this] { modifyRow(); }, {}, {}, 0, true},
        {"ty", "停用/启用", QStyle::SP_MediaPause, [this] { toggleStop(); }},
        {"chu", "删除", QStyle::SP_TrashIcon, [this] { deleteRow(); }, "N1"},
    });
    resize(1100, 480);
}

// Supplies the query that fills the list's dataset.
Sql::Select TFcxgl1::firstRows() const { return Promotions::listQuery(); }

std::unique_ptr<QDialog> TFcxgl1::editor(Edit edit) {
    // The editor works on the list's own dataset, so Modify reads the current row and a saved row
    // updates this list.
    return std::make_unique<TFtjcx1>(edit == Edit::Add ? TFtjcx1::Add : TFtjcx1::Modify, ds_, this);
}

// Flips the current promotion between stopped and running. A running row (ty 0) is stopped, and a
// stopped one is started again. The row is then reread so its state column updates.
void TFcxgl1::toggleStop() {
    // ready shows the given message and returns false when there is no row to act on.
    if (!ready(QStringLiteral("没有促销可停用！"))) return;
    const qint64 id = ds_->integer(QStringLiteral("id"));
    try {
        Promotions::setStopped(id, ds_->integer(QStringLiteral("ty")) == 0);
        ds_->refreshRow(id);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

// The returned text, when present, is a reason the removal was refused.
std::optional<QString> TFcxgl1::removeRow(qint64 id) { return Promotions::remove(id); }

// ================================================================== report

TFcxtj1::TFcxtj1(QWidget* parent)
    : ReportWindow(QStringLiteral("TFcxtj1"), QStringLiteral("促销销售表"),
                   {ColumnSpec::text("mc", "促销名称", 160), ColumnSpec::centred("lx", "方式", 60),
                    ColumnSpec::number("ds", "单数", 60), ColumnSpec::number("sl", "数量", 80),
                    ColumnSpec::number("je", "金额", 90), ColumnSpec::number("cb", "成本", 90),
                    ColumnSpec::number("ml", "毛利", 90), ColumnSpec::number("mll", "毛利率", 70)},
                   {220, 120, 140, 140, 50}, parent) {
    from_ = dateBox(this, QStringLiteral("rq1"));
    to_ = dateBox(this, QStringLiteral("rq2"));
    // The report opens on the last month, and keepDatesOrdered keeps the start date from passing
    // the end date.
    showLastMonth(from_, to_);
    keepDatesOrdered(from_, to_);
    filterRow()->addWidget(buddyLabel(QStringLiteral("日期从"), from_, this));
    filterRow()->addWidget(from_);
    filterRow()->addWidget(buddyLabel(QStringLiteral("至"), to_, this));
    filterRow()->addWidget(to_);
    filterRow()->addStretch();
    // Enter in the end date presses the "tongji" button, which runs the report.
    Keys::enterPresses(to_, button(QStringLiteral("tongji")));
    resize(860, 480);
}

bool TFcxtj1::run() {
    // Sales are fetched over the chosen range; run() rebuilds every grid row and every total from
    // this result each time.
    sales_ = Promotions::sales({from_->date(), to_->date()});
    QList<QHash<QString, QString>> rows;
    Decimal quantity, amount, cost, profit;
    int slips = 0;
    // Margin as a percent of sales amount, rounded to two places: a profit of 25 on an amount of
    // 100 gives 25 with a percent sign. A zero amount gives an empty cell rather than a division.
    const auto margin = [](Decimal profit, Decimal amount) {
        return amount.isZero() ? QString() : (profit / amount * Decimal::fromInt(100)).round2().toString() + u'%';
    };
    for (const Promotions::Sales& s : sales_) {
        rows.append({{"mc", s.name},
                     {"lx", s.kind},
                     {"ds", QString::number(s.slips)},
                     {"sl", s.quantity.toString()},
                     {"je", s.amount.format00()},
                     {"cb", s.cost.format00()},
                     {"ml", s.profit.format00()},
                     {"mll", margin(s.profit, s.amount)}});
        quantity += s.quantity;
        amount += s.amount;
        cost += s.cost;
        profit += s.profit;
        slips += s.slips;
    }
    textGrid()->setRows(rows);
    // Kept for printReport, which prints the totals of the last run instead of recomputing them.
    totals_ = {{"sl", quantity.toString()}, {"je", amount.format00()}, {"cb", cost.format00()}, {"ml", profit.format00()}};
    // Panels 0 to 4 show the promotion count, total quantity, amount, profit and overall margin.
    panels()->setText(0, QStringLiteral("促销 %1 项").arg(sales_.size()));
    panels()->setText(1, QStringLiteral("数量：") + quantity.toString());
    panels()->setText(2, QStringLiteral("金额：") + amount.format00());
    panels()->setText(3, QStringLiteral("毛利：") + profit.format00());
    panels()->setText(4, margin(profit, amount));
    return true;
}

void TFcxtj1::printReport() {
    // The title carries the printed date range in ISO form. It is read from the date boxes at
    // print time, so it can differ from the range of the last run if the dates were changed since.
    const QString title = printHeader() + QStringLiteral("促销销售表（%1至%2）")
                                              .arg(from_->date().toString(Qt::ISODate), to_->date().toString(Qt::ISODate));
    previewGrid(textGrid(), QStringLiteral("cxtj"), title, totals_, this);
}
