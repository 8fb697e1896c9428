/*
 * Provides the slip list, browse and query windows shared by the purchase, sales and
 * stock-movement families. A SlipFamily describes one family: its window classes, captions, list
 * columns, delete warning and list report. SlipList shows the family's header dataset with summed
 * totals and offers unaudit, delete, print and export. SlipBrowse shows the current header row and
 * its lines; its buttons move that same header dataset's cursor. SlipQuery builds WHERE lines that
 * it hands back to SlipList::listWhere.
 */
#include "records/sliprecords.h"
#include "data/clock.h"
#include "slips/slipdatasets.h"
#include "slips/slipdomain.h"
#include "slips/slipprint.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/sql.h"
#include "ui/datasetrows.h"
#include "print/preview.h"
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
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using namespace Slips;

namespace {

const QString NotOpen = QStringLiteral("数据表未打开，请先查询！");
const QString BrowseNotOpen = QStringLiteral("数据未打开，关闭窗口后重新打开！");
// Background for unaudited rows; the list legend uses the same colour.
const QColor Hung(225, 255, 225);

ColumnSpec centred(const char* f, const char* t, int w) { return ColumnSpec::centred(f, QString::fromUtf8(t), w); }
ColumnSpec number(const char* f, const char* t, int w) { return ColumnSpec::number(f, QString::fromUtf8(t), w); }
ColumnSpec text(const char* f, const char* t, int w) { return ColumnSpec::text(f, QString::fromUtf8(t), w); }

// A dataset left open and empty: a window bound to it shows nothing until it is queried again.
void emptyUntilQueried(Dataset* ds, const QString& table) {
    // Only rows whose dh equals this fixed text are selected. Unless a slip number equals it, the
    // dataset stays open with the table's columns but holds no rows.
    ds->setSql(QStringLiteral("SELECT * FROM %1 where dh='刷新数据'").arg(table));
    ds->open();
}

} // namespace


// Money families also sum the due, paid and debt fields. The order pairs index by index with
// totalPanels.
QStringList SlipFamily::totalFields() const {
    if (!money()) return {"hjsl", "hjje"};
    return {"hjsl", "hjje", desc().dueField, desc().paidField, "qk"};
}

// For money families, the fields map to panels 2, 3, 5, 6 and 7; panel 4 is left empty.
QList<int> SlipFamily::totalPanels() const { return money() ? QList<int>{2, 3, 5, 6, 7} : QList<int>{2, 3}; }

// The family is built once on first call. The list, browse and query windows keep references to
// it.
const SlipFamily& purchaseFamily() {
    static const SlipFamily f{
        Kind::Purchase, "TFcggl1", "采购单据", "TFllcgd1", "浏览采购入库单", "采购入库单", "TFcxcg1", "厂　　商",
        {centred("rq", "采购日期", 90), centred("dh", "单号", 110), text("ghs", "厂商", 170), number("hjsl", "合计数量", 80),
         number("hjje", "合计金额", 80), number("yhe", "抹零额", 60), number("yfe", "应付额", 80),
         number("sfe", "实付额", 80), number("qk", "欠款", 80), centred("jsr", "经办人", 80),
         centred("zhidan", "制单", 80), text("bz", "备注", 200), centred("kdrq", "开单日期", 80),
         centred("shbj", "审核", 50)},
        "同时删除与本单对应的明细和欠款！", "TFdycggl1", 0};
    return f;
}

const SlipFamily& salesFamily() {
    static const SlipFamily f{
        Kind::Retail, "TFxsgl1", "销售单据", "TFllxsd1", "浏览销售出库单", "销售出库单", "TFcxxs1", "客　　户",
        {centred("rq", "销售日期", 90), centred("dh", "单号", 110), text("kh", "客户", 170), number("hjsl", "合计数量", 80),
         number("hjje", "合计金额", 80), number("yhe", "抹零额", 60), number("yse", "应收额", 80),
         number("sse", "实收额", 80), number("qk", "欠款", 80), centred("jsr", "经办人", 80), text("bz", "备注", 200),
         centred("zhidan", "制单", 80), centred("kdrq", "开单日期", 80), centred("shbj", "审核", 60)},
        "同时删除与本单对应的明细和欠款！", "TFdycggl1", 1};
    return f;
}

const SlipFamily& movementFamily() {
    static const SlipFamily f{
        Kind::Movement, "TFrkgl1", "库存异动单据", "TFllrkd1", "浏览库存异动单", "库存异动单", "TFcxrk1", "类　　型",
        {centred("rq", "异动日期", 90), centred("dh", "单号", 110), text("lx", "异动原因", 170),
         number("hjsl", "合计数量", 80), number("hjje", "合计金额", 80), centred("jsr", "经办人", 80),
         centred("zhidan", "制单", 80), text("bz", "备注", 192), centred("kdrq", "开单日期", 80),
         centred("shbj", "审核", 60)},
        "同时删除与本单对应的明细！", "TFdyrkgl1", 0};
    return f;
}

// ---------------------------------------------------------------- list

SlipList::SlipList(const SlipFamily& family, QWidget* parent)
    : ListWindow(family.listClass, family.listCaption, parent), family_(family) {
    QToolButton* fs = addButton(QStringLiteral("fs"), QStringLiteral("反审"), QStyle::SP_BrowserReload);
    QToolButton* cd = addButton(QStringLiteral("cd"), QStringLiteral("查单"), QStyle::SP_FileDialogContentsView);
    QToolButton* sc = addButton(QStringLiteral("sc"), QStringLiteral("删除"), QStyle::SP_TrashIcon);
    QToolButton* cx = addButton(QStringLiteral("cx"), QStringLiteral("查询"), QStyle::SP_FileDialogDetailedView);
    QToolButton* dy = addButton(QStringLiteral("dy"), QStringLiteral("打印"), QStyle::SP_ComputerIcon);
    QToolButton* dc = addButton(QStringLiteral("dc"), QStringLiteral("导出"), QStyle::SP_DialogSaveButton);
    QToolButton* gb = addButton(QStringLiteral("gb"), QStringLiteral("关闭"), QStyle::SP_DialogCloseButton);
    auto* legend = new QLabel(QStringLiteral("  未审核单据  "), this);
    legend->setObjectName(QStringLiteral("legend"));
    legend->setStyleSheet(QStringLiteral("background: rgb(225,255,225); border: 1px solid gray;"));
    addToolbarWidget(legend);

    DataGrid* g = setGrid(dataset(), family.columns);
    // The quantity and money columns stand out.
    const QStringList tinted = QStringList{"hjsl", "hjje"} + (family.money() ? family.totalFields().mid(2) : QStringList{});
    for (int c = 0; c < family.columns.size(); ++c)
        if (tinted.contains(family.columns[c].field)) g->setItemDelegateForColumn(c, new ShadedColumn(g, QColor(222, 253, 254)));
    DatasetModel* m = g->gridModel();
    if (family.money())
        m->rowForeground = [](const Dataset& ds, int row) {
            return ds.decAt(row, QStringLiteral("qk")).isZero() ? QColor() : QColor(Qt::red);
        };
    // Rows still marked 未审核 get the Hung background.
    m->rowBackground = [](const Dataset& ds, int row) {
        return ds.textAt(row, QStringLiteral("shbj")) == QStringLiteral("未审核") ? Hung : QColor();
    };
    // The context-menu actions lead to the same slots as the 删除 and 反审 toolbar buttons.
    auto* del = new QAction(QStringLiteral("删除"), g);
    del->setObjectName(QStringLiteral("N1"));
    auto* back = new QAction(QStringLiteral("反审核"), g);
    back->setObjectName(QStringLiteral("N2"));
    g->addAction(del);
    g->addAction(back);
    g->setContextMenuPolicy(Qt::ActionsContextMenu);

    statusLabel()->hide();
    // The panel indices from totalPanels point into this bar. The money family has nine panels,
    // the others five.
    panels_ = family.money() ? new PanelBar({63, 322, 81, 81, 61, 81, 81, 81, 50}, this)
                             : new PanelBar({63, 322, 81, 81, 50}, this);
    panels_->setText(0, QStringLiteral("总计"));
    bodyLayout()->addWidget(panels_);

    connect(fs, &QToolButton::clicked, this, &SlipList::unaudit);
    connect(back, &QAction::triggered, this, &SlipList::unaudit);
    connect(cd, &QToolButton::clicked, this, &SlipList::view);
    connect(g, &DataGrid::rowActivated, this, &SlipList::view);
    connect(sc, &QToolButton::clicked, this, &SlipList::removeSlip);
    connect(del, &QAction::triggered, this, &SlipList::removeSlip);
    connect(cx, &QToolButton::clicked, this, &SlipList::query);
    connect(dy, &QToolButton::clicked, this, &SlipList::printList);
    // Export runs only while the list dataset is open.
    connect(dc, &QToolButton::clicked, this, [this] { if (guardOpen()) exportGrid(grid(), this); });
    setCloseButton(gb);
    resize(1000, 520);
}

// The dataset belongs to the family, not to the window, and this lookup finds it each time.
Dataset* SlipList::dataset() const { return Slips::headerDataset(family_.desc()); }

void SlipList::firstShown() { load(); }

Dataset* SlipList::closedWithWindow() const { return dataset(); }

bool SlipList::guardOpen() {
    if (dataset()->isOpen()) return true;
    Msg::warn(NotOpen, this);
    return false;
}

// Builds one aggregate query, for example "SELECT sum(hjsl),sum(hjje) FROM <header table>". Each
// condition line and its values are appended in order, so the placeholders meet their values.
// sums[i] goes to panel totalPanels()[i].
void SlipList::showTotals(const QList<SqlLine>& conditions) {
    QStringList sums;
    for (const QString& f : family_.totalFields()) sums << QStringLiteral("sum(%1)").arg(f);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(sums.join(u','), family_.desc().headerTable);
    QVariantList values;
    for (const SqlLine& l : conditions) {
        sql += u'\n' + l.text;
        values += l.values;
    }
    Db::Rows q = Db::query(sql, values);
    q.next();
    const QList<int> panels = family_.totalPanels();
    for (int i = 0; i < panels.size(); ++i) panels_->setText(panels[i], q.dec(i).toString());
}

// Recomputes the totals from the rows now loaded, without a new query; removeSlip uses it after
// deleting a row.
void SlipList::sumShownRows() {
    Dataset* ds = dataset();
    const QStringList fields = family_.totalFields();
    const QList<int> panels = family_.totalPanels();
    for (int i = 0; i < fields.size(); ++i) {
        Decimal sum;
        for (int r = 0; r < ds->recordCount(); ++r) sum += ds->decAt(r, fields[i]);
        panels_->setText(panels[i], sum.toString());
    }
}

void SlipList::load() {
    // The list opens with unaudited slips only, ordered by slip number. The totals use the same
    // condition, so they match the rows.
    const QList<SqlLine> hung{{QStringLiteral("where shbj='未审核'"), {}}};
    Dataset* ds = dataset();
    try {
        Dataset::ControlsOff off(ds);
        showTotals(hung);
        ds->clearSql();
        ds->add(QStringLiteral("SELECT * FROM ") + family_.desc().headerTable);
        ds->add(hung[0].text);
        ds->add(QStringLiteral("order by dh"));
        ds->open();
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

// Ordered by id, whereas load orders by dh.
void SlipList::listWhere(const QList<SqlLine>& conditions) {
    Dataset* ds = dataset();
    try {
        Dataset::ControlsOff off(ds);
        showTotals(conditions);
        ds->clearSql();
        ds->add(QStringLiteral("SELECT * FROM ") + family_.desc().headerTable);
        for (const SqlLine& l : conditions) ds->add(l.text, l.values);
        ds->add(QStringLiteral("order by id"));
        ds->open();
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

void SlipList::unaudit() {
    if (!guardOpen()) return;
    Dataset* ds = dataset();
    if (ds->isEmpty()) {
        Msg::warn(QStringLiteral("没有单据可反审，请先查询！"), this);
        return;
    }
    // An unaudited slip cannot be unaudited again.
    if (ds->text(QStringLiteral("shbj")) == QStringLiteral("未审核")) {
        Msg::warn(AlreadyUnaudited, this);
        return;
    }
    if (!Msg::ask(QStringLiteral("确定要反审此单据么？"), this)) return;
    const KindDesc& kind = family_.desc();
    try {
        // The slip is unaudited in the database first; the local row changes only if that
        // succeeds.
        unauditSlip(kind, ds->text(QStringLiteral("dh")));
        // The row stays in the list, now hung; its totals are not summed again.
        Dataset::ControlsOff off(ds);
        ds->edit();
        ds->setText(QStringLiteral("shbj"), QStringLiteral("未审核"));
        ds->post();
    } catch (const Refused& e) {
        // A refusal or database error drops any pending local edit.
        ds->cancel();
        Msg::warn(e.text(), this);
        return;
    } catch (const Db::Error& e) {
        ds->cancel();
        Msg::error(e.text(), this);
        return;
    }
    // Windows showing the ledger or the money rows show them again only when queried.
    try {
        emptyUntilQueried(Slips::ledgerDataset(kind), kind.ledgerTable);
        // Sales empties the receipts dataset; the other money family empties the payments dataset.
        if (kind.money()) emptyUntilQueried(dm()->dataset(kind.sales() ? "AQskfx1" : "AQfkfx1"), kind.moneyLedger);
    } catch (const Db::Error&) {
    }
}

void SlipList::view() {
    if (!guardOpen()) return;
    if (dataset()->isEmpty()) {
        Msg::warn(QStringLiteral("没有单据可查阅！"), this);
        return;
    }
    SlipBrowse::open(family_);
}

void SlipList::removeSlip() {
    if (!guardOpen()) return;
    Dataset* ds = dataset();
    if (ds->isEmpty()) {
        Msg::warn(QStringLiteral("没有单据可删除！"), this);
        return;
    }
    // "\r" breaks the confirmation message into lines before the family's own warning about
    // related rows.
    if (!Msg::ask(QStringLiteral("确定要删除此单据么？\r特别提醒：\r") + family_.deleteTail, this)) return;
    const KindDesc& kind = family_.desc();
    try {
        Dataset::ControlsOff off(ds);
        deleteSlip(kind, ds->text(QStringLiteral("dh")));
        // The database delete comes first. The shown row is then removed, and the totals are
        // summed from what remains.
        ds->remove();
        sumShownRows();
        emptyUntilQueried(Slips::ledgerDataset(kind), kind.ledgerTable);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

// The dialog type depends on the family. Retail falls to the default case. The unique_ptr destroys
// the dialog after exec returns.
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
    if (!guardOpen()) return;
    Print::ReportForm& f = Print::form(family_.listReport);
    // reset clears the texts of any earlier print request before this list's values are set.
    f.reset();
    f.useVariant(family_.listVariant, dm()->shopText(QStringLiteral("mcdy")));
    DatasetRows rows(dataset());
    // rows lives on this stack frame. That is enough because preview is modal and returns before
    // rows is destroyed.
    f.setRows(&rows);
    // e1 and e2 take the quantity and amount totals from panels 2 and 3. For money families, e3
    // takes the debt total from panel 7.
    f.setSlot(QStringLiteral("e1"), panels_->text(2));
    f.setSlot(QStringLiteral("e2"), panels_->text(3));
    if (family_.money()) f.setSlot(QStringLiteral("e3"), panels_->text(7));
    Print::preview(f, this);
}

// ---------------------------------------------------------------- browse

SlipBrowse::SlipBrowse(const SlipFamily& family, QWidget* parent) : QWidget(parent), family_(family) {
    const KindDesc& kind = family.desc();
    setObjectName(family.browseClass);
    setWindowTitle(family.browseCaption);
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* g = new QGridLayout;
    struct F { QString name, caption; };
    // Money families add the discount, due and paid fields. The field list here must cover every
    // name that fill writes through box().
    QList<F> fields{{"dh", "单号"}, {"rq", "日期"}, {"jsr", "经办人"}, {kind.partnerField, kind.partnerCaption}};
    if (kind.money())
        fields << F{"yhe", "抹零额"} << F{kind.dueField, kind.dueCaption} << F{kind.paidField, kind.paidCaption};
    fields << F{"bz", "备注"};
    int i = 0;
    for (const F& f : fields) {
        auto* e = new QLineEdit(this);
        e->setObjectName(f.name);
        e->setReadOnly(true);
        auto* l = new QLabel(f.caption, this);
        l->setBuddy(e);
        // Four label/editor pairs per grid row: field i goes to row i/4, label column (i%4)*2. The
        // fifth field (i = 4) starts row 1 at column 0.
        g->addWidget(l, i / 4, (i % 4) * 2);
        g->addWidget(e, i / 4, (i % 4) * 2 + 1);
        ++i;
    }
    if (!kind.money()) {
        auto* l = new QLabel(QStringLiteral("说明"), this);
        auto* hint = new QLabel(QStringLiteral("    数量＞0：入库    数量＜0：出库"), this);
        hint->setObjectName(QStringLiteral("sm"));
        g->addWidget(l, i / 4, (i % 4) * 2);
        // Non-money families have five fields, so the hint lands at i = 5. That is row 1, label in
        // column 2, text spanning columns 3 to 5.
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
    QFont sf(QStringLiteral("黑体"));
    sf.setPixelSize(20);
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
    grid_->gridModel()->rowForeground = [](const Dataset& ds, int row) {
        // Lines with a negative quantity are shown in red.
        return ds.decAt(row, QStringLiteral("sl")) < Decimal() ? QColor(Qt::red) : QColor();
    };
    v->addWidget(grid_, 1);
    // fill writes the quantity total to panel 2 and the amount total to panel 4.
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
        // The first four buttons pass their position to move: 0 first, 1 prior, 2 next, 3 last.
        if (n < 4) connect(b, &QToolButton::clicked, this, [this, n] { move(n); });
    }
    buttons->addStretch(1);
    v->addLayout(buttons);
    connect(button("dy"), &QToolButton::clicked, this, &SlipBrowse::printSlip);
    connect(button("gb"), &QToolButton::clicked, this, &QWidget::close);
    Keys::install(this, button("gb"));
    resize(720, 460);
}

SlipBrowse* SlipBrowse::open(const SlipFamily& family) {
    QWidget* w = Mdi::open(family.browseClass, [&family]() -> QWidget* {
        if (family.kind == Kind::Purchase) return new TFllcgd1;
        if (family.kind == Kind::Movement) return new TFllrkd1;
        return new TFllxsd1;
    });
    // Any window Mdi::open returns that is not a SlipBrowse yields nullptr and is not filled.
    auto* b = qobject_cast<SlipBrowse*>(w);
    if (b) b->fill();
    return b;
}

void SlipBrowse::closeEvent(QCloseEvent* e) {
    // The lines dataset is closed with the window, so a later guardOpen or printSlip sees it
    // closed.
    dm()->dataset(family_.desc().lineDataset)->close();
    QWidget::closeEvent(e);
}

QLineEdit* SlipBrowse::box(const QString& name) const { return findChild<QLineEdit*>(name); }
QToolButton* SlipBrowse::button(const QString& name) const { return findChild<QToolButton*>(name); }

void SlipBrowse::fill() {
    const KindDesc& kind = family_.desc();
    Dataset* header = Slips::headerDataset(kind);
    // With no open or non-empty header, the window keeps the texts it last showed.
    if (!header->isOpen() || header->isEmpty()) return;
    state_->setText(header->text(QStringLiteral("shbj")));
    state_->setStyleSheet(state_->text() == QStringLiteral("未审核") ? QStringLiteral("color: red;") : QString());
    QStringList fields{"rq", "dh", kind.partnerField, "jsr", "bz"};
    if (kind.money()) fields << "yhe" << kind.dueField << kind.paidField;
    for (const QString& f : fields) box(f)->setText(header->text(f));
    panels_->setText(2, header->text(QStringLiteral("hjsl")));
    panels_->setText(4, header->text(QStringLiteral("hjje")));
    Dataset* lines = dm()->dataset(kind.lineDataset);
    try {
        Dataset::ControlsOff off(lines);
        lines->clearSql();
        lines->add(QStringLiteral("SELECT * FROM ") + kind.lineTable);
        // Lines are limited to the slip under the header cursor, in entry order.
        lines->add(QStringLiteral("where dh=?"), {header->text(QStringLiteral("dh"))});
        lines->add(QStringLiteral("order by id"));
        lines->open();
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

bool SlipBrowse::guardOpen() {
    const KindDesc& kind = family_.desc();
    if (Slips::headerDataset(kind)->isOpen() && dm()->dataset(kind.lineDataset)->isOpen()) return true;
    Msg::warn(BrowseNotOpen, this);
    // A window with no data behind it closes itself.
    close();
    return false;
}

void SlipBrowse::move(int how) {
    if (!guardOpen()) return;
    Dataset* header = Slips::headerDataset(family_.desc());
    switch (how) {
    case 0: header->first(); break;
    case 1: header->prior(); break;
    case 2: header->next(); break;
    default: header->last(); break;
    }
    fill();
    // Moving backward re-enables next/last and disables first/prior at the beginning. Moving
    // forward does the reverse at the end.
    const bool back = how <= 1;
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
    const KindDesc& kind = family_.desc();
    Dataset* lines = dm()->dataset(kind.lineDataset);
    if (!lines->isOpen()) {
        Msg::warn(BrowseNotOpen, this);
        close();
        return;
    }
    // The texts come from the shown widgets and panels. Due and paid stay empty for families
    // without money.
    SlipTexts texts{box("rq")->text(), box("dh")->text(), box(kind.partnerField)->text(), box("jsr")->text(),
                    box("bz")->text(), panels_->text(2), panels_->text(4), {}, {}};
    if (kind.money()) {
        texts.due = box(kind.dueField)->text();
        texts.paid = box(kind.paidField)->text();
    }
    DatasetRows rows(lines);
    previewSlip(kind, texts, rows, this);
}

// ---------------------------------------------------------------- query

SlipQuery::SlipQuery(SlipList* list, QWidget* parent) : QDialog(parent), list_(list) {
    const SlipFamily& family = list->family();
    setObjectName(family.queryClass);
    setWindowTitle(QStringLiteral("按条件查询"));
    auto* g = new QGridLayout(this);
    byDate_ = new QCheckBox(QStringLiteral("日期从"), this);
    byDate_->setObjectName(QStringLiteral("CheckBox1"));
    from_ = new QDateEdit(this);
    from_->setObjectName(QStringLiteral("rq1"));
    to_ = new QDateEdit(this);
    to_->setObjectName(QStringLiteral("rq2"));
    for (QDateEdit* d : {from_, to_}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    state_ = new QComboBox(this);
    state_->setObjectName(QStringLiteral("shbj"));
    state_->addItems({QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")});
    party_ = new QLineEdit(this);
    party_->setObjectName(QStringLiteral("Edit1"));
    handler_ = new QLineEdit(this);
    handler_->setObjectName(QStringLiteral("Edit2"));
    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("Edit3"));
    int row = 0;
    g->addWidget(byDate_, row, 0);
    g->addWidget(from_, row, 1);
    g->addWidget(new QLabel(QStringLiteral("至"), this), row, 2);
    g->addWidget(to_, row++, 3);
    auto addRow = [&](const QString& caption, QWidget* w) {
        auto* l = new QLabel(caption, this);
        l->setBuddy(w);
        g->addWidget(l, row, 0);
        g->addWidget(w, row++, 1, 1, 3);
    };
    addRow(QStringLiteral("审　核"), state_);
    addRow(family.queryPartyLabel, party_);
    addRow(QStringLiteral("员　　工"), handler_);
    addRow(QStringLiteral("单　　号"), number_);
    if (family.money()) {
        debt_ = new QCheckBox(QStringLiteral("只显示欠款单据"), this);
        debt_->setObjectName(QStringLiteral("CheckBox2"));
        g->addWidget(debt_, row++, 1, 1, 3);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    query_ = new QPushButton(QStringLiteral("查询"), this);
    query_->setObjectName(QStringLiteral("cx"));
    close_ = new QPushButton(QStringLiteral("关闭"), this);
    close_->setObjectName(QStringLiteral("gb"));
    for (QPushButton* b : {query_, close_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    g->addLayout(buttons, row, 0, 1, 4);

    // From and to dates stay in order while the user edits either one.
    keepDatesOrdered(from_, to_);
    connect(query_, &QPushButton::clicked, this, &SlipQuery::run);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, close_);
    Keys::enterMovesTo(state_, party_);
    Keys::enterPresses(number_, query_);

    // The date range defaults to one month back up to today.
    to_->setDate(Clock::today());
    from_->setDate(Clock::today().addMonths(-1));
}

void SlipQuery::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    party_->setFocus();
}

QList<SqlLine> SlipQuery::conditions() const {
    const KindDesc& kind = list_->family().desc();
    // These three lines are always present, so "where" comes before any later "and" line. Each
    // LIKE value comes from Sql::contains on the user's text.
    QList<SqlLine> lines{
        {QStringLiteral("where ") + kind.partnerField + Sql::LikeEscape, {Sql::contains(party_->text())}},
        {QStringLiteral("and jsr") + Sql::LikeEscape, {Sql::contains(handler_->text())}},
        {QStringLiteral("and dh") + Sql::LikeEscape, {Sql::contains(number_->text())}}};
    // Index 0 (全部) adds no audit filter.
    if (state_->currentIndex() == 1) lines << SqlLine{QStringLiteral("and shbj='未审核'"), {}};
    if (state_->currentIndex() == 2) lines << SqlLine{QStringLiteral("and shbj='已审核'"), {}};
    if (byDate_->isChecked())
        lines << SqlLine{QStringLiteral("and rq>=? and rq<=?"),
                         {from_->date().toString(Qt::ISODate), to_->date().toString(Qt::ISODate)}};
    // debt_ exists only for money families, hence the null check.
    if (debt_ && debt_->isChecked()) lines << SqlLine{QStringLiteral("and qk<>0"), {}};
    return lines;
}

void SlipQuery::run() {
    // The list is re-queried before the dialog is accepted and closed.
    list_->listWhere(conditions());
    accept();
}
