/*
 * Provides the list, browse and query windows shared by three kinds of slip: purchase, sales and
 * movement. Each kind is described by a static SlipFamily giving its captions, class names,
 * columns and report names. SlipList shows a header dataset with totals. It opens SlipBrowse on
 * that same dataset, which moves through it and reads the current slip's lines on each fill, and
 * it opens SlipQuery, which calls back into listWhere. The list reads its records again when
 * Changes::hub reports changes to its tables, except for changes its own actions make while
 * acting_ is set.
 */
#include "ui/records/sliprecords.h"
#include "ui/booksbox.h"
#include "domain/admin/changes.h"
#include "data/clock.h"
#include "ui/slips/slipdatasets.h"
#include "domain/slips/slipdomain.h"
#include "ui/slips/slipprint.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/sql.h"
#include "ui/datasetrows.h"
#include "ui/print/preview.h"
#include "print/report.h"
#include "ui/export.h"
#include "ui/daterange.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/mdi.h"
#include "ui/msg.h"
#include "ui/panelbar.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using namespace Slips;

namespace {

// Shown when a browse window finds its datasets closed, after which the window closes itself.
const QString BrowseNotOpen = QStringLiteral("数据未打开，关闭窗口后重新打开！");
// The background of unaudited rows. The list's legend label uses the same rgb in its stylesheet,
// so the two must change together.
const QColor Hung(225, 255, 225);

using C = ColumnSpec;

// A dataset left open and empty: a window bound to it shows nothing until it is queried again.

} // namespace


// Paired by index with totalPanels. A money family sums five fields into panels 2, 3, 5, 6 and 7
// (hjsl→2, hjje→3, dueField→5, paidField→6, qk→7), and any other family sums two into panels 2 and
// 3.
QStringList SlipFamily::totalFields() const {
    if (!money()) return {"hjsl", "hjje"};
    return {"hjsl", "hjje", desc().dueField, desc().paidField, "qk"};
}

// These indexes must fall inside the PanelBars built in the SlipList constructor: nine panels for
// money families, five for the others.
QList<int> SlipFamily::totalPanels() const { return money() ? QList<int>{2, 3, 5, 6, 7} : QList<int>{2, 3}; }

const SlipFamily& purchaseFamily() {
    // A static local, built on the first call and then shared by every window of this family. Its
    // values are positional, so their order must follow the declaration of SlipFamily.
    static const SlipFamily f{
        Kind::Purchase, "TFcggl1", "采购单据", "TFllcgd1", "浏览采购入库单", "采购入库单", "TFcxcg1", "厂　　商",
        {C::centred("rq", "采购日期", 90), C::centred("dh", "单号", 110), C::text("ghs", "厂商", 170), C::number("hjsl", "合计数量", 80),
         C::number("hjje", "合计金额", 80), C::number("yhe", "抹零额", 60), C::number("yfe", "应付额", 80),
         C::number("sfe", "实付额", 80), C::number("qk", "欠款", 80), C::centred("jsr", "经办人", 80),
         C::centred("zhidan", "制单", 80), C::text("bz", "备注", 200), C::centred("kdrq", "开单日期", 80),
         C::centred("shbj", "审核", 50)},
        "同时删除与本单对应的明细和欠款！", "TFdycggl1", 0};
    return f;
}

const SlipFamily& salesFamily() {
    static const SlipFamily f{
        Kind::Retail, "TFxsgl1", "销售单据", "TFllxsd1", "浏览销售出库单", "销售出库单", "TFcxxs1", "客　　户",
        {C::centred("rq", "销售日期", 90), C::centred("dh", "单号", 110), C::text("kh", "客户", 170), C::number("hjsl", "合计数量", 80),
         C::number("hjje", "合计金额", 80), C::number("yhe", "抹零额", 60), C::number("yse", "应收额", 80),
         C::number("sse", "实收额", 80), C::number("qk", "欠款", 80), C::centred("jsr", "经办人", 80), C::text("bz", "备注", 200),
         C::centred("zhidan", "制单", 80), C::centred("kdrq", "开单日期", 80), C::centred("shbj", "审核", 60)},
        "同时删除与本单对应的明细和欠款！", "TFdycggl1", 1};
    return f;
}

const SlipFamily& movementFamily() {
    static const SlipFamily f{
        Kind::Movement, "TFrkgl1", "库存异动单据", "TFllrkd1", "浏览库存异动单", "库存异动单", "TFcxrk1", "类　　型",
        {C::centred("rq", "异动日期", 90), C::centred("dh", "单号", 110), C::text("lx", "异动原因", 170),
         C::number("hjsl", "合计数量", 80), C::number("hjje", "合计金额", 80), C::centred("jsr", "经办人", 80),
         C::centred("zhidan", "制单", 80), C::text("bz", "备注", 192), C::centred("kdrq", "开单日期", 80),
         C::centred("shbj", "审核", 60)},
        "同时删除与本单对应的明细！", "TFdyrkgl1", 0};
    return f;
}

// ---------------------------------------------------------------- list

SlipList::SlipList(const SlipFamily& family, QWidget* parent)
    : ListWindow(family.listClass, family.listCaption, parent), family_(family) {
    // At head office the whole chain's list says whose slip each row is (its md, last).
    QList<ColumnSpec> columns = family.columns;
    // Chain::booksChoices may throw Db::Error; the grid then gets no shop column. A non-empty list
    // of choices appends md as the last column.
    try {
        if (!Chain::booksChoices().isEmpty()) columns << ColumnSpec::centred("md", "门店", 60);
    } catch (const Db::Error&) {
        // Without the shops' list the grid shows its own columns.
    }
    // Holds the index of the md column, or -1 when there is none. The purchase family's 14 columns
    // plus md give a shopColumn_ of 14.
    shopColumn_ = columns.size() > family.columns.size() ? int(columns.size()) - 1 : -1;
    DataGrid* g = setGrid(dataset(), columns);
    setCommands({
        {"fs", "反审", QStyle::SP_BrowserReload, [this] { unaudit(); }, "N2", "反审核", 2},
        {"cd", "查单", QStyle::SP_FileDialogContentsView, [this] { view(); }, {}, {}, 0, true},
        {"sc", "删除", QStyle::SP_TrashIcon, [this] { removeSlip(); }, "N1", {}, 1},
        {"cx", "查询", QStyle::SP_FileDialogDetailedView, [this] { query(); }},
        {"dy", "打印", QStyle::SP_ComputerIcon, [this] { printList(); }},
        {"dc", "导出", QStyle::SP_DialogSaveButton, [this] { if (ready()) exportGrid(grid(), this); }},
    }, {QStringLiteral("gb")});
    auto* legend = new QLabel(QStringLiteral("  未审核单据  "), this);
    legend->setObjectName(QStringLiteral("legend"));
    legend->setStyleSheet(QStringLiteral("background: rgb(225,255,225); border: 1px solid gray;"));
    addToolbarWidget(legend);

    // The quantity and money columns stand out.
    const QStringList tinted = QStringList{"hjsl", "hjje"} + (family.money() ? family.totalFields().mid(2) : QStringList{});
    // The loop covers only family.columns, so the appended md column is never tinted. The indexes
    // c match the grid because md comes last.
    for (int c = 0; c < family.columns.size(); ++c)
        if (tinted.contains(family.columns[c].field)) g->setItemDelegateForColumn(c, new ShadedColumn(g, QColor(222, 253, 254)));
    DatasetModel* m = g->gridModel();
    if (family.money())
        m->rowForeground = [](const Dataset& ds, int row) {
            return ds.decAt(row, QStringLiteral("qk")).isZero() ? QColor() : QColor(Qt::red);
        };
    m->rowBackground = [](const Dataset& ds, int row) {
        return ds.textAt(row, QStringLiteral("shbj")) == QStringLiteral("未审核") ? Hung : QColor();
    };

    // Payments and receipts change the slips' paid amounts and debts.
    if (family.money())
        connect(Changes::hub(), &Changes::moneyChanged, this, [this](const QString& table) {
            // acting_ keeps this window from re-reading while its own unaudit or delete is
            // running. Only changes to the family's money ledger count.
            if (!acting_ && table == family_.desc().moneyLedger) follow({});
        });
    // Slips saved, audited, un-audited or deleted in any window, on any PC of this program.
    connect(Changes::hub(), &Changes::rowsChanged, this, [this](const QString& table) {
        // Header changes lead to followLater, while tablesReplaced below calls follow at once and
        // does not check acting_.
        if (!acting_ && table == family_.desc().headerTable) followLater();
    });
    connect(Changes::hub(), &Changes::tablesReplaced, this, [this](const QStringList& tables) {
        if (tables.contains(family_.desc().headerTable)) follow({});
    });

    statusLabel()->hide();
    // The number of panels must cover the indexes from totalPanels, up to 7 for money families and
    // 3 for the others.
    panels_ = family.money() ? new PanelBar({63, 322, 81, 81, 61, 81, 81, 81, 50}, this)
                             : new PanelBar({63, 322, 81, 81, 50}, this);
    panels_->setText(0, QStringLiteral("总计"));
    bodyLayout()->addWidget(panels_);

    resize(1000, 520);
}

// SlipBrowse receives this same dataset through view, so moving in the browse window moves the
// list's current row.
Dataset* SlipList::dataset() const { return Slips::headerDataset(family_.desc()); }

void SlipList::firstShown() { load(); }

Dataset* SlipList::closedWithWindow() const { return dataset(); }

// The totals come from their own query over the same conditions and books, so they cover every
// matching record, not only the rows loaded. recordTotals returns one sum per field of
// totalFields, in order.
void SlipList::showTotals(const Sql::Where& conditions, const Chain::Books& books) {
    const QList<Decimal> sums =
        Chain::reading(books, [&] { return recordTotals(family_.desc(), family_.totalFields(), conditions); });
    const QList<int> panels = family_.totalPanels();
    for (int i = 0; i < panels.size(); ++i) panels_->setText(panels[i], sums[i].toString());
}

// Sums only the rows the dataset holds now. removeSlip uses it because it drops a row without
// querying again.
void SlipList::sumShownRows() {
    Dataset* ds = dataset();
    const QStringList fields = family_.totalFields();
    const QList<int> panels = family_.totalPanels();
    for (int i = 0; i < fields.size(); ++i) panels_->setText(panels[i], ds->sum(fields[i]).toString());
}

// On first showing, the window lists hungRecords by number, in its own books only.
void SlipList::load() { showRecords(hungRecords(), true, Chain::Books::own()); }

void SlipList::listWhere(const Sql::Where& conditions, const Chain::Books& books) { showRecords(conditions, false, books); }

// Totals and records are read with the dataset's controls off, and Msg::attempt reports any
// failure. If the totals fail, the dataset is not opened again.
void SlipList::showRecords(const Sql::Where& conditions, bool byNumber, const Chain::Books& books) {
    Dataset* ds = dataset();
    Msg::attempt(this, [&] {
        Dataset::ControlsOff off(ds);
        showTotals(conditions, books);
        ds->open(Chain::inBooks(recordsQuery(family_.desc(), conditions, byNumber), books));
    });
    // The shop column shows only when the result carries md, which is what a query over the whole
    // chain gives.
    if (shopColumn_ >= 0) grid()->setColumnHidden(shopColumn_, !ds->hasField(QStringLiteral("md")));
}

// The slip's books come from the md of the current row when it has one, and otherwise from the
// dataset's schemas. Only Own books pass, with a warning shown otherwise.
bool SlipList::ownSlip() {
    Dataset* ds = dataset();
    const Chain::Books row = ds->hasField(QStringLiteral("md")) ? Chain::Books::ofRow(ds->text(QStringLiteral("md")))
                                                                : Chain::Books::ofSchemas(ds->schemas());
    if (row.which == Chain::Books::Own) return true;
    Msg::warn(QStringLiteral("门店的单据只能在门店修改！"), this);
    return false;
}

// The order of checks: the window is ready, a row is current, the slip is not already unaudited,
// the slip is the shop's own, and the user confirms.
void SlipList::unaudit() {
    if (!ready()) return;
    Dataset* ds = dataset();
    if (ds->isEmpty()) {
        Msg::warn(QStringLiteral("没有单据可反审，请先查询！"), this);
        return;
    }
    if (ds->text(QStringLiteral("shbj")) == QStringLiteral("未审核")) {
        Msg::warn(AlreadyUnaudited, this);
        return;
    }
    if (!ownSlip()) return;
    if (!Msg::ask(QStringLiteral("确定要反审此单据么？"), this)) return;
    const KindScreen& kind = family_.desc();
    // acting_ stays true until the method returns, even through an exception, so the change
    // signals this action causes do not reload the list.
    const QScopedValueRollback<bool> own(acting_, true);
    try {
        unauditSlip(kind, ds->text(QStringLiteral("dh")));
        // The row stays in the list, now hung; its totals are not summed again.
        Dataset::ControlsOff off(ds);
        // Reads only this row again, by id. The row stays in the list with its new state, so it
        // now shows with the Hung background.
        ds->refreshRow(ds->integer(QStringLiteral("id")));
    } catch (const Refused& e) {
        Msg::warn(e.text(), this);
        return;
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

void SlipList::view() {
    if (!ready()) return;
    if (dataset()->isEmpty()) {
        Msg::warn(QStringLiteral("没有单据可查阅！"), this);
        return;
    }
    SlipBrowse::open(family_, dataset());
}

void SlipList::removeSlip() {
    if (!ready()) return;
    Dataset* ds = dataset();
    if (ds->isEmpty()) {
        Msg::warn(QStringLiteral("没有单据可删除！"), this);
        return;
    }
    // An audited slip cannot be deleted; it must be unaudited first.
    if (ds->text(QStringLiteral("shbj")) == QStringLiteral("已审核")) {
        Msg::warn(AuditedUnchangeable, this);
        return;
    }
    if (!ownSlip()) return;
    if (!Msg::ask(QStringLiteral("确定要删除此单据么？\r特别提醒：\r") + family_.deleteTail, this)) return;
    const KindScreen& kind = family_.desc();
    const QScopedValueRollback<bool> own(acting_, true);
    try {
        Dataset::ControlsOff off(ds);
        const QString number = ds->text(QStringLiteral("dh"));
        // false means the slip no longer exists under this number. The user is told, and the row
        // stays in the list.
        if (!deleteSlip(kind, number)) {
            Msg::info(TakenElsewhereDelete.arg(number), this);
            return;
        }
        // The row is dropped locally rather than queried again, so the totals are taken again from
        // the rows shown.
        ds->forgetRow(ds->integer(QStringLiteral("id")));
        sumShownRows();
    } catch (const Refused& e) {
        // Audited on another PC since the list was read.
        Msg::warn(e.text(), this);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

// Purchase lists get TFcxcg1, movement lists TFcxrk1 and any other kind TFcxxs1. The list passes
// itself as both the list and the parent. The dialog runs through Dialogs::exec and is deleted
// when query returns.
void SlipList::query() {
    std::unique_ptr<SlipQuery> q;
    switch (family_.kind) {
    case Kind::Purchase: q = std::make_unique<TFcxcg1>(this, this); break;
    case Kind::Movement: q = std::make_unique<TFcxrk1>(this, this); break;
    default: q = std::make_unique<TFcxxs1>(this, this); break;
    }
    Dialogs::exec(*q);
}

void SlipList::printList() {
    if (!ready()) return;
    Print::ReportForm& f = Print::form(family_.listReport);
    f.reset();
    // The form is reset before each print, and its variant is chosen with the family's
    // listVariant.
    f.useVariant(family_.listVariant, dm()->shopText(QStringLiteral("mcdy")));
    DatasetRows rows(dataset());
    f.setRows(&rows);
    // Slots e1 and e2 take the quantity and amount totals from panels 2 and 3. Money families also
    // fill e3 with the debt total from panel 7.
    f.setSlot(QStringLiteral("e1"), panels_->text(2));
    f.setSlot(QStringLiteral("e2"), panels_->text(3));
    if (family_.money()) f.setSlot(QStringLiteral("e3"), panels_->text(7));
    Print::preview(f, this);
}

// ---------------------------------------------------------------- browse

SlipBrowse::SlipBrowse(const SlipFamily& family, QWidget* parent) : QWidget(parent), family_(family) {
    const KindScreen& kind = family.desc();
    setObjectName(family.browseClass);
    setWindowTitle(family.browseCaption);
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* g = new QGridLayout;
    struct F { QString name, caption; };
    QList<F> fields{{"dh", "单号"}, {"rq", "日期"}, {"jsr", "经办人"}, {kind.partnerField, kind.partnerCaption}};
    if (kind.money())
        fields << F{"yhe", "抹零额"} << F{kind.dueField, kind.dueCaption} << F{kind.paidField, kind.paidCaption};
    fields << F{"bz", "备注"};
    // Fields are laid four to a row: field i goes to row i / 4, with its label in column (i % 4) *
    // 2 and its box just after. The sixth field (i = 5) lands in row 1, columns 2 and 3.
    int i = 0;
    for (const F& f : fields) {
        auto* e = new QLineEdit(this);
        e->setObjectName(f.name);
        e->setReadOnly(true);
        auto* l = new QLabel(f.caption, this);
        l->setBuddy(e);
        g->addWidget(l, i / 4, (i % 4) * 2);
        g->addWidget(e, i / 4, (i % 4) * 2 + 1);
        ++i;
    }
    // Movement slips have five fields, so the hint goes to i = 5 and spans three columns to the
    // end of the second row.
    if (!kind.money()) {
        auto* l = new QLabel(QStringLiteral("说明"), this);
        auto* hint = new QLabel(QStringLiteral("    数量＞0：入库    数量＜0：出库"), this);
        hint->setObjectName(QStringLiteral("sm"));
        g->addWidget(l, i / 4, (i % 4) * 2);
        g->addWidget(hint, i / 4, (i % 4) * 2 + 1, 1, 3);
    }
    top->addLayout(g, 1);
    auto* box = new QVBoxLayout;
    auto* title = new QLabel(family.browseLabel, this);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSize(tf.pointSize() + 3);
    title->setFont(tf);
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("shbj"));
    // The state stamp: the window's font, half as large again.
    QFont sf = state_->font();
    sf.setFamily(QStringLiteral("黑体"));
    sf.setPointSizeF(sf.pointSizeF() * 1.5);
    sf.setBold(true);
    state_->setFont(sf);
    box->addWidget(title);
    box->addWidget(state_);
    top->addLayout(box);
    v->addLayout(top);

    grid_ = new DataGrid(dm()->dataset(kind.lineDataset),
                         {ColumnSpec::text("txm", "编码", 110), ColumnSpec::text("ppgg", "商品名称", 230),
                          ColumnSpec::centred("dw", "单位", 50), ColumnSpec::number("sl", "数量", 70),
                          ColumnSpec::number("jg", "单价", 80), ColumnSpec::number("je", "金额", 90)},
                         this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setTitleSort(false);
    // Lines with a negative quantity show in red.
    grid_->gridModel()->rowForeground = [](const Dataset& ds, int row) {
        return ds.decAt(row, QStringLiteral("sl")) < Decimal() ? QColor(Qt::red) : QColor();
    };
    v->addWidget(grid_, 1);
    // fill writes hjsl into panel 2 and hjje into panel 4.
    panels_ = new PanelBar({63, 322, 80, 50, 90, 50}, this);
    panels_->setText(0, QStringLiteral("合计"));
    v->addWidget(panels_);

    auto* buttons = new QHBoxLayout;
    struct B { const char* name; const char* caption; };
    const B bs[] = {{"sd", "首单"}, {"qd", "前单"}, {"hd", "后单"}, {"wd", "尾单"}, {"dy", "打印"}, {"gb", "关闭"}};
    for (int n = 0; n < 6; ++n) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(bs[n].name));
        b->setText(QString::fromUtf8(bs[n].caption));
        b->setAutoRaise(true);
        b->setMinimumSize(60, 28);
        buttons->addWidget(b);
        // The first four buttons call move with n from 0 to 3: first, prior, next and last. dy and
        // gb are connected below by object name.
        if (n < 4) connect(b, &QToolButton::clicked, this, [this, n] { move(n); });
    }
    buttons->addStretch(1);
    v->addLayout(buttons);
    connect(button("dy"), &QToolButton::clicked, this, &SlipBrowse::printSlip);
    connect(button("gb"), &QToolButton::clicked, this, &QWidget::close);
    Keys::install(this, button("gb"));
    resize(720, 460);
}

// The widget from Mdi::open is cast to SlipBrowse; any other widget gives null. header_ is set and
// the window filled after every open.
SlipBrowse* SlipBrowse::open(const SlipFamily& family, Dataset* headers) {
    QWidget* w = Mdi::open(family.browseClass, [&family]() -> QWidget* {
        if (family.kind == Kind::Purchase) return new TFllcgd1;
        if (family.kind == Kind::Movement) return new TFllrkd1;
        return new TFllxsd1;
    });
    auto* b = qobject_cast<SlipBrowse*>(w);
    if (!b) return nullptr;
    b->header_ = headers;
    b->fill();
    return b;
}

void SlipBrowse::closeEvent(QCloseEvent* e) {
    // Closing the browse window closes the line dataset too, so any other window using that
    // dataset will find it closed.
    dm()->dataset(family_.desc().lineDataset)->close();
    QWidget::closeEvent(e);
}

QLineEdit* SlipBrowse::box(const QString& name) const { return findChild<QLineEdit*>(name); }
QToolButton* SlipBrowse::button(const QString& name) const { return findChild<QToolButton*>(name); }

void SlipBrowse::fill() {
    const KindScreen& kind = family_.desc();
    Dataset* header = header_;
    // A missing, closed or empty header leaves the fields as they were, and the lines are not
    // read.
    if (!header || !header->isOpen() || header->isEmpty()) return;
    state_->setText(header->text(QStringLiteral("shbj")));
    // The state stamp turns red for 未审核 and uses the default colour otherwise.
    state_->setStyleSheet(state_->text() == QStringLiteral("未审核") ? QStringLiteral("color: red;") : QString());
    QStringList fields{"rq", "dh", kind.partnerField, "jsr", "bz"};
    if (kind.money()) fields << "yhe" << kind.dueField << kind.paidField;
    // Each name here must match the object name of a box built in the constructor, because box()
    // finds it with findChild.
    for (const QString& f : fields) box(f)->setText(header->text(f));
    panels_->setText(2, header->text(QStringLiteral("hjsl")));
    panels_->setText(4, header->text(QStringLiteral("hjje")));
    Dataset* lines = dm()->dataset(kind.lineDataset);
    Msg::attempt(this, [&] {
        Dataset::ControlsOff off(lines);
        // A slip of the whole chain's list is read in its own shop's books: numbers repeat
        // from shop to shop.
        const Chain::Books books = header->hasField(QStringLiteral("md")) ? Chain::Books::ofRow(header->text(QStringLiteral("md")))
                                                                          : Chain::Books::ofSchemas(header->schemas());
        // The lines are read by the header's dh inside that slip's own books.
        lines->open(Chain::inBooks(slipLinesQuery(kind, header->text(QStringLiteral("dh"))), books));
    });
}

// Returns true only when the header and the line dataset are both open. Otherwise it warns and
// closes the window.
bool SlipBrowse::guardOpen() {
    const KindScreen& kind = family_.desc();
    if (header_ && header_->isOpen() && dm()->dataset(kind.lineDataset)->isOpen()) return true;
    Msg::warn(BrowseNotOpen, this);
    close();
    return false;
}

void SlipBrowse::move(int how) {
    if (!guardOpen()) return;
    Dataset* header = header_;
    switch (how) {
    case 0: header->first(); break;
    case 1: header->prior(); break;
    case 2: header->next(); break;
    default: header->last(); break;
    }
    fill();
    const bool back = how <= 1;
    // Only the direction just moved is checked again: moving back enables next and last and
    // disables first and prior at bof, and moving forward does the reverse at eof.
    if (back) {
        button("hd")->setEnabled(true);
        button("wd")->setEnabled(true);
        if (header->bof()) {
            button("sd")->setEnabled(false);
            button("qd")->setEnabled(false);
        }
    } else {
        button("sd")->setEnabled(true);
        button("qd")->setEnabled(true);
        if (header->eof()) {
            button("hd")->setEnabled(false);
            button("wd")->setEnabled(false);
        }
    }
}

void SlipBrowse::printSlip() {
    const KindScreen& kind = family_.desc();
    Dataset* lines = dm()->dataset(kind.lineDataset);
    if (!lines->isOpen()) {
        Msg::warn(BrowseNotOpen, this);
        close();
        return;
    }
    // The figures as the window shows them: the stored values, in their shortest form.
    auto figure = [](const QString& shown) { return Print::Figure{shown, Decimal::parseOrZero(shown)}; };
    // Positional fields: date, number, partner, handler, note, quantity total and amount figure.
    // due and paid stay empty unless the family handles money.
    SlipTexts texts{box("rq")->text(), box("dh")->text(), box(kind.partnerField)->text(), box("jsr")->text(),
                    box("bz")->text(), panels_->text(2), figure(panels_->text(4)), {}, {}};
    if (kind.money()) {
        texts.due = figure(box(kind.dueField)->text());
        texts.paid = figure(box(kind.paidField)->text());
    }
    DatasetRows rows(lines);
    previewSlip(kind, texts, rows, this);
}

// ---------------------------------------------------------------- query

SlipQuery::SlipQuery(SlipList* list, QWidget* parent)
    : QueryDialog(list->family().queryClass, QStringLiteral("按条件查询"), parent), list_(list) {
    const SlipFamily& family = list->family();
    addDates(QStringLiteral("CheckBox1"), QStringLiteral("日期从"), QStringLiteral("rq1"), QStringLiteral("rq2"),
             QStringLiteral("至"));
    state_ = addList(QStringLiteral("shbj"), QStringLiteral("审　核"),
                     {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")});
    party_ = addText(QStringLiteral("Edit1"), family.queryPartyLabel);
    handler_ = addText(QStringLiteral("Edit2"), QStringLiteral("员　　工"));
    number_ = addText(QStringLiteral("Edit3"), QStringLiteral("单　　号"));
    // Only money families get the debt check. filter treats a missing box as unchecked.
    if (family.money()) debt_ = addCheck(QStringLiteral("CheckBox2"), QStringLiteral("只显示欠款单据"));
    books_ = addBooks();
    addButtons(QStringLiteral("cx"), QStringLiteral("查询"), QStringLiteral("gb"), QStringLiteral("关闭"));
}

RecordFilter SlipQuery::filter() const {
    // Positional fields: party, handler, number, state index (0 all, 1 unaudited, 2 audited, by
    // the list order above), dates when enabled, and debt only.
    return RecordFilter{party_->text(), handler_->text(), number_->text(), state_->currentIndex(),
                        datesOf(dateCheck(), fromBox(), toBox()), debt_ && debt_->isChecked()};
}

bool SlipQuery::run() {
    // Builds the conditions from the family's description and the filter, then lists them in the
    // chosen books. The dialog always reports success.
    list_->listWhere(recordConditions(list_->family().desc(), filter()), booksOf(books_));
    return true;
}
