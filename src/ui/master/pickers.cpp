/*
 * Picker is a dialog listing one table in its own dataset ds_, with a category tree added for
 * goods. The caller's mode word sits in the hidden label xzbj. Choosing writes the current row
 * into the caller's boxes through the desc's hand-over table, which is keyed by mode. Change
 * notifications for the table are merged and applied after the current event has finished. TFsp2
 * is one non-modal window tracked by g_sp2, and it adds slip lines instead of writing boxes. TFsp3
 * and the party pickers run modally on the stack.
 */
#include "ui/master/pickers.h"
#include "domain/admin/changes.h"
#include "domain/master/catalogue.h"
#include "ui/master/categorytree.h"
#include "ui/master/goods.h"
#include "domain/master/parties.h"
#include "ui/master/partyeditors.h"
#include "domain/slips/slipdomain.h"
#include "ui/slips/slipscreens.h"
#include "data/db.h"
#include "data/dm.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/mdi.h"
#include "ui/msg.h"

#include <QTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Suppliers and customers share these columns.
QList<ColumnSpec> partnerColumns() {
    return {ColumnSpec::text("mc", "名称", 160),      ColumnSpec::text("lxr", "联系人", 70),
            ColumnSpec::text("lxdh", "电话", 100),    ColumnSpec::text("lxcz", "传真", 100),
            ColumnSpec::text("lxdz", "地址", 160),    ColumnSpec::text("yb", "邮政编码", 70),
            ColumnSpec::text("yhmc", "开户银行", 110), ColumnSpec::text("yhzh", "银行帐号", 130),
            ColumnSpec::text("bz", "备注", 120)};
}

const QString GoodsSearchLabel = QStringLiteral("录入编码、品名、类别查询");
const QString NoGoods = QStringLiteral("没有商品可选择！");

// The QPointer clears when the TFsp2 window is destroyed, so instance() and bringForward then see
// no window.
QPointer<TFsp2> g_sp2;

} // namespace

const PickerDesc& goodsForSlipsDesc() {
    // The hand-over table is empty because TFsp2 overrides handOver to add slip lines.
    static const PickerDesc d{
        "TFsp2", "选择商品资料", GoodsSearchLabel, "sp", {},
        {ColumnSpec::text("txm", "编码", 100), ColumnSpec::text("ppgg", "商品名称", 200),
         ColumnSpec::centred("dw", "单位", 50), ColumnSpec::number("kcsl", "库存数量", 70),
         ColumnSpec::number("jj", "采购单价", 70), ColumnSpec::number("xjpf", "批发单价", 70),
         ColumnSpec::number("xjls", "零售单价", 70), ColumnSpec::number("kcjg", "库存单价", 70),
         ColumnSpec::text("ms", "商品描述", 150), ColumnSpec::text("bz", "备注", 120),
         ColumnSpec::text("lb", "类别", 90)},
        NoGoods, {}};
    return d;
}

const PickerDesc& goodsForStockDesc() {
    // In mode "zu1" or "chai1", the first code box set is filled, including spid1 from the goods
    // id. In mode "zu2" or "chai2", the second set is filled.
    static const PickerDesc d{
        "TFsp3", "选择商品", GoodsSearchLabel, "sp", {},
        {ColumnSpec::text("txm", "编码", 100), ColumnSpec::text("ppgg", "商品名称", 200),
         ColumnSpec::centred("dw", "单位", 50), ColumnSpec::number("kcsl", "库存数量", 70),
         ColumnSpec::number("kcjg", "库存单价", 70), ColumnSpec::text("ms", "商品描述", 150),
         ColumnSpec::text("bz", "备注", 120), ColumnSpec::text("lb", "类别", 90)},
        NoGoods,
        {{{"kchs"}, {{"Edit5", {"txm"}}, {"Edit6", {"ppgg"}}, {"Edit7", {"dw"}}}},
         {{"zu1", "chai1"},
          {{"txm1", {"txm"}}, {"ppgg1", {"ppgg"}}, {"dw1", {"dw"}}, {"kcsl1", {"kcsl"}}, {"spid1", {"id"}}}},
         {{"zu2", "chai2"},
          {{"txm2", {"txm"}}, {"ppgg2", {"ppgg"}}, {"dw2", {"dw"}}, {"kcsl2", {"kcsl"}}, {"spid2", {"id"}}}}}};
    return d;
}

const PickerDesc& supplierPickerDesc() {
    static const PickerDesc d{"TFghs2", "选择厂商资料", "录入厂商名称查询", "ghs", "mc", partnerColumns(),
                              "没有厂商可选择！", {{{"tjcg"}, {{"ghs", {"mc"}}}}}};
    return d;
}

const PickerDesc& customerPickerDesc() {
    // In mode "tjpf" the remark box bz gets the same text as wholesaleRemark.
    static const PickerDesc d{"TFkh2", "选择客户资料", "录入客户名称查询", "kh", "mc", partnerColumns(),
                              "没有客户可选择！",
                              {{{"tjxs"}, {{"kh", {"mc"}}}},
                               // Address and telephone run together, no separator.
                               {{"tjpf"}, {{"kh", {"mc"}}, {"bz", {"lxdz", "lxdh"}}}}}};
    return d;
}

const PickerDesc& employeePickerDesc() {
    // Every slip and settlement mode writes the employee's name into the caller's box jsr.
    static const PickerDesc d{
        "TFyg2", "选择员工资料", "录入员工姓名查询", "yg", "xm",
        {ColumnSpec::text("xm", "姓名", 80), ColumnSpec::centred("xb", "性别", 40), ColumnSpec::text("zw", "职务", 80),
         ColumnSpec::text("bm", "部门", 80), ColumnSpec::text("dh", "电话", 110), ColumnSpec::text("dz", "住址", 180),
         ColumnSpec::text("bz", "备注", 120)},
        "没有员工可选择！",
        {{{"tjcg", "tjxs", "tjpf", "tjrk", "tjfkfx", "tjskfx", "tjszfx"}, {{"jsr", {"xm"}}}}}};
    return d;
}

// ---------------------------------------------------------------- the family

Picker::Picker(const PickerDesc& desc, QWidget* parent)
    : QDialog(parent), desc_(desc), ds_(new Dataset(desc.className + QStringLiteral("Data"), {}, this)) {
    setObjectName(desc.className);
    setWindowTitle(desc.caption);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    auto* body = new QHBoxLayout;
    if (desc.goods()) {
        tree_ = new CategoryTree(this);
        body->addWidget(tree_);
        connect(tree_, &CategoryTree::categoryClicked, this, &Picker::showCategory);
    }
    grid_ = new DataGrid(ds_, desc.columns, this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    body->addWidget(grid_, 1);
    v->addLayout(body, 1);

    auto* bottom = new QHBoxLayout;
    auto* label = new QLabel(desc.searchLabel, this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("cx"));
    search_->setMinimumWidth(180);
    label->setBuddy(search_);
    bottom->addWidget(label);
    bottom->addWidget(search_, 1);
    choose_ = new QPushButton(QStringLiteral("选择"), this);
    choose_->setObjectName(QStringLiteral("xuan"));
    add_ = new QPushButton(QStringLiteral("新增"), this);
    add_->setObjectName(QStringLiteral("xin"));
    close_ = new QPushButton(QStringLiteral("关闭"), this);
    close_->setObjectName(QStringLiteral("guan"));
    // No button becomes the dialog's default, so Enter acts only through the hooks installed here.
    for (QPushButton* b : {choose_, add_, close_}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    // The hidden label holds the mode word that the caller sets through setMode.
    xzbj_ = new QLabel(this);
    xzbj_->setObjectName(QStringLiteral("xzbj"));
    xzbj_->hide();
    v->addLayout(bottom);
    resize(desc.goods() ? 900 : 760, 420);

    // Every keystroke reopens the dataset on the new text.
    connect(search_, &QLineEdit::textChanged, this, &Picker::search);
    connect(choose_, &QPushButton::clicked, this, &Picker::choose);
    connect(add_, &QPushButton::clicked, this, &Picker::addNew);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    connect(grid_, &DataGrid::rowActivated, this, &Picker::choose);
    Keys::install(this, close_);
    // Rows written meanwhile (another window, another PC's sale moving stock) are read again
    // once the work of the moment is done: never inside that work's own time.
    connect(Changes::hub(), &Changes::rowsChanged, this, [this](const QString& table, const QList<qint64>& ids) {
        // Notifications for other tables, or those arriving while the dataset is closed, are
        // dropped.
        if (table != desc_.table || !ds_->isOpen()) return;
        // Only the first notification since the last flush schedules the zero-delay timer; later
        // ones just add ids. An empty id list means all rows. For example, {5} then {7} gives one
        // followRows on 5 and 7, while {5} then {} gives one reopen.
        const bool first = !followPending_;
        followPending_ = true;
        followAll_ = followAll_ || ids.isEmpty();
        for (qint64 id : ids) followIds_.insert(id);
        if (!first) return;
        QTimer::singleShot(0, this, [this] {
            const QList<qint64> ids = followAll_ ? QList<qint64>{} : followIds_.values();
            // The state is reset before the reread, so a notification that arrives during it
            // schedules a new flush.
            followPending_ = followAll_ = false;
            followIds_.clear();
            Msg::attempt(this, [&] {
                // The dataset may have been closed between the notification and the timer.
                if (!ds_->isOpen()) return;
                if (ids.isEmpty()) ds_->reopen();
                else ds_->followRows(ids);
            });
        });
    });
    // Typing a few letters and Enter chooses the first match.
    Keys::enterPresses(search_, choose_);
}

QString Picker::mode() const { return xzbj_->text(); }
void Picker::setMode(const QString& mode) { xzbj_->setText(mode); }

void Picker::setCaller(PickerCaller* caller) {
    caller_ = caller;
    callerWindow_ = caller ? caller->callerWindow() : nullptr;
}

// A caller whose callerWindow() was null counts as no caller, so nothing is handed over.
PickerCaller* Picker::caller() const { return callerWindow_ ? caller_ : nullptr; }

void Picker::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The first show loads the rows once. Later shows only refocus the search box.
    if (loadOnShow_) {
        loadOnShow_ = false;
        load();
    }
    search_->setFocus();
}

void Picker::load() {
    {
        // The blocker stops clearing the box from firing textChanged and running a search.
        QSignalBlocker b(search_);
        search_->clear();
    }
    if (desc_.table == QLatin1String("yg")) {
        // Through the name search, so employees without a name stay out.
        search(QString());
        return;
    }
    Msg::attempt(this, [&] {
        Dataset::ControlsOff off(ds_);
        if (desc_.goods()) ds_->openInPinyinOrder(Catalogue::inCategory({}), Catalogue::OrderField, Catalogue::OrderKeyField);
        else ds_->open(Parties::listQuery(desc_.table));
    });
}

void Picker::search(const QString& text) {
    Msg::attempt(this, [&] {
        Dataset::ControlsOff off(ds_);
        if (desc_.goods()) ds_->openInPinyinOrder(Catalogue::matching(text), Catalogue::OrderField, Catalogue::OrderKeyField);
        else ds_->open(Parties::named(desc_.table, desc_.nameField, text));
    });
}

// With `all` set, the category is passed empty, which lists every category.
void Picker::showCategory(const QString& category, bool all) {
    {
        QSignalBlocker b(search_);
        search_->clear();
    }
    Msg::attempt(this, [&] {
        Dataset::ControlsOff off(ds_);
        ds_->openInPinyinOrder(Catalogue::inCategory(all ? QString() : category), Catalogue::OrderField, Catalogue::OrderKeyField);
    });
    grid_->setFocus();
}

void Picker::choose() {
    // A closed or empty list only warns with the desc's text.
    if (!ds_->isOpen() || ds_->isEmpty()) {
        Msg::warn(desc_.noneText, this);
        return;
    }
    // Without a caller, the choice still finishes through afterChoice().
    if (PickerCaller* c = caller()) handOver(c, mode());
    afterChoice();
}

bool Picker::handOver(PickerCaller* caller, const QString& mode) {
    // The first entry listing the mode wins. Each box gets its fields joined with no separator.
    // The result is true even when setBoxText found no box.
    for (const HandOver& h : desc_.handOver) {
        if (!h.modes.contains(mode)) continue;
        for (const BoxWrite& w : h.writes) {
            QString value;
            for (const QString& f : w.fields) value += ds_->text(f);
            caller->setBoxText(w.box, value);
        }
        return true;
    }
    return false;
}

void Picker::addNew() {
    // Both editors write into ds_, so the new entry appears at the end of this picker's grid.
    if (desc_.goods()) TFtjsp1::openAdd(this, ds_);
    else openPartyEditorAdd(desc_.table, this, ds_);
}

// ---------------------------------------------------------------- TFsp2

TFsp2::TFsp2(QWidget* parent) : Picker(goodsForSlipsDesc(), parent) {
    g_sp2 = this;
    // Loaded once, when created; brought forward it keeps what it shows.
    loadOnShow_ = false;
    // The rows are loaded in the constructor because loadOnShow_ is turned off.
    load();
}

TFsp2::~TFsp2() = default;

TFsp2* TFsp2::instance() { return g_sp2; }

// There are three paths: an instance inside an MDI frame goes through Mdi::open under its class
// name, a free-standing instance is raised, and otherwise Mdi::open creates one. Every call resets
// caller and mode, so the latest slip receives the chosen goods.
TFsp2* TFsp2::bringForward(PickerCaller* caller) {
    TFsp2* p = g_sp2;
    if (p && Mdi::frameOf(p)) {
        Mdi::open(QStringLiteral("TFsp2"), [] { return new TFsp2; });
    } else if (p) {
        p->show();
        p->raise();
        p->activateWindow();
    } else {
        p = qobject_cast<TFsp2*>(Mdi::open(QStringLiteral("TFsp2"), [] { return new TFsp2; }));
    }
    if (!p) return nullptr;
    p->setCaller(caller);
    p->setMode(caller ? caller->pickerMode() : QString());
    return p;
}

void TFsp2::closeOpen() {
    if (g_sp2) g_sp2->close();
}

// Only the four slip modes have a price column. Any other mode gives empty.
QString TFsp2::priceField(const QString& mode) {
    if (mode == QLatin1String("tjcg")) return QStringLiteral("jj");
    if (mode == QLatin1String("tjxs")) return QStringLiteral("xjls");
    if (mode == QLatin1String("tjpf")) return QStringLiteral("xjpf");
    if (mode == QLatin1String("tjrk")) return QStringLiteral("kcjg");
    return {};
}

// For example, "tjpf" hides jj, xjls and kcjg and shows xjpf. An empty price field shows all four
// columns.
void TFsp2::setMode(const QString& mode) {
    Picker::setMode(mode);
    const QString price = priceField(mode);
    const auto& cols = grid()->gridModel()->columns();
    for (int i = 0; i < cols.size(); ++i) {
        const QString& f = cols[i].field;
        if (f == QLatin1String("jj") || f == QLatin1String("xjpf") || f == QLatin1String("xjls")
            || f == QLatin1String("kcjg"))
            grid()->setColumnHidden(i, !price.isEmpty() && f != price);
    }
}

bool TFsp2::handOver(PickerCaller* caller, const QString& mode) {
    const QString priceName = priceField(mode);
    const Slips::KindScreen* kind = Slips::screenByPickerMode(mode);
    // Without a price column, a slip screen or a line dataset, nothing is added and the base
    // hand-over is not used.
    if (priceName.isEmpty() || !kind || !caller->lineDataset()) return false;
    Dataset* goods = dataset();
    // One of the goods at its price, made as a line added by hand would be.
    const auto made = Slips::makeLine(
        *kind, {goods->text(QStringLiteral("txm")), goods->text(QStringLiteral("ppgg")), goods->text(QStringLiteral("dw")),
                {Decimal::fromRaw(Decimal::Scale), {}}, {goods->dec(priceName), {}}, goods->dec(QStringLiteral("kcjg"))});
    if (!Msg::attempt(this, [&] {
        // A refusal is rethrown as a Db::Error so Msg::attempt shows its text and no line is
        // written.
        if (const auto* refusal = std::get_if<Slips::LineRefusal>(&made)) throw Db::Error(refusal->text);
        caller->lineAdded(Slips::addWorkingLine(*kind, caller->slipNumber(), std::get<Slips::Line>(made),
                                                 Slips::lineOwner(*kind)));
    }))
        return false;
    // Totals are recomputed only after a line was added.
    caller->recomputeTotals();
    return true;
}

// ---------------------------------------------------------------- modal pickers

TFsp3::TFsp3(QWidget* parent) : Picker(goodsForStockDesc(), parent) {}

void TFsp3::pick(PickerCaller* caller, const QString& caption, QWidget* parent) {
    // The marker is set before the dialog opens, so the caller stops looking up typed codes while
    // the picker fills them.
    if (caller) caller->setScanMarker(QStringLiteral("xuan"));
    TFsp3 p(parent);
    if (!caption.isEmpty()) p.setWindowTitle(caption);
    p.setCaller(caller);
    p.setMode(caller ? caller->pickerMode() : QString());
    Dialogs::exec(p);
}

void TFsp3::done(int r) {
    // However it closes, the caller looks typed codes up again.
    static const QStringList scanModes = {"kchs", "zu1", "zu2", "chai1", "chai2"};
    // Only these five modes get "sao" back on close. Any other caller keeps the "xuan" set by
    // pick.
    if (PickerCaller* c = caller(); c && scanModes.contains(mode())) c->setScanMarker(QStringLiteral("sao"));
    Picker::done(r);
}

TFghs2::TFghs2(QWidget* parent) : Picker(supplierPickerDesc(), parent) {}
TFkh2::TFkh2(QWidget* parent) : Picker(customerPickerDesc(), parent) {}
TFyg2::TFyg2(QWidget* parent) : Picker(employeePickerDesc(), parent) {}

namespace {
// The dialog lives on the stack and is destroyed when exec returns.
template <class P> void pickModal(PickerCaller* caller, QWidget* parent) {
    P p(parent);
    p.setCaller(caller);
    p.setMode(caller ? caller->pickerMode() : QString());
    Dialogs::exec(p);
}
} // namespace

void TFghs2::pick(PickerCaller* caller, QWidget* parent) { pickModal<TFghs2>(caller, parent); }
void TFkh2::pick(PickerCaller* caller, QWidget* parent) { pickModal<TFkh2>(caller, parent); }
void TFyg2::pick(PickerCaller* caller, QWidget* parent) { pickModal<TFyg2>(caller, parent); }
