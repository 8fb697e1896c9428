/*
 * Runs the entry window for one kind of slip: a header (number, date, handler, partner and, for
 * money kinds, discount, due and paid), a grid over the slip's lines, an entry row for one line,
 * and command buttons bound to function keys. The constructor builds the header, lines and
 * commands first, then wires money and keys, because the wiring finds boxes by name in boxes_. A
 * code typed or scanned into txm is looked up into the entry row, and addLine stores that row as a
 * line and adopts it into lines_. recomputeTotals runs after every change to the lines. newSlip,
 * loadHung and prepareNext switch the window between a new slip and a hung one held through
 * headerId_. save hands a Header to saveSlip, and closing discards the working lines and lets the
 * held slip go.
 */
#include "ui/slips/slipwindow.h"
#include "domain/chain/chain.h"
#include "data/clock.h"
#include "ui/slips/slipdialogs.h"
#include "domain/slips/slipdomain.h"
#include "ui/slips/slipprint.h"
#include "domain/slips/till.h"
#include "ui/slips/tillwindow.h"
#include "ui/members/tillmember.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/session.h"
#include "domain/master/catalogue.h"
#include "ui/master/categories.h"
#include "ui/datasetrows.h"
#include "ui/master/pickers.h"
#include "ui/datagrid.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/scan.h"
#include "ui/widgets.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Slips;

namespace {

// The texts of mode_. editMode compares the label with Edit, so this label is the window's only
// record of whether a hung slip is being edited.
const QString New = QStringLiteral("新增");
const QString Edit = QStringLiteral("修改");

// A value the window itself wrote (totals, due amount); 0 before the first.
Decimal shown(const QLineEdit* e) { return e ? Decimal::parseOrZero(e->text().trimmed()) : Decimal(); }

// Shown by totalStaysInRange whenever the lines' amounts would add up beyond Limits::Money, or
// overflow while being added.
const QString TotalTooLarge = QStringLiteral("总金额超出范围！");

// "-" alone reads as 0; more than two decimals are rounded to two ("0.00").
void normalise(QLineEdit* e) {
    // A null box is left alone, so callers may pass boxes that were never created for this kind.
    if (e) e->setText(normaliseTypedNumber(e->text()));
}

// A box the window fills: set only when its text changes, which spares the redraw, the
// layout of its text and the signals.
void fill(QLineEdit* e, const QString& text) {
    // There is no null check here, unlike normalise: callers test optional boxes such as cbjg
    // before calling.
    if (e->text() != text) e->setText(text);
}

// Returns its argument so that a box can be created and made read-only in one expression around
// addBox.
QLineEdit* readOnly(QLineEdit* e) {
    e->setReadOnly(true);
    return e;
}

} // namespace

// kind_ is the kind's screen descriptor. lines_ is a Dataset named by the kind's line dataset and
// owned by the window. The build calls below append to the vertical layout created here, so their
// order is the top-to-bottom order on screen.
SlipWindow::SlipWindow(Kind kind, QWidget* parent)
    : QWidget(parent), kind_(kindScreen(kind)), lines_(new Dataset(kindScreen(kind).lineDataset, {}, this)) {
    setObjectName(kind_.className);
    setWindowTitle(kind_.newCaption);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));   // cream
    setPalette(pal);

    // The builders reach this layout through layout(), so it must exist before any of them runs.
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    buildHeader();
    buildLines();
    buildCommands();
    wireMoney();
    wireKeys();
    // extras_ may be null; every later use checks it first.
    extras_ = SlipExtras::attach(this);
    // Only retail gets a TillMember. Every till step (proposal, reprice, fill, ended) is guarded
    // by member_, so other kinds skip them.
    if (kind_.kind == Kind::Retail) member_ = new TillMember(this);
    // The design size, or more when the desktop's font needs it.
    resize(sizeHint().expandedTo(QSize(812, 523)));

    // A scanner's burst of keys is looked up once, not on each of its keys.
    new CodeLookUp(box("txm"), [this](const QString& code) { lookUpCode(code); });
    // Shown for the first time: a new slip. No window of the kind was open, so lines that
    // a crash left in the middle of an edit are put back as if that window had closed.
    QTimer::singleShot(0, this, [this] {
        // closing_ is set by closeEvent; a window closed before this deferred call runs takes no
        // slip number.
        if (closing_) return;
        try {
            recoverWorkingLines(kind_);
        } catch (const Db::Error&) {
            // The connection is gone: newSlip says so.
        }
        newSlip();
    });
}

// closeEvent has already set headerId_ to 0 through setHeaderId. Here letGo therefore sees a real
// id only when the window is destroyed without being closed.
SlipWindow::~SlipWindow() { letGo(kind_, headerId_); }

// Number boxes are NumberEdits that round when focus leaves and stop at max; negative lets them
// hold values below zero. Every box is registered under its name in boxes_. Names never registered
// (cbjg outside sales, dbmd outside chain shops) are tested for null by the code that uses them.
QLineEdit* SlipWindow::addBox(const QString& name, bool number, bool negative, Decimal max) {
    QLineEdit* e = number ? new NumberEdit(this, negative) : new QLineEdit(this);
    e->setObjectName(name);
    if (auto* n = qobject_cast<NumberEdit*>(e)) {
        n->setRoundOnLeave(true);
        n->setMaximum(max);
    }
    boxes_.insert(name, e);
    return e;
}

void SlipWindow::buildHeader() {
    auto* top = new QHBoxLayout;
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(6);
    // NoFocus keeps the picker buttons out of the Tab and Enter chain; pickers are opened by
    // click, by Enter on an empty box, or by a double-click.
    auto pickerButton = [this](const QString& name, const QString& hint) {
        // A tool button: as wide as its "…" needs in the window's font.
        auto* b = new QToolButton(this);
        b->setText(QStringLiteral("…"));
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };

    // The number comes from nextNumber or a loaded slip, and the handler comes from the picker, so
    // neither box can be typed into.
    QLineEdit* dh = readOnly(addBox("dh", false));
    date_ = ::dateBox(this, QStringLiteral("rq"));
    QLineEdit* jsr = readOnly(addBox("jsr", false));
    QToolButton* jsrButton = pickerButton(QStringLiteral("xzjsr"), QStringLiteral("选择经办人"));
    // Named by the kind's partnerField, the same name loadHung reads from the header and save
    // writes back. It can be typed into only when partnerTyped is set.
    QLineEdit* partner = addBox(kind_.partnerField, false);
    partner->setReadOnly(!kind_.partnerTyped);
    if (!kind_.partnerHint.isEmpty()) partner->setToolTip(kind_.partnerHint);
    QToolButton* partnerButton = pickerButton(QStringLiteral("xzhb"), kind_.partnerButtonHint);

    // c walks the columns of row 0: label and box pairs plus two picker buttons, ten columns in
    // all.
    int c = 0;
    g->addWidget(buddyLabel(QStringLiteral("单号"), dh, this), 0, c++);
    g->addWidget(dh, 0, c++);
    g->addWidget(buddyLabel(QStringLiteral("日期"), date_, this), 0, c++);
    g->addWidget(date_, 0, c++);
    g->addWidget(buddyLabel(QStringLiteral("经办人"), jsr, this), 0, c++);
    g->addWidget(jsr, 0, c++);
    g->addWidget(jsrButton, 0, c++);
    g->addWidget(buddyLabel(kind_.partnerCaption, partner, this), 0, c++);
    g->addWidget(partner, 0, c++);
    g->addWidget(partnerButton, 0, c++);
    connect(jsrButton, &QToolButton::clicked, this, &SlipWindow::pickHandler);
    connect(partnerButton, &QToolButton::clicked, this, &SlipWindow::pickPartner);

    QLineEdit* bz = addBox("bz", false);
    // Money kinds get discount, due and paid on row 1. Movements get a fixed explanation of the
    // quantity's sign in their place.
    if (kind_.money()) {
        QLineEdit* yhe = addBox("yhe", true, true);
        yhe->setToolTip(QStringLiteral("正负方向必须跟总金额一致"));
        QLineEdit* due = readOnly(addBox(kind_.dueField, true, true));
        due->setToolTip(kind_.dueHint);
        QLineEdit* paid = addBox(kind_.paidField, true, true);
        if (!kind_.paidHint.isEmpty()) paid->setToolTip(kind_.paidHint);
        c = 0;
        g->addWidget(buddyLabel(QStringLiteral("抹零额"), yhe, this), 1, c++);
        g->addWidget(yhe, 1, c++);
        g->addWidget(buddyLabel(kind_.dueCaption, due, this), 1, c++);
        g->addWidget(due, 1, c++);
        g->addWidget(buddyLabel(kind_.paidCaption, paid, this), 1, c++);
        // Paid spans two columns, so the following c++ skips the column it covers.
        g->addWidget(paid, 1, c++, 1, 2);
        c++;
        g->addWidget(buddyLabel(QStringLiteral("备注"), bz, this), 1, c++);
        g->addWidget(bz, 1, c++, 1, 2);
    } else {
        QLineEdit* sm = readOnly(addBox("sm", false));
        sm->setText(QStringLiteral("    数量＞0：入库    数量＜0：出库"));
        sm->setFocusPolicy(Qt::NoFocus);
        g->addWidget(buddyLabel(QStringLiteral("备注"), bz, this), 1, 0);
        g->addWidget(bz, 1, 1, 1, 3);
        g->addWidget(buddyLabel(QStringLiteral("异动说明"), sm, this), 1, 4);
        g->addWidget(sm, 1, 5, 1, 5);
        // A chain shop's movement of reason 调拨出库 names the shop the goods go to.
        if (Chain::role() == Chain::Role::Shop) {
            // This box exists only in a chain shop. loadHung and save check box("dbmd") for null
            // before using it.
            QLineEdit* dbmd = addBox("dbmd", false);
            dbmd->setToolTip(QStringLiteral("调拨出库时填写调入门店的代码"));
            g->addWidget(buddyLabel(QStringLiteral("调入门店"), dbmd, this), 2, 0);
            g->addWidget(dbmd, 2, 1);
        }
    }
    top->addLayout(g, 1);

    // The framed stamp shows the mode (新增 or 修改), the kind's title and a state label that is set
    // here to 未审核.
    auto* stamp = new QFrame(this);
    stamp->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* sv = new QVBoxLayout(stamp);
    sv->setContentsMargins(6, 2, 6, 2);
    mode_ = new QLabel(New, stamp);
    mode_->setObjectName(QStringLiteral("ztbj"));
    title_ = new QLabel(kind_.title, stamp);
    title_->setObjectName(QStringLiteral("bt"));
    QFont tf = title_->font();
    tf.setPointSize(tf.pointSize() + 4);
    tf.setBold(true);
    title_->setFont(tf);
    state_ = new QLabel(QStringLiteral("未审核"), stamp);
    state_->setObjectName(QStringLiteral("shbj"));
    state_->setStyleSheet(QStringLiteral("color: red;"));
    sv->addWidget(mode_);
    sv->addWidget(title_);
    sv->addWidget(state_);
    top->addWidget(stamp);
    static_cast<QVBoxLayout*>(layout())->addLayout(top);
}

void SlipWindow::buildLines() {
    // Column 3 is the quantity and column 5 the amount; the format and the shading delegates below
    // rely on these indices. The retail jgly column is appended at the end, so the indices hold
    // for every kind.
    QList<ColumnSpec> cols = {ColumnSpec::text("txm", "编码", 110), ColumnSpec::text("ppgg", "商品名称", 230),
                              ColumnSpec::centred("dw", "单位", 50), ColumnSpec::number("sl", "数量", 70),
                              ColumnSpec::number("jg", "单价", 80), ColumnSpec::number("je", "金额", 90)};
    // Amounts show with two decimals through format00, whatever the stored precision.
    const auto money = [](const Dataset& ds, int row) { return ds.decAt(row, QStringLiteral("je")).format00(); };
    cols[5].format = money;
    // At the till, the rule that priced each line.
    if (kind_.kind == Kind::Retail) cols << ColumnSpec::text("jgly", "优惠", 130);
    grid_ = new DataGrid(lines_, cols, this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setTitleSort(false);
    grid_->setToolTip(QStringLiteral("双点列表可修改明细"));
    grid_->setItemDelegateForColumn(3, new ShadedColumn(grid_));   // quantity and amount are tinted
    grid_->setItemDelegateForColumn(5, new ShadedColumn(grid_));
    // A quantity below zero draws its row in red; the default QColor otherwise leaves the row's
    // usual colour.
    grid_->gridModel()->rowForeground = [](const Dataset& ds, int row) {
        return ds.decAt(row, QStringLiteral("sl")) < Decimal() ? QColor(Qt::red) : QColor();
    };
    // The context-menu entry runs the same deleteLine as F11 and acts on the grid's current row.
    auto* del = new QAction(QStringLiteral("删除明细"), grid_);
    del->setObjectName(QStringLiteral("scmx"));
    grid_->addAction(del);
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(del, &QAction::triggered, this, &SlipWindow::deleteLine);
    // Double-clicking or activating a row opens the line edit dialog through editLine.
    connect(grid_, &DataGrid::rowActivated, this, &SlipWindow::editLine);
    static_cast<QVBoxLayout*>(layout())->addWidget(grid_, 1);

    auto* row = new QHBoxLayout;
    // txm gets the CodeLookUp in the constructor. ppgg is filled only by lookUpCode. dw stays
    // hidden but carries the unit into the line that addLine makes.
    QLineEdit* txm = addBox("txm", false);
    QLineEdit* ppgg = addBox("ppgg", false);
    ppgg->setReadOnly(true);
    QLineEdit* dw = addBox("dw", false);
    dw->hide();
    // The price cannot go below zero and is capped at Limits::Price. The quantity may be negative
    // and is capped at Limits::Quantity.
    QLineEdit* jg = addBox("jg", true, false, Limits::Price);
    QLineEdit* kcsl = addBox("kcsl", true, true);
    kcsl->setReadOnly(true);
    kcsl->setFocusPolicy(Qt::NoFocus);
    kcsl->setToolTip(QStringLiteral("库存数量"));
    kcsl->setStyleSheet(QStringLiteral("color: purple;"));
    QLineEdit* sl = addBox("sl", true, true, Limits::Quantity);
    sl->setToolTip(kind_.quantityHint);
    // A hidden cost box, created only for sales kinds; lookUpCode fills it with the goods' kcjg.
    if (kind_.sales()) addBox("cbjg", true, true)->hide();
    auto* goods = new QToolButton(this);
    goods->setText(QStringLiteral("…"));
    goods->setObjectName(QStringLiteral("xzsp"));
    goods->setToolTip(QStringLiteral("选择商品"));
    goods->setAccessibleName(QStringLiteral("选择商品"));
    goods->setFocusPolicy(Qt::NoFocus);
    connect(goods, &QToolButton::clicked, this, &SlipWindow::pickGoods);
    row->addWidget(buddyLabel(QStringLiteral("编码"), txm, this));
    row->addWidget(txm, 2);
    row->addWidget(goods);
    row->addWidget(buddyLabel(QStringLiteral("品名"), ppgg, this));
    row->addWidget(ppgg, 3);
    row->addWidget(buddyLabel(QStringLiteral("单价"), jg, this));
    row->addWidget(jg, 1);
    row->addWidget(kcsl, 1);
    row->addWidget(buddyLabel(QStringLiteral("数量"), sl, this));
    row->addWidget(sl, 1);

    // Written only by the window. hjje's changes drive the due amount in wireMoney, and readMoney
    // reads it back through shown.
    QLineEdit* hjsl = readOnly(addBox("hjsl", false));
    QLineEdit* hjje = readOnly(addBox("hjje", false));
    for (QLineEdit* t : {hjsl, hjje}) {
        t->setFrame(false);
        t->setFocusPolicy(Qt::NoFocus);
        t->setStyleSheet(QStringLiteral("background: transparent; font-weight: bold;"));
    }
    row->addWidget(buddyLabel(QStringLiteral("总数量:"), hjsl, this));
    row->addWidget(hjsl, 1);
    row->addWidget(buddyLabel(QStringLiteral("总金额:"), hjje, this));
    row->addWidget(hjje, 1);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

void SlipWindow::buildCommands() {
    auto* row = new QHBoxLayout;
    // One row per button: object name, caption, tooltip, member to call and function key. A null
    // member means close, and a key of 0 means no function key.
    struct B { const char* name; const char* caption; const char* hint; void (SlipWindow::*act)(); int key; };
    const B buttons[] = {
        {"BB1", "开单-F5", "新增单据", &SlipWindow::startOver, Qt::Key_F5},
        {"BB2", "取单-F6", "打开挂单", &SlipWindow::takeSlip, Qt::Key_F6},
        {"BB3", "打印-F7", "打印单据", &SlipWindow::printSlip, Qt::Key_F7},
        {"BB4", "结单-F8", "正式保存并审核，收款，过帐", &SlipWindow::checkOut, Qt::Key_F8},
        {"BB5", "挂单-F9", "临时保存不审核，不收款，不过帐", &SlipWindow::hang, Qt::Key_F9},
        {"BB6", "关闭-ESC", "", nullptr, 0},
        {"SB1", "F10", "新增明细", &SlipWindow::addLine, Qt::Key_F10},
        {"SB2", "F11", "删除明细", &SlipWindow::deleteLine, Qt::Key_F11},
        {"SB3", "F12", "修改明细", &SlipWindow::editLine, Qt::Key_F12},
        {"new", "新开单", "", &SlipWindow::newSlip, 0}};
    for (const B& b : buttons) {
        auto* btn = new QPushButton(QString::fromUtf8(b.caption), this);
        btn->setObjectName(QLatin1String(b.name));
        btn->setAutoDefault(false);
        btn->setFocusPolicy(Qt::NoFocus);
        if (*b.hint) btn->setToolTip(QString::fromUtf8(b.hint));
        // A button without an action closes the window through QWidget::close, which ends in
        // closeEvent.
        if (b.act) connect(btn, &QPushButton::clicked, this, b.act);
        else connect(btn, &QPushButton::clicked, this, &QWidget::close);
        // The "new" button stays a child of the window, so button("new") still finds it, but it is
        // hidden and never placed in the row.
        if (QLatin1String(b.name) == QLatin1String("new")) btn->hide();
        else row->addWidget(btn);
        if (b.key) Keys::functionKey(this, btn, b.key);
    }
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

// Searches every descendant by object name; returns nullptr when no button has that name.
QPushButton* SlipWindow::button(const QString& name) const { return findChild<QPushButton*>(name); }

bool SlipWindow::editMode() const { return mode_->text() == Edit; }

// The slip number keys every line query, line write, discard and save below.
QString SlipWindow::slipNumber() const { return box("dh")->text(); }

// Only money kinds have discount, due and paid boxes, so the others wire nothing here.
void SlipWindow::wireMoney() {
    if (!kind_.money()) return;
    QLineEdit* hjje = box("hjje");
    QLineEdit* yhe = box("yhe");
    QLineEdit* due = box(kind_.dueField);
    QLineEdit* paid = box(kind_.paidField);
    // Recomputes due from the total the window wrote and the discount as typed. A DecimalOverflow
    // leaves due as it was.
    auto recomputeDue = [=, this] {
        try {
            // A discount being typed reads as it stands; a lone "-" (or no number) leaves the total.
            due->setText(dueOf(shown(hjje), Decimal::parse(yhe->text().trimmed())).toString());
        } catch (const DecimalOverflow&) {
            // A discount beyond range: refused when the slip is saved.
        }
    };
    // loading_ lets loadHung write the total and discount without triggering this chain. Otherwise
    // the saved paid amount would be overwritten by the recomputed due before loadHung could
    // restore it.
    connect(hjje, &QLineEdit::textChanged, this, [=, this] { if (!loading_) recomputeDue(); });
    connect(yhe, &QLineEdit::textChanged, this, [=, this] { if (!loading_) recomputeDue(); });
    // Every change of the lines or the discount offers the full due amount as paid.
    connect(due, &QLineEdit::textChanged, this, [=, this](const QString& t) { if (!loading_) paid->setText(t); });
}

void SlipWindow::wireKeys() {
    // BB6, the button whose only action is close, is handed to Keys::install along with the
    // window.
    Keys::install(this, button(QStringLiteral("BB6")));
    QLineEdit* txm = box("txm");
    QLineEdit* sl = box("sl");
    QLineEdit* jsr = box("jsr");
    QLineEdit* partner = box(kind_.partnerField);

    // Enter walks the header from dh or the date to the handler. An empty handler or partner opens
    // its picker; a filled one moves on, ending in txm.
    Keys::enterMovesTo(box("dh"), jsr);
    Keys::enterMovesTo(date_, jsr);
    Keys::onEnter(jsr, [=, this] {
        if (jsr->text().trimmed().isEmpty()) pickHandler();
        else Keys::focusByEnter(partner);
    });
    Keys::onEnter(partner, [=, this] {
        if (partner->text().trimmed().isEmpty()) pickPartner();
        else Keys::focusByEnter(txm);
    });
    // A scan's Enter lands in the quantity with it selected: the next quantity replaces it.
    Keys::onEnter(txm, [=, this] {
        // A scale's label is a whole line: added at once, or refused naming the label.
        if (!scaleRefusal_.isEmpty()) {
            Msg::info(scaleRefusal_, this);
            txm->clear();
            txm->setFocus();
        } else if (scaled_) {
            addLine();
        } else if (box("ppgg")->text().trimmed().isEmpty()) {
            // A member's card scanned where the goods go attaches the member.
            if (member_ && !txm->text().trimmed().isEmpty() && member_->attachScanned(txm->text().trimmed())) {
                txm->clear();
                txm->setFocus();
            } else {
                pickGoods();
            }
        } else Keys::focusByEnter(sl);
    });
    Keys::enterMovesTo(box("ppgg"), sl);
    // For sales kinds Enter on the price adds the line; for the other kinds it moves to the
    // quantity. Enter on the quantity always adds the line.
    if (kind_.sales()) Keys::onEnter(box("jg"), [this] { addLine(); });
    else Keys::enterMovesTo(box("jg"), sl);
    Keys::onEnter(sl, [this] { addLine(); });
    // Money kinds lead Enter from discount, due and paid to the remark, and Enter on the remark
    // checks out. Movements send the remark's Enter back to txm for the next goods.
    if (kind_.money()) {
        for (const QString& f : {QStringLiteral("yhe"), kind_.dueField, kind_.paidField})
            Keys::enterMovesTo(box(f), box("bz"));
        Keys::onEnter(box("bz"), [this] { checkOut(); });
    } else {
        Keys::enterMovesTo(box("bz"), txm);
    }

    // Tab order: the header, then the entry row.
    QList<QWidget*> order{box("dh"), date_, jsr, partner};
    // The read-only due box is left out, so Tab goes from discount straight to paid.
    if (kind_.money()) order << box("yhe") << box(kind_.paidField);
    order << box("bz") << txm << box("ppgg") << box("jg") << sl;
    // Each widget is chained to the next in pairs, from dh down to the quantity.
    for (int i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
    // A double-click opens the handler's and the partner's pickers.
    jsr->installEventFilter(this);
    partner->installEventFilter(this);
}

// A double-click on the handler or partner box is consumed after opening its picker, so the box
// itself never sees it.
bool SlipWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == box("jsr")) { pickHandler(); return true; }
        if (watched == box(kind_.partnerField)) { pickPartner(); return true; }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- lines

void SlipWindow::openLines(bool working) { lines_->open(linesQuery(kind_, slipNumber(), working, lineOwner(kind_))); }

// Called once per scanned or typed code. All per-goods state is reset first so that nothing from
// the previous goods can reach the next line. An empty code leaves the name and unit empty and the
// stock, price and cost at "0".
void SlipWindow::lookUpCode(const QString& code) {
    QString name, unit, stock = QStringLiteral("0"), price = QStringLiteral("0"), cost = QStringLiteral("0");
    matched_.reset();
    proposed_.reset();
    scaled_.reset();
    weighed_.reset();
    scaleRefusal_.clear();
    if (!code.isEmpty()) {
        try {
            // The catalogue's own codes are tried first; a scale label is read only when no goods
            // carry the code.
            std::optional<Catalogue::Goods> g = Catalogue::byCode(code);
            if (!g) {
                // Goods of their own code come first; then a scale's label names goods by PLU.
                Scale::TillScan label = Scale::atTill(code);
                // Outside retail a label is refused even when it is valid. Any other failure keeps
                // the refusal that Scale::atTill gives.
                if (label.isLabel() && kind_.kind != Kind::Retail)
                    scaleRefusal_ = QStringLiteral("条码秤标签只可在零售单中使用！");
                else if (label.sale)
                    g = label.sale->goods;
                else
                    scaleRefusal_ = label.refusal;
                // scaled_ is set only when the label did find goods, so a refused label leaves it
                // empty.
                if (g) scaled_ = label.sale;
            }
            if (g) {
                matched_ = g;
                name = g->name;
                unit = g->unit;
                stock = g->kcsl.toString();
                // The kind's price for the goods, which the member's proposal may replace below.
                price = Slips::priceOf(kind_, *g).toString();
                // At the till: the price the line will get (member, promotion), not the label's goods.
                if (member_ && !scaled_) {
                    proposed_ = member_->proposal(*g);
                    price = proposed_->price.toString();
                }
                cost = g->kcjg.toString();
            }
        } catch (const Db::Error&) {
            // A closed connection finds nothing; the commands report it.
        }
    }
    fill(box("ppgg"), name);
    fill(box("dw"), unit);
    fill(box("kcsl"), stock);
    fill(box("jg"), price);
    if (QLineEdit* c = box("cbjg")) fill(c, cost);
    // A label's quantity replaces whatever was typed; other goods leave the quantity box
    // untouched.
    if (scaled_) box("sl")->setText(scaled_->quantity.toString());
}

// The guard that every command runs first. If the lines were opened before (sqlLines is not
// empty), it reconnects, reopens them and recomputes the totals. Otherwise, or if that fails, it
// warns with the given message, closes the window and returns false.
bool SlipWindow::linesOpen(const QString& message) {
    if (lines_->isOpen()) return true;
    // The connection was closed under the window (exit cancelled, maintenance): the slip's
    // lines are still in the database, so they are read again rather than dropped.
    if (!lines_->sqlLines().isEmpty()) {
        try {
            Db::ensureOpen();
            lines_->reopen();
            recomputeTotals();
            return true;
        } catch (const Db::Error&) {
        }
    }
    Msg::warn(message, this);
    close();
    return false;
}

// The cast assumes the box was created as a number box. nullopt means NumberEdit::take gave no
// value, and the callers stop there.
std::optional<Decimal> SlipWindow::readBox(const QString& name, const QString& caption) {
    return static_cast<NumberEdit*>(box(name))->take(caption);
}

// Unlike readBox, this shows nothing. The value and any refusal travel in a Typed, so that
// makeLine decides which refusal to report.
Typed typedNumber(const NumberEdit* box, const QString& caption) {
    const NumberRead r = box->read(caption);
    return Typed{r.value, r.refusal};
}

Typed SlipWindow::typed(const QString& name, const QString& caption) const {
    return typedNumber(static_cast<NumberEdit*>(box(name)), caption);
}

// Adds every line's amount, removes the line being replaced and adds its replacement. For example,
// lines of 300 and 200 with the 200 line becoming 500 give 500 − 200 + 300 + 200 = 800, which is
// then compared by absolute value with Limits::Money. An overflow while adding counts as out of
// range.
bool SlipWindow::totalStaysInRange(Decimal oldAmount, Decimal newAmount) {
    try {
        Decimal total = newAmount - oldAmount;
        for (int r = 0; r < lines_->recordCount(); ++r) total += lines_->decAt(r, QStringLiteral("je"));
        if (total.abs() <= Limits::Money) return true;
    } catch (const DecimalOverflow&) {
    }
    Msg::info(TotalTooLarge, this);
    return false;
}

void SlipWindow::recomputeTotals() {
    // At the till the lines are priced again first: a line added or deleted, or a member
    // attached, changes what the others cost. A slip without lines has nothing to price.
    if (member_ && lines_->isOpen() && !lines_->isEmpty()) {
        try {
            // reprice yields the rows whose prices changed, and refreshRows updates them in the
            // dataset without a new query.
            lines_->refreshRows(member_->reprice());
        } catch (const Db::Error& e) {
            Msg::error(e.text(), this);
        }
    }
    // Lines stored by another program, or before the ranges, may add up beyond range.
    try {
        PickerCaller::recomputeTotals();
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
    // Extras hear of the change only after both the repricing and the totals are done.
    if (extras_) extras_->slipChanged();
}

// Refusals leave the entry row as typed and focus the box at fault. A stored line is adopted into
// lines_ without re-reading the whole set.
void SlipWindow::addLine() {
    if (!linesOpen(kind_.notOpen)) return;
    // A label's line keeps the weight to the gram and has the label's amount, while its
    // weight and price stand as read.
    const bool labelQuantity = scaled_ && box("sl")->text() == scaled_->quantity.toString();
    const bool weighedQuantity = weighed_ && box("sl")->text() == weighed_->toString();
    if (!labelQuantity && !weighedQuantity) normalise(box("sl"));
    normalise(box("jg"));
    const Typed quantity = typed(QStringLiteral("sl"), QStringLiteral("数量"));
    const Typed price = typed(QStringLiteral("jg"), QStringLiteral("单价"));
    // The label's amount is used only when both the weight and the price stand as read. Otherwise
    // makeLine gets nullopt and computes the amount itself.
    const bool asLabelled = labelQuantity && price.value == scaled_->goods.xjls;
    // The code is the matched goods' own code when goods matched, and otherwise the text typed.
    // The cost is zero without matched goods.
    const auto made = makeLine(kind_, {matched_ ? matched_->code : box("txm")->text(), box("ppgg")->text(),
                                       box("dw")->text(), quantity, price, matched_ ? matched_->kcjg : Decimal(),
                                       asLabelled ? scaled_->amount : std::nullopt});
    if (const auto* refusal = std::get_if<LineRefusal>(&made)) {
        Msg::info(refusal->text, this);
        switch (refusal->box) {
        // For purchases a refused goods entry focuses the code box; for other kinds it focuses the
        // name box.
        case LineBox::Goods: (kind_.kind == Kind::Purchase ? box("txm") : box("ppgg"))->setFocus(); break;
        case LineBox::Quantity: box("sl")->setFocus(); break;
        case LineBox::Price: box("jg")->setFocus(); break;
        }
        return;
    }
    Line line = std::get<Line>(made);
    if (member_) {
        // A line at the price proposed follows the slip's pricing; one typed or from a label keeps its own.
        const bool asProposed = !scaled_ && proposed_ && price.value == proposed_->price;
        line.fixed = !asProposed;
        if (asProposed) {
            line.rule = proposed_->rule;
            line.promotion = proposed_->promotion;
        }
    }
    // A new line replaces nothing, so the old amount is zero.
    if (!totalStaysInRange(Decimal(), line.amount)) {
        box("sl")->setFocus();
        return;
    }
    // Weighed lines stay apart: each has its label's amount.
    if (!scaled_ && extras_ && extras_->addedToLast(line.quantity)) {
        // A repeated scan went into the last line.
    } else try {
        // The row is built against the dataset's own columns, so adoptRow receives values in its
        // order together with the new line's id.
        const QStringList columns = lines_->fieldNames();
        const QVector<QVariant> row = addWorkingLine(kind_, slipNumber(), line, lineOwner(kind_), columns);
        lines_->adoptRow(row.value(int(columns.indexOf(QStringLiteral("id")))).toLongLong(), row);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        return;
    }
    // The next goods start from one piece, not from the last label's weight.
    if (scaled_) box("sl")->setText(QStringLiteral("1"));
    box("txm")->setFocus();
    box("txm")->clear();
    // Totals are recomputed before extras hear of the line, so extras see the new total.
    recomputeTotals();
    if (extras_) extras_->lineAdded(line);
}

// Records the quantity it writes so that addLine can recognise it as unchanged and keep its
// digits. lookUpCode clears weighed_, so a weight must be set after the goods' code has been
// looked up.
void SlipWindow::setWeighed(Decimal quantity) {
    weighed_ = quantity;
    box("sl")->setText(quantity.toString());
}

// Deletes the grid's current row after asking. When deleteWorkingLine answers Marked, the stored
// lines are read again (openLines(false)); otherwise only that row is dropped from the dataset.
// Totals are recomputed in either case.
void SlipWindow::deleteLine() {
    if (!linesOpen(kind_.notOpen)) return;
    if (lines_->isEmpty()) {
        Msg::warn(QStringLiteral("没有明细可删除！"), this);
        return;
    }
    if (!Msg::ask(QStringLiteral("确定要删除此明细么？"), this)) return;
    Msg::attempt(this, [&] {
        const qint64 id = lines_->integer(QStringLiteral("id"));
        if (deleteWorkingLine(kind_, id, editMode(), lineOwner(kind_)) == LineGone::Marked) openLines(false);
        else lines_->forgetRow(id);
    });
    recomputeTotals();
}

// The dialog works on the current row of lines_, which linesOpen and the emptiness check have just
// made sure exists.
void SlipWindow::editLine() {
    if (!linesOpen(kind_.notOpen)) return;
    if (lines_->isEmpty()) {
        Msg::warn(QStringLiteral("没有明细可修改！"), this);
        return;
    }
    LineEditDialog::run(this);
}

// ---------------------------------------------------------------- pickers

void SlipWindow::pickHandler() { TFyg2::pick(this, this); }

// Each kind opens its own picker. A movement runs a modal list dialog over box("lx").
void SlipWindow::pickPartner() {
    switch (kind_.kind) {
    case Kind::Purchase: TFghs2::pick(this, this); break;
    case Kind::Retail:
    case Kind::Wholesale: TFkh2::pick(this, this); break;
    case Kind::Movement: {
        TFrklx1 list(box("lx"), this);
        Dialogs::exec(list);
        break;
    }
    }
}

void SlipWindow::pickGoods() { TFsp2::bringForward(this); }

// ---------------------------------------------------------------- slips

void SlipWindow::setMoneyZero() {
    // Writes "0" into each number box through fill, so a box already at "0" stays silent. For
    // money kinds the total's change passes through wireMoney's chain unless loading_ is set.
    QStringList zero{"sl", "jg", "hjsl", "hjje", "kcsl"};
    if (kind_.money()) zero << "yhe" << kind_.dueField << kind_.paidField;
    if (kind_.sales()) zero << "cbjg";
    for (const QString& f : zero) fill(box(f), QStringLiteral("0"));
}

// Puts the window in new mode. setHeaderId(0) lets go of any held slip. The header is cleared,
// with dbmd skipped when it does not exist, and the next number is taken. A failed number or
// failed line opening closes the window with the kind's notOpen message, and no number at all
// closes it with DailyLimit.
void SlipWindow::newSlip() {
    box("jsr")->setFocus();
    setWindowTitle(kind_.newCaption);
    mode_->setText(New);
    setHeaderId(0);
    date_->setDate(Clock::today());
    for (const QString& f : {QStringLiteral("jsr"), kind_.partnerField, QStringLiteral("bz"), QStringLiteral("txm"),
                             QStringLiteral("ppgg"), QStringLiteral("dw"), QStringLiteral("dbmd")})
        if (QLineEdit* b = box(f)) b->clear();
    setMoneyZero();
    std::optional<QString> number;
    try {
        number = nextNumber(kind_);
    } catch (const Db::Error& e) {
        Msg::warn(kind_.notOpen, this);
        close();
        return;
    }
    if (!number) {
        Msg::warn(DailyLimit, this);
        close();
        return;
    }
    box("dh")->setText(*number);
    try {
        // The new number's leftover lines are cleared before the working lines are opened under
        // it.
        clearOrphanLines(kind_, *number);
        openLines(true);
    } catch (const Db::Error&) {
        Msg::warn(kind_.notOpen, this);
        close();
        return;
    }
    if (member_) member_->slipStarted();
    recomputeTotals();
    if (extras_) extras_->slipStarted();
}

// Before the first number is set there is nothing to discard.
void SlipWindow::discardWorkingLines() {
    const QString number = slipNumber();
    if (number.isEmpty()) return;
    try {
        discardLines(kind_, number, lineOwner(kind_));
    } catch (const Db::Error&) {
        // The connection is gone: nothing can be discarded, and nothing is lost by that.
    }
}

// linesOpen may close the window, in which case nothing is discarded or started.
void SlipWindow::startOver() {
    if (!linesOpen(kind_.notOpen)) return;
    discardWorkingLines();
    newSlip();
}

void SlipWindow::takeSlip() {
    // The walk-in default names no customer: it would hide the hung slips of every named one.
    const QString partner = box(kind_.partnerField)->text();
    SlipChooser::run(this, partner == Till::WalkIn ? QString() : partner);
}

// Setting the id already held does nothing, so reloading the held slip never lets it go. Otherwise
// the old slip is let go before the new id is stored.
void SlipWindow::setHeaderId(qint64 id) {
    if (id == headerId_) return;
    letGo(kind_, headerId_);
    headerId_ = id;
}

// Takes the slip up before changing anything on screen, and returns false with the screen
// untouched when the slip is held elsewhere or the database fails. A slip taken up just now is let
// go again if reading its totals fails.
bool SlipWindow::loadHung(const Dataset& header) {
    const QString number = header.text(QStringLiteral("dh"));
    const qint64 id = header.integer(QStringLiteral("id"));
    // The totals are those of the lines stored now, not those the header kept when it was
    // hung (a line edit since writes at once).
    Totals totals;
    try {
        if (id != headerId_ && !takeUp(kind_, id)) {
            Msg::info(TakenElsewhere.arg(number), this);
            return false;
        }
        totals = lineTotals(kind_, number);
    } catch (const Db::Error& e) {
        if (id != headerId_) letGo(kind_, id);
        Msg::error(e.text(), this);
        return false;
    }
    // What was on screen is dropped, as on 开单, so its lines cannot pass to the slip taken.
    discardWorkingLines();
    setWindowTitle(kind_.editCaption);
    mode_->setText(Edit);
    setHeaderId(id);   // held already; the slip before is let go
    date_->setDate(QDate::fromString(header.text(QStringLiteral("rq")), Qt::ISODate));
    box("dh")->setText(number);
    box(kind_.partnerField)->setText(header.text(kind_.partnerField));
    box("jsr")->setText(header.text(QStringLiteral("jsr")));
    box("bz")->setText(header.text(QStringLiteral("bz")));
    if (QLineEdit* to = box("dbmd")) to->setText(header.text(QStringLiteral("dbmd")));
    // The paid amount comes back as saved while the lines still come to the saved due
    // amount; otherwise the full due amount is offered, as for any change of the lines.
    loading_ = true;
    box("hjsl")->setText(totals.quantity.toString());
    box("hjje")->setText(totals.total.toString());
    if (kind_.money()) {
        const Decimal discount = header.dec(QStringLiteral("yhe"));
        box("yhe")->setText(discount.toString());
        try {
            const Decimal due = totals.total - discount;
            box(kind_.dueField)->setText(due.toString());
            // For example, lines totalling 120 with a discount of 0.5 give a due of 119.5. If the
            // saved due is also 119.5, the saved paid amount (say 100) returns; if a line edit
            // made the total 130, the due becomes 129.5 and 129.5 is offered as paid.
            box(kind_.paidField)->setText(due == header.dec(kind_.dueField) ? header.text(kind_.paidField)
                                                                             : due.toString());
        } catch (const DecimalOverflow& e) {
            Msg::error(e.text(), this);
        }
    }
    loading_ = false;
    for (const QString& f : {QStringLiteral("txm"), QStringLiteral("ppgg"), QStringLiteral("dw")}) box(f)->clear();
    try {
        // A hung slip shows its stored lines, not working ones.
        openLines(false);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
    if (member_) {
        // The member is restored from the header's hyid and hykh, and the lines are then repriced
        // for that member.
        member_->slipLoaded(header.integer(QStringLiteral("hyid")), header.text(QStringLiteral("hykh")));
        recomputeTotals();
    }
    return true;
}

// Non-money kinds read as an empty Money. The discount and paid are read through NumberEdit, and a
// refusal gives nullopt. The total and due are taken from the boxes the window wrote.
std::optional<Money> SlipWindow::readMoney() {
    if (!kind_.money()) return Money{};
    for (const QString& f : {QStringLiteral("yhe"), kind_.dueField, kind_.paidField}) normalise(box(f));
    const std::optional<Decimal> discount = readBox(QStringLiteral("yhe"), QStringLiteral("抹零额"));
    if (!discount) return std::nullopt;
    const std::optional<Decimal> paid = readBox(kind_.paidField, kind_.paidCaption);
    if (!paid) return std::nullopt;
    return Money{shown(box("hjje")), *discount, shown(box(kind_.dueField)), *paid};
}

std::optional<Money> SlipWindow::moneyRulesKept(bool checkOut) {
    if (!kind_.money()) return Money{};
    const std::optional<Money> m = readMoney();
    if (!m) return std::nullopt;
    // The check-out rules apply only to retail check-outs; an empty string means every rule is
    // kept.
    const QString broken = moneyRuleBroken(kind_, *m, checkOut && kind_.kind == Kind::Retail);
    if (broken.isEmpty()) return m;
    Msg::info(broken, this);
    return std::nullopt;
}

// The checks run in order: lines open, handler, partner, at least one line, money rules. The first
// failure reports, focuses its box where there is one, and returns nullopt.
std::optional<Money> SlipWindow::checkBeforeSave(bool checkOut) {
    if (!linesOpen(kind_.notOpen)) return std::nullopt;
    if (kind_.money())
        for (const QString& f : {QStringLiteral("yhe"), kind_.dueField, kind_.paidField}) normalise(box(f));
    if (box("jsr")->text().trimmed().isEmpty()) {
        Msg::info(QStringLiteral("经办人不可为空！"), this);
        box("jsr")->setFocus();
        return std::nullopt;
    }
    if (box(kind_.partnerField)->text().trimmed().isEmpty()) {
        Msg::info(kind_.partnerMissing, this);
        box(kind_.partnerField)->setFocus();
        return std::nullopt;
    }
    if (lines_->isEmpty()) {
        Msg::info(QStringLiteral("明细不可为空！"), this);
        return std::nullopt;
    }
    return moneyRulesKept(checkOut);
}

void SlipWindow::checkOut() { save(true); }
void SlipWindow::hang() { save(false); }

void SlipWindow::save(bool checkOut) {
    // The lines at the prices of this moment; a promotion ended since a line took it stops the
    // check-out, so the cashier sees the new total before taking the money.
    if (member_ && checkOut) {
        std::optional<QString> ended;
        try {
            ended = member_->ended();
        } catch (const Db::Error& e) {
            Msg::error(e.text(), this);
            return;
        }
        recomputeTotals();
        if (ended) {
            Msg::info(*ended, this);
            return;
        }
    }
    const std::optional<Money> money = checkBeforeSave(checkOut);
    if (!money) return;
    // The header comes from the boxes as they stand. The maker is the session's operator, and the
    // shop is the trimmed dbmd only where that box exists.
    Header h;
    h.number = slipNumber();
    h.date = date_->date().toString(Qt::ISODate);
    h.partner = box(kind_.partnerField)->text();
    h.handler = box("jsr")->text();
    h.remark = box("bz")->text();
    h.maker = Session::operatorName();
    h.owner = lineOwner(kind_);
    if (QLineEdit* to = box("dbmd")) h.shop = to->text().trimmed();
    h.discount = money->discount;
    h.paid = money->paid;
    if (member_) member_->fill(h);
    // The counter's own steps (the settle panel) may give the check-out its tenders.
    if (checkOut && extras_ && !extras_->beforeCheckOut(h)) return;
    // Read before saving, to choose afterwards between starting a fresh slip and continuing from
    // the number just saved.
    const bool wasEdit = editMode();
    try {
        // Editing passes the held header's id, and a new slip passes 0. saveSlip writes the number
        // it used back into h.number, which prepareNext and extras then receive.
        saveSlip(kind_, h, checkOut, wasEdit ? headerId_ : 0, &h.number);
    } catch (const Refused& e) {
        Msg::info(e.text(), this);
        // A promotion that ended meanwhile: the lines show their prices now.
        if (member_) recomputeTotals();
        return;
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        return;
    }
    if (wasEdit) newSlip();
    else prepareNext(h.number);
    if (extras_) extras_->saved(h.number, checkOut);
}

// Keeps the date and handler, and keeps the remark except for movements. It clears the partner and
// entry row, zeros the money, and opens working lines under the number after the one saved. No
// such number closes the window with DailyLimit.
void SlipWindow::prepareNext(const QString& saved) {
    QLineEdit* partner = box(kind_.partnerField);
    partner->setFocus();
    partner->clear();
    if (kind_.kind == Kind::Movement) box("bz")->clear();
    setMoneyZero();
    for (const QString& f : {QStringLiteral("txm"), QStringLiteral("ppgg"), QStringLiteral("dw")}) fill(box(f), QString());
    const std::optional<QString> next = numberAfter(kind_, saved);
    if (!next) {
        Msg::warn(DailyLimit, this);
        close();
        return;
    }
    box("dh")->setText(*next);
    Msg::attempt(this, [&] {
        openLines(true);
    });
    if (member_) member_->slipStarted();
    recomputeTotals();
    if (extras_) extras_->slipStarted();
}

// Prints only open, non-empty lines that pass the money rules of a hang (checkOut false). Due and
// paid are given only for money kinds.
void SlipWindow::printSlip() {
    if (!linesOpen(kind_.printNotOpen)) return;
    if (lines_->isEmpty()) {
        Msg::info(QStringLiteral("明细不可为空！"), this);
        return;
    }
    const std::optional<Money> money = moneyRulesKept(false);
    if (!money) return;
    SlipTexts texts{date_->date().toString(Qt::ISODate), slipNumber(), box(kind_.partnerField)->text(),
                    box("jsr")->text(), box("bz")->text(), box("hjsl")->text(), {box("hjje")->text(), shown(box("hjje"))},
                    {}, {}};
    if (kind_.money()) {
        texts.due = {box(kind_.dueField)->text(), money->due};
        texts.paid = {box(kind_.paidField)->text(), money->paid};
    }
    DatasetRows rows(lines_);
    previewSlip(kind_, texts, rows, this);
}

// closing_ stops the deferred first newSlip. The working lines are discarded while dh still holds
// their number, and the held slip is let go before the goods picker closes.
void SlipWindow::closeEvent(QCloseEvent* e) {
    closing_ = true;
    discardWorkingLines();
    setHeaderId(0);
    TFsp2::closeOpen();
    QWidget::closeEvent(e);
}
