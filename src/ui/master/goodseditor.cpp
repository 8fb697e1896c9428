/*
 * Builds and runs the goods editor dialog, which adds one row of the goods table or changes one.
 * The constructor lays out text boxes, ten number boxes, a weighed-goods check box and a PLU box.
 * Each box is registered by field name in fields_, so the other methods reach it through field().
 * prepareAdd or prepareModify must run before the dialog is shown: they set the hidden mode label
 * that save() later reads to choose between inserting and updating. save() rounds and checks the
 * boxes, writes through Catalogue, then updates the caller's dataset row so the list shows the
 * change without a reload.
 */
#include "ui/master/categories.h"
#include "ui/master/goods.h"
#include "domain/master/pinyin.h"
#include "ui/master/refusal.h"
#include "data/db.h"
#include "data/dm.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/msg.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The ten number columns in tab and layout order; numberCaptions() holds their labels at the same
// indexes, so the two lists must change together.
const QStringList& TFtjsp1::numberFields() {
    static const QStringList f = {"jj", "xjpf", "xjls", "hyj", "slt", "jet", "kcsl", "kcjg", "kcxx", "kcsx"};
    return f;
}

const QStringList& TFtjsp1::numberCaptions() {
    static const QStringList c = {"采购单价", "批发单价", "零售单价", "会员价", "数量提成", "金额提成", "库存数量", "库存单价",
                                  "库存下限", "库存上限"};
    return c;
}

// With no dataset given, the editor works on the shared goods dataset AQsp1.
TFtjsp1::TFtjsp1(QWidget* parent, Dataset* ds) : QDialog(parent), ds_(ds ? ds : dm()->AQsp1) {
    setObjectName(QStringLiteral("TFtjsp1"));
    setWindowTitle(QStringLiteral("新增商品资料"));
    auto* v = new QVBoxLayout(this);
    auto* g = form_ = new QGridLayout;
    g->setHorizontalSpacing(8);
    // Column 3 stays empty as a 16-pixel gap between the left pair (label in 0, box in 1, pick
    // button in 2) and the right pair (4 and 5).
    g->setColumnMinimumWidth(3, 16);
    v->addLayout(g);

    // Pick buttons take no focus, so Tab moves from box to box and never lands on them.
    auto pickButton = [this, g](int row, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setText(QStringLiteral("…"));
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        b->setFocusPolicy(Qt::NoFocus);
        g->addWidget(b, row, 2);
        return b;
    };

    // Created in tab order: category, name, code, unit, the numbers, description, remark.
    QLineEdit* lb = addText(QStringLiteral("lb"), QStringLiteral("商品类别"), 0, 0);
    // Category and unit can't be typed; they are filled only through the pickers.
    lb->setReadOnly(true);
    lbButton_ = pickButton(0, QStringLiteral("选择商品类别"));
    lbButton_->setObjectName(QStringLiteral("xzlb"));
    QLineEdit* ppgg = addText(QStringLiteral("ppgg"), QStringLiteral("商品名称"), 1, 0);
    addText(QStringLiteral("txm"), QStringLiteral("商品编码"), 2, 0);
    QLineEdit* dw = addText(QStringLiteral("dw"), QStringLiteral("计量单位"), 3, 0);
    dw->setReadOnly(true);
    dwButton_ = pickButton(3, QStringLiteral("选择计量单位"));
    dwButton_->setObjectName(QStringLiteral("xzdw"));

    const QStringList numberLabels = numberCaptions();
    for (int i = 0; i < numberFields().size(); ++i) {
        auto* e = new NumberEdit(this, false, NumberEdit::Decimal);
        e->setObjectName(numberFields()[i]);
        // Stock value is quantity × unit cost: both stay within what a slip line may hold.
        e->setMaximum(QStringList{"kcsl", "kcxx", "kcsx"}.contains(numberFields()[i]) ? Limits::Quantity : Limits::Price);
        auto* l = new QLabel(numberLabels[i] + QStringLiteral("："), this);
        l->setBuddy(e);
        // The four prices under the texts, the rest in the right-hand column.
        const int row = i < 4 ? 4 + i : i - 4;
        const int col = i < 4 ? 0 : 4;
        g->addWidget(l, row, col);
        g->addWidget(e, row, col + 1);
        fields_.insert(numberFields()[i], e);
    }
    // Description, PLU and remark under the numbers of the right-hand column.
    const int textRow = int(numberFields().size()) - 4;
    addText(QStringLiteral("ms"), QStringLiteral("商品描述"), textRow, 4);
    // Goods sold from a label scale: weighed, and known to the scale by their PLU.
    jz_ = new QCheckBox(QStringLiteral("计重（按重量销售）"), this);
    jz_->setObjectName(QStringLiteral("jz"));
    g->addWidget(jz_, textRow + 2, 1);   // under the four prices
    auto* plu = new NumberEdit(this, false, NumberEdit::Digits);
    plu->setObjectName(QStringLiteral("plu"));
    plu->setMaxDigits(6);
    plu->setToolTip(QStringLiteral("条码秤上的商品号（1至999999），不用条码秤时留空"));
    auto* pluLabel = new QLabel(QStringLiteral("PLU号："), this);
    pluLabel->setBuddy(plu);
    g->addWidget(pluLabel, textRow + 1, 4);
    g->addWidget(plu, textRow + 1, 5);
    fields_.insert(QStringLiteral("plu"), plu);
    QLineEdit* bz = addText(QStringLiteral("bz"), QStringLiteral("备注说明"), textRow + 2, 4);
    // Covers every text and number box, since all of them are registered in fields_ by this point.
    for (QLineEdit* e : fields_) e->setMinimumWidth(170);

    // The mode is kept as the text of a hidden label; mode() reads it back and save() compares it
    // with ModeAdd.
    mode_ = new QLabel(ModeAdd, this);
    mode_->setObjectName(QStringLiteral("ztbj"));
    mode_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    save_ = new QPushButton(QStringLiteral("保存"), this);
    save_->setObjectName(QStringLiteral("bc"));
    // Neither button is auto-default, so pressing Enter in a box does not press one by itself.
    save_->setAutoDefault(false);
    close_ = new QPushButton(QStringLiteral("关闭"), this);
    close_->setObjectName(QStringLiteral("gb"));
    close_->setAutoDefault(false);
    buttons->addWidget(save_);
    buttons->addWidget(close_);
    v->addLayout(buttons);

    // Every change of the name makes the code anew; a hand-typed code lasts until then.
    connect(ppgg, &QLineEdit::textChanged, this, [this](const QString& name) {
        // This also fires on setText from prepareAdd and prepareModify, which is why the order in
        // which those fill the boxes matters.
        fields_.value(QStringLiteral("txm"))->setText(pinyinInitials(name, 255));
    });
    connect(lbButton_, &QToolButton::clicked, this, &TFtjsp1::chooseCategory);
    connect(dwButton_, &QToolButton::clicked, this, &TFtjsp1::chooseUnit);
    connect(save_, &QPushButton::clicked, this, &TFtjsp1::save);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    Keys::setPicker(lb, [this] { chooseCategory(); });
    Keys::setPicker(dw, [this] { chooseUnit(); });
    // The filter catches double-clicks on these two read-only boxes; see eventFilter.
    lb->installEventFilter(this);
    dw->installEventFilter(this);
    Keys::install(this, close_, save_, bz);
    Keys::enterPresses(bz, save_);
}

// Puts a label at (row, col) and the box at (row, col + 1), with the label as the box's buddy, and
// registers the box under name in fields_; inserting a name that is already there replaces the
// earlier entry.
QLineEdit* TFtjsp1::addText(const QString& name, const QString& label, int row, int col) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    auto* l = new QLabel(label + QStringLiteral("："), this);
    l->setBuddy(e);
    form_->addWidget(l, row, col);
    form_->addWidget(e, row, col + 1);
    fields_.insert(name, e);
    return e;
}

QString TFtjsp1::mode() const { return mode_->text(); }

void TFtjsp1::prepareAdd() {
    setWindowTitle(QStringLiteral("新增商品资料"));
    mode_->setText(ModeAdd);
    // Clearing the name rewrites the code through the textChanged link first; the code is cleared
    // again right after, because "txm" follows "ppgg" in this list.
    for (const char* f : {"lb", "ppgg", "txm", "dw", "ms", "bz", "plu"}) field(QLatin1String(f))->clear();
    for (const QString& f : numberFields()) field(f)->setText(QStringLiteral("0"));
    jz_->setChecked(false);
}

void TFtjsp1::prepareModify() {
    setWindowTitle(QStringLiteral("修改商品资料"));
    mode_->setText(ModeModify);
    // With no open or no non-empty dataset, only the title and mode change and the boxes keep what
    // they held.
    if (!ds_->isOpen() || ds_->isEmpty()) return;
    // The code comes after the name, so the stored code survives the automatic one.
    QStringList order = {"lb", "ppgg", "txm", "dw"};
    order << numberFields() << QStringLiteral("ms") << QStringLiteral("bz");
    for (const QString& f : order) {
        const QString t = ds_->text(f);
        // An empty stored number shows as "0", the same as prepareAdd.
        field(f)->setText(numberFields().contains(f) && t.isEmpty() ? QStringLiteral("0") : t);
    }
    jz_->setChecked(ds_->integer(QStringLiteral("jz")) != 0);
    const qint64 plu = ds_->integer(QStringLiteral("plu"));
    // A stored PLU of 0 or less shows as an empty box, which entry() turns back into 0.
    field(QStringLiteral("plu"))->setText(plu > 0 ? QString::number(plu) : QString());
}

void TFtjsp1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Focus goes to the category box on every show, not only the first.
    field(QStringLiteral("lb"))->setFocus();
}

// A double-click on either read-only box opens its picker and is consumed; every other event goes
// to QDialog.
bool TFtjsp1::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (o == field(QStringLiteral("lb"))) { chooseCategory(); return true; }
        if (o == field(QStringLiteral("dw"))) { chooseUnit(); return true; }
    }
    return QDialog::eventFilter(o, e);
}

void TFtjsp1::chooseCategory() {
    // The picker is handed the category box itself, not a value.
    TFlb1 w(field(QStringLiteral("lb")), this);
    Dialogs::exec(w);
}

void TFtjsp1::chooseUnit() {
    TFdw1 w(field(QStringLiteral("dw")), this);
    Dialogs::exec(w);
}

// Collects the trimmed boxes into a Catalogue::Entry and leaves its numbers empty; save() fills
// them after the check. An empty PLU becomes 0, and QString::toLongLong also gives 0 for text it
// cannot parse.
Catalogue::Entry TFtjsp1::entry() const {
    const auto text = [this](const char* name) { return field(QLatin1String(name))->text().trimmed(); };
    const QString plu = text("plu");
    // Six digits at most (the box's own limit); anything else is refused as out of range.
    return {text("lb"), text("ppgg"), text("txm"), text("dw"), text("ms"), text("bz"), {}, jz_->isChecked(),
            plu.isEmpty() ? 0 : plu.toLongLong()};
}

void TFtjsp1::save() {
    // More than two decimals are rounded with "0.00"; one or two stay as typed.
    for (const QString& f : numberFields()) static_cast<NumberEdit*>(field(f))->roundTyped();
    Catalogue::Entry e = entry();
    const auto boxOf = [this](const QString& name) -> QWidget* { return field(name); };
    // Field checks run before any number is taken. boxOf lets showRefusal match a refused field
    // name with its box.
    if (auto refused = Catalogue::checkEntry(e)) {
        showRefusal(*refused, this, boxOf);
        return;
    }
    // Each number box read once, into the value stored.
    for (int i = 0; i < numberFields().size(); ++i) {
        const auto v = static_cast<NumberEdit*>(field(numberFields()[i]))->take(numberCaptions()[i]);
        // A number box that yields no value stops the save before anything is written.
        if (!v) return;
        e.numbers.insert(numberFields()[i], *v);
    }
    const bool adding = mode() == ModeAdd;

    // The dataset's controls stay off, for the rest of this function, through the write and the
    // row update.
    Dataset::ControlsOff off(ds_);
    try {
        const std::optional<qint64> id =
            adding ? std::nullopt : std::optional<qint64>(ds_->integer(QStringLiteral("id")));
        const Words::Saved saved = Catalogue::saveEntry(e, id);
        // A refused save returns here and leaves the dialog open with its boxes as typed.
        if (showRefusal(saved, this, boxOf)) return;
        // A new row is taken into the open dataset by its new id, and a changed row is re-read by
        // its id, so the list needs no full reload.
        if (adding && ds_->isOpen()) ds_->adoptRow(std::get<qint64>(saved));
        else if (ds_->isOpen()) ds_->refreshRow(*id);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        return;
    } catch (const std::exception& e) {
        Msg::error(QString::fromStdString(e.what()), this);
        return;
    }
    // After an add the dialog stays open, with the name box focused for the next entry; after a
    // change it closes with accept.
    if (adding) field(QStringLiteral("ppgg"))->setFocus();
    else accept();
}

// For the list's "新增": a dialog on the stack, reset for adding, and run until it is closed.
void TFtjsp1::openAdd(QWidget* parent, Dataset* ds) {
    TFtjsp1 ed(parent, ds);
    ed.prepareAdd();
    Dialogs::exec(ed);
}
