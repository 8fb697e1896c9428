/*
 * Builds the opening wizard with four pages: shop name and print header, the first cashier, units
 * and categories, and a goods-import tick. Line edits are kept by object name in boxes_ and ticks
 * by word in units_ and categories_, so choices() can gather everything into one Opening::Choices
 * from any page. Leaving the first three pages runs Opening::check, but it stops only on a refusal
 * that belongs to the page being left. Leaving the last page runs Opening::apply, which writes the
 * choices. offer() shows the wizard only when Opening::needed says so, and opens the goods import
 * afterwards if the wizard was accepted with the import ticked.
 */
#include "ui/admin/openingwindow.h"
#include "data/db.h"
#include "data/dm.h"
#include "ui/master/import.h"
#include "ui/dialogs.h"
#include "ui/mdi.h"
#include "ui/msg.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Word wrap keeps long notes inside the page width.
QLabel* note(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// A group of ticks, all ticked, four to a row.
QGroupBox* ticks(const QString& caption, const QString& prefix, const QStringList& words,
                 QHash<QString, QCheckBox*>* out, QWidget* parent) {
    auto* g = new QGroupBox(caption, parent);
    auto* grid = new QGridLayout(g);
    // Tick i goes to row i/4, column i%4; for example i=5 lands at row 1, column 1. Object names
    // count from 1, so the first tick is prefix + "1".
    for (int i = 0; i < words.size(); ++i) {
        auto* c = new QCheckBox(words[i], g);
        c->setObjectName(prefix + QString::number(i + 1));
        c->setChecked(true);
        grid->addWidget(c, i / 4, i % 4);
        // Keyed by the word itself, so a word listed twice keeps only its last tick in the hash.
        out->insert(words[i], c);
    }
    return g;
}

// The ticked words and those typed after them (separated by blanks, commas or 、).
QStringList chosen(const QHash<QString, QCheckBox*>& ticks, const QStringList& order, const QLineEdit* more) {
    // Ticked words come first, in the order of `order` rather than hash order, and typed words
    // follow them.
    QStringList out;
    for (const QString& w : order)
        if (ticks.value(w)->isChecked()) out << w;
    // Splits on runs of whitespace, ASCII or full-width commas, 、, and ASCII or full-width
    // semicolons; "箱，  袋、盒" gives three words, and blank text gives none.
    static const QRegularExpression sep(QStringLiteral("[\\s,，、;；]+"));
    out << more->text().split(sep, Qt::SkipEmptyParts);
    return out;
}

} // namespace

TFkdxd1::TFkdxd1(QWidget* parent) : QWizard(parent) {
    setObjectName(QStringLiteral("TFkdxd1"));
    setWindowTitle(QStringLiteral("开店向导"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage);
    setButtonText(QWizard::BackButton, QStringLiteral("上一步"));
    setButtonText(QWizard::NextButton, QStringLiteral("下一步"));
    setButtonText(QWizard::FinishButton, QStringLiteral("完成"));
    setButtonText(QWizard::CancelButton, QStringLiteral("跳过"));
    setPage(ShopPage, shopPage());
    setPage(CashierPage, cashierPage());
    setPage(WordsPage, wordsPage());
    setPage(GoodsPage, goodsPage());
    // This runs after setPage, because the shop boxes only exist once shopPage has created them.
    try {
        boxes_.value(QStringLiteral("mczc"))->setText(dm()->shopText(QStringLiteral("mczc")));
        boxes_.value(QStringLiteral("mcdy"))->setText(dm()->shopText(QStringLiteral("mcdy")));
    } catch (const Db::Error&) {
        // Typed afresh.
    }
}

// The page must already have a QFormLayout; every page that calls this creates one first.
QLineEdit* TFkdxd1::addBox(QWizardPage* page, const QString& name, const QString& caption) {
    auto* e = new QLineEdit(page);
    e->setObjectName(name);
    static_cast<QFormLayout*>(page->layout())->addRow(buddyLabel(caption, e, page), e);
    boxes_.insert(name, e);
    return e;
}

QWizardPage* TFkdxd1::shopPage() {
    auto* p = new QWizardPage(this);
    p->setTitle(QStringLiteral("欢迎使用柯星软件通用行业版"));
    p->setSubTitle(QStringLiteral("先填写店铺信息。以后可以在“系统”→“店铺信息”中修改。"));
    auto* f = new QFormLayout(p);
    f->addRow(note(QStringLiteral("这是一个新的数据库。开店向导帮您设好店铺名称、收银员、计量单位和商品类别，"
                                  "然后就可以录入商品、开始销售。不需要时按“跳过”。"),
                   p));
    addBox(p, QStringLiteral("mczc"), QStringLiteral("店铺名称"));
    addBox(p, QStringLiteral("mcdy"), QStringLiteral("打印抬头"));
    return p;
}

QWizardPage* TFkdxd1::cashierPage() {
    auto* p = new QWizardPage(this);
    p->setTitle(QStringLiteral("第一位收银员"));
    p->setSubTitle(QStringLiteral("收银员记入员工资料，本机零售开单时默认为经办人。"));
    // Created only to be the page's layout; addBox and the sex row below reach it through
    // p->layout().
    new QFormLayout(p);
    addBox(p, QStringLiteral("xm"), QStringLiteral("姓名"));
    sex_ = new QComboBox(p);
    sex_->setObjectName(QStringLiteral("xb"));
    // The empty first item lets the sex stay unset.
    sex_->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    static_cast<QFormLayout*>(p->layout())->addRow(buddyLabel(QStringLiteral("性别"), sex_, p), sex_);
    return p;
}

QWizardPage* TFkdxd1::wordsPage() {
    auto* p = new QWizardPage(this);
    p->setTitle(QStringLiteral("计量单位与商品类别"));
    p->setSubTitle(QStringLiteral("勾选本店要用的，也可以另外填写（用空格或逗号隔开）。以后可以在“基本资料”中增删。"));
    auto* f = new QFormLayout(p);
    f->addRow(ticks(QStringLiteral("常用计量单位"), QStringLiteral("dw"), Opening::usualUnits(), &units_, p));
    addBox(p, QStringLiteral("qtdw"), QStringLiteral("其他单位"));
    f->addRow(ticks(QStringLiteral("常用商品类别"), QStringLiteral("lb"), Opening::usualCategories(), &categories_, p));
    addBox(p, QStringLiteral("qtlb"), QStringLiteral("其他类别"));
    return p;
}

QWizardPage* TFkdxd1::goodsPage() {
    auto* p = new QWizardPage(this);
    p->setTitle(QStringLiteral("商品资料"));
    p->setSubTitle(QStringLiteral("商品可以在“基本资料”→“商品资料”中逐个录入，也可以从电子表格一次导入。"));
    auto* v = new QVBoxLayout(p);
    import_ = new QCheckBox(QStringLiteral("完成后从电子表格导入商品资料"), p);
    import_->setObjectName(QStringLiteral("drsp"));
    v->addWidget(import_);
    v->addWidget(note(QStringLiteral("电子表格的格式见“数据导入模版”文件夹中的“商品资料.xls”：第一行是列标题，"
                                     "商品类别和计量单位用上一步设好的。"),
                      p));
    v->addStretch();
    return p;
}

Opening::Choices TFkdxd1::choices() const {
    Opening::Choices c;
    c.shopName = boxes_.value(QStringLiteral("mczc"))->text();
    c.printHeader = boxes_.value(QStringLiteral("mcdy"))->text();
    c.cashier = boxes_.value(QStringLiteral("xm"))->text();
    c.cashierSex = sex_->currentText();
    c.units = chosen(units_, Opening::usualUnits(), boxes_.value(QStringLiteral("qtdw")));
    c.categories = chosen(categories_, Opening::usualCategories(), boxes_.value(QStringLiteral("qtlb")));
    return c;
}

// Maps the refusing field to its page: mczc or mcdy to ShopPage, xm or xb to CashierPage, anything
// else to WordsPage. back() repeats while the current page is later, so a refusal from apply on
// GoodsPage walks the user back to the right page.
void TFkdxd1::showRefusal(const Words::Refusal& r) {
    Msg::info(r.text, this);
    const Page page = r.field == u"mczc" || r.field == u"mcdy" ? ShopPage
                      : r.field == u"xm" || r.field == u"xb" ? CashierPage
                                                              : WordsPage;
    while (currentId() > page) back();
    // xb is the combo box and is not in boxes_, so it gets the focus directly; an unknown field
    // focuses nothing.
    if (r.field == u"xb") sex_->setFocus();
    else if (QLineEdit* box = boxes_.value(r.field)) box->setFocus();
}

// choices() is read on every page, even though only the last page applies it.
bool TFkdxd1::validateCurrentPage() {
    const Opening::Choices c = choices();
    if (currentId() != GoodsPage) {
        // Each page's own boxes are checked as it is left.
        const std::optional<Words::Refusal> r = Opening::check(c);
        // A refusal for another page's field does not block this page; a blank cashier name is not
        // reported while leaving ShopPage. WordsPage is never stopped here, so unit and category
        // refusals appear only from apply.
        const bool here = r && ((currentId() == ShopPage && (r->field == u"mczc" || r->field == u"mcdy"))
                                || (currentId() == CashierPage && (r->field == u"xm" || r->field == u"xb")));
        if (here) showRefusal(*r);
        return !here;
    }
    try {
        // apply both checks and writes; a refusal or an error returns before done_ is set, so
        // cancelling afterwards still asks about skipping.
        if (const std::optional<Words::Refusal> r = Opening::apply(c)) {
            showRefusal(*r);
            return false;
        }
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        return false;
    }
    done_ = true;   // the caption follows the new name through the shop's change notice
    return true;
}

// After a successful finish the question and Opening::skip are left out. If the user declines or
// the skip fails, the wizard stays open.
void TFkdxd1::reject() {
    if (!done_) {
        if (!Msg::ask(QStringLiteral("跳过后不再显示开店向导，商品类别、计量单位和员工可以在“基本资料”中设置。确定要跳过吗？"),
                      this))
            return;
        if (!Msg::attempt(this, [&] {
            Opening::skip();
        }))
            return;
    }
    QWizard::reject();
}

void TFkdxd1::offer() {
    try {
        if (!Opening::needed()) return;
    } catch (const Db::Error&) {
        return;   // the windows that read the database say why
    }
    // Modal and on the stack, so importTick can still be read after exec returns.
    TFkdxd1 guide(Mdi::mainWindow());
    if (Dialogs::exec(guide) == QDialog::Accepted && guide.importTick()->isChecked())
        openImport(QStringLiteral("sp"), Mdi::mainWindow());
}
