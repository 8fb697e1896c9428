/*
 * Payment methods in four parts: MethodBox, a combo box of the plain methods that refills itself
 * when the hub reports a change; TFskfs1, the list where methods are added, modified and deleted;
 * TFtjskfs1, the editor those commands open, which also holds the method's payment code as an
 * image or as text; and TFskfshz1, a report of money per method over a date range. The list hands
 * its current row to the editor through methodAt and, once the editor is accepted, reopens its
 * dataset standing on the id the editor saved. The box and the list both reread on methodsChanged
 * or when the skfs table is replaced.
 */
#include "ui/finance/methodwindows.h"
#include "ui/booksbox.h"
#include "domain/admin/changes.h"
#include "data/dataset.h"
#include "data/db.h"
#include "ui/daterange.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/panelbar.h"
#include "ui/widgets.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// ================================================================== the choice of a method

MethodBox::MethodBox(QWidget* parent, const QString& name) : QComboBox(parent) {
    setObjectName(name);
    // The items must exist before Cash can be looked up; when no item is named Methods::Cash, the
    // box keeps whatever refill left current.
    refill();
    if (const int cash = findText(Methods::Cash); cash >= 0) setCurrentIndex(cash);
    // The administrator adds, renames or hides a method in another window: the choice follows.
    connect(Changes::hub(), &Changes::methodsChanged, this, [this] { refill(); });
    connect(Changes::hub(), &Changes::tablesReplaced, this, [this](const QStringList& tables) {
        if (tables.contains(QStringLiteral("skfs"))) refill();
    });
}

void MethodBox::refill() {
    // The current text is kept so the same choice can be restored after the items are rebuilt.
    const QString chosen = currentText();
    QStringList names;
    try {
        // Stored value and points are paid at the till's settle panel only.
        for (const Methods::Method& m : Methods::plain()) names << m.name;
    } catch (const Db::Error&) {
        // Without the list nothing can be chosen; the save then names the missing method.
        if (count() > 0) return;
    }
    // Clearing and refilling would emit index changes through an empty state; the blocker keeps
    // listeners from seeing them, including the restore by setMethod.
    const QSignalBlocker quiet(this);
    clear();
    addItems(names);
    // A chosen name that is no longer listed, such as one just hidden, is appended by setMethod so
    // the choice survives the refill.
    if (!chosen.isEmpty()) setMethod(chosen);
}

void MethodBox::setMethod(const QString& name) {
    // An unknown name is appended rather than dropped, so a row naming a method that is not
    // offered can still be shown.
    if (findText(name) < 0) addItem(name);
    setCurrentIndex(findText(name));
}

// ================================================================== the list

namespace {

QString yesNo(const Dataset& ds, int row, const char* field) {
    // Only the text "0" shows blank; any other value, empty included, shows 是.
    return ds.textAt(row, QLatin1String(field)) == QLatin1String("0") ? QString() : QStringLiteral("是");
}

Methods::Method methodAt(const Dataset& ds) {
    // Braced initialisation fills Method in its declaration order, so these seven fields must keep
    // the order of Method's members: id, mc, lx, zl, qx, yc, xh.
    return Methods::Method{ds.integer(QStringLiteral("id")),  ds.text(QStringLiteral("mc")),
                           ds.text(QStringLiteral("lx")),     ds.integer(QStringLiteral("zl")) != 0,
                           ds.integer(QStringLiteral("qx")) != 0, ds.integer(QStringLiteral("yc")) != 0,
                           int(ds.integer(QStringLiteral("xh")))};
}

} // namespace

TFskfs1::TFskfs1(QWidget* parent)
    : ListWindow(QStringLiteral("TFskfs1"), QStringLiteral("收款方式设置"), parent),
      ds_(new Dataset(QStringLiteral("AQskfs1"), {}, this)) {
    QList<ColumnSpec> cols{ColumnSpec::centred("xh", "序号", 50), ColumnSpec::text("mc", "收款方式", 120),
                           ColumnSpec::centred("lx", "类型", 70),  ColumnSpec::centred("zl", "找零", 50),
                           ColumnSpec::centred("qx", "计入钱箱", 70), ColumnSpec::centred("yc", "隐藏", 50),
                           ColumnSpec::centred("skm", "收款码", 60)};
    // The indices 2 to 5 point into cols above; adding or moving a column means moving these
    // indices too.
    cols[2].format = [](const Dataset& ds, int row) { return Methods::kindCaption(ds.textAt(row, QStringLiteral("lx"))); };
    cols[3].format = [](const Dataset& ds, int row) { return yesNo(ds, row, "zl"); };
    cols[4].format = [](const Dataset& ds, int row) { return yesNo(ds, row, "qx"); };
    cols[5].format = [](const Dataset& ds, int row) { return yesNo(ds, row, "yc"); };
    setGrid(ds_, cols);
    grid()->setTitleSort(false);
    // Hidden methods in grey: kept for the rows that name them, offered nowhere.
    grid()->gridModel()->rowForeground = [](const Dataset& ds, int row) {
        // An invalid QColor leaves the grid's default colour; only rows whose yc is not "0" turn
        // grey.
        return ds.textAt(row, QStringLiteral("yc")) == QLatin1String("0") ? QColor() : QColor(Qt::gray);
    };
    statusLabel()->setText(QStringLiteral("已有收付款记录的收款方式不可删除，可以设为隐藏"));
    setCommands({{"xin", "新增", QStyle::SP_FileIcon, [this] { addMethod(); }},
                 {"gai", "修改", QStyle::SP_FileDialogDetailedView, [this] { editMethod(); }, {}, {}, 0, true},
                 {"chu", "删除", QStyle::SP_TrashIcon, [this] { deleteMethod(); }}});
    // Changed here or on another window: the list follows.
    connect(Changes::hub(), &Changes::methodsChanged, this, [this] { reload(0); });
    connect(Changes::hub(), &Changes::tablesReplaced, this, [this](const QStringList& tables) {
        if (tables.contains(QStringLiteral("skfs"))) reload(0);
    });
    resize(520, 360);
}

void TFskfs1::load() {
    Msg::attempt(this, [&] {
        Dataset::ControlsOff off(ds_);
        ds_->open(Methods::listQuery());
    });
}

void TFskfs1::reload(qint64 standOn) {
    // Before load has opened the dataset, change notifications do nothing, so a window never shown
    // does not read the list.
    if (!ds_->isOpen()) return;
    // The order may have changed: the list is read again.
    Msg::attempt(this, [&] {
        // A given id wins; otherwise the current row's id is kept. After the editor saves id 12,
        // reload(12) stands on 12; a hub signal while on row 5 gives reload(0) and stays on 5; an
        // empty list gives 0 and no locate.
        const qint64 id = standOn != 0 ? standOn : (ds_->isEmpty() ? 0 : ds_->integer(QStringLiteral("id")));
        Dataset::ControlsOff off(ds_);
        ds_->open(Methods::listQuery());
        if (id != 0) ds_->locateId(id);
    });
}

void TFskfs1::edit(const std::optional<Methods::Method>& method) {
    TFtjskfs1 d(method, this);
    // A closed or failed editor is never accepted, so the list is reread only after a write
    // succeeded.
    if (Dialogs::exec(d) != QDialog::Accepted) return;
    reload(d.savedId());
}

void TFskfs1::addMethod() { edit(std::nullopt); }

void TFskfs1::editMethod() {
    if (!ds_->isOpen() || ds_->isEmpty()) {
        Msg::warn(QStringLiteral("没有收款方式可修改！"), this);
        return;
    }
    // The editor gets a copy of the current row, so later moves in the list do not change what it
    // edits.
    edit(methodAt(*ds_));
}

void TFskfs1::deleteMethod() {
    if (!ds_->isOpen() || ds_->isEmpty()) {
        Msg::warn(QStringLiteral("没有收款方式可删除！"), this);
        return;
    }
    if (!Msg::ask(QStringLiteral("确定要删除此收款方式么？"), this)) return;
    // The id is read before the attempt, while the current row is still the one the user
    // confirmed.
    const qint64 id = ds_->integer(QStringLiteral("id"));
    std::optional<QString> refusal;
    // When the attempt fails, the row stays and nothing more is done.
    if (!Msg::attempt(this, [&] { refusal = Methods::remove(id); })) return;
    // A refusal, such as for a method that already has records, is shown as given and the row
    // stays.
    if (refusal) {
        Msg::warn(*refusal, this);
        return;
    }
    // Only the removed row is dropped from the dataset; the list is not read again.
    ds_->forgetRow(id);
}

// ================================================================== the editor

TFtjskfs1::TFtjskfs1(const std::optional<Methods::Method>& method, QWidget* parent)
    : QDialog(parent), method_(method.value_or(Methods::Method{})) {
    setObjectName(QStringLiteral("TFtjskfs1"));
    setWindowTitle(method ? QStringLiteral("修改收款方式") : QStringLiteral("新增收款方式"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    v->addLayout(form);
    name_ = new QLineEdit(method_.name, this);
    name_->setObjectName(QStringLiteral("mc"));
    name_->setMinimumWidth(200);
    order_ = new NumberEdit(this, false, NumberEdit::Integer);
    order_->setObjectName(QStringLiteral("xh"));
    order_->setMaxDigits(4);
    order_->setText(QString::number(method_.order));
    form->addRow(buddyLabel(QStringLiteral("名称"), name_, this), name_);
    form->addRow(buddyLabel(QStringLiteral("序号"), order_, this), order_);
    // A new method goes last; its place can be changed once it is there.
    order_->setEnabled(method.has_value());
    auto addCheck = [&](const char* name, const char* caption, bool on) {
        auto* c = new QCheckBox(QString::fromUtf8(caption), this);
        c->setObjectName(QLatin1String(name));
        c->setChecked(on);
        form->addRow(c);
    };
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("lx"));
    for (const QString& k : Methods::Kinds) kind_->addItem(Methods::kindCaption(k));
    // indexOf returns -1 for a kind not in Methods::Kinds, such as an empty one; std::max clamps
    // that to the first kind.
    kind_->setCurrentIndex(std::max(int(Methods::Kinds.indexOf(method_.kind)), 0));
    kind_->setToolTip(QStringLiteral("储值卡、积分：会员结算时从会员的储值或积分中扣付"));
    form->addRow(buddyLabel(QStringLiteral("类型"), kind_, this), kind_);
    addCheck("zl", "可以找零（如现金）", method_.givesChange);
    addCheck("qx", "计入钱箱（交班时清点）", method_.inDrawer);
    // A member's ledger pays no change and nothing into the drawer.
    auto ledgerKind = [this] {
        // QStringList::value returns an empty string for an index out of range, such as -1 on an
        // empty box.
        const bool ledger = Methods::spendsLedger(Methods::Kinds.value(kind_->currentIndex()));
        for (const QString& c : {QStringLiteral("zl"), QStringLiteral("qx")}) {
            if (ledger) check(c)->setChecked(false);
            check(c)->setEnabled(!ledger);
        }
    };
    connect(kind_, &QComboBox::currentIndexChanged, this, ledgerKind);
    // Called once here so the checks start in the right state for the loaded kind, not only after
    // a change.
    ledgerKind();

    codeKind_ = new QComboBox(this);
    codeKind_->setObjectName(QStringLiteral("skm"));
    codeKind_->addItems({QStringLiteral("无"), QStringLiteral("图片"), QStringLiteral("文字")});
    codeKind_->setToolTip(QStringLiteral("本店的收款码：选此收款方式结算时，客显屏上显示给顾客扫码"));
    form->addRow(buddyLabel(QStringLiteral("收款码"), codeKind_, this), codeKind_);
    auto* imageRow = new QHBoxLayout;
    image_ = new QLabel(this);
    image_->setObjectName(QStringLiteral("skmtp"));
    image_->setFixedSize(96, 96);
    image_->setAlignment(Qt::AlignCenter);
    image_->setStyleSheet(QStringLiteral("border: 1px solid gray;"));
    imageButton_ = dialogButton(this, QStringLiteral("xztp"), QStringLiteral("选择图片…"));
    imageRow->addWidget(image_);
    imageRow->addWidget(imageButton_);
    imageRow->addStretch();
    form->addRow(new QLabel(QStringLiteral("收款码图片"), this), imageRow);
    codeText_ = new QLineEdit(this);
    codeText_->setObjectName(QStringLiteral("skmwz"));
    codeText_->setMaxLength(int(Methods::CodeTextMax));
    codeText_->setToolTip(QStringLiteral("收款码中的文字（链接），扫描收款码即可得到"));
    form->addRow(buddyLabel(QStringLiteral("收款码文字"), codeText_, this), codeText_);
    // Only a stored method has a code to read; a failure leaves the boxes empty and the dialog
    // still opens.
    if (method_.id != 0) {
        Msg::attempt(this, [&] {
            const Methods::Code c = Methods::codeOf(method_.id);
            imageBytes_ = c.image;
            codeText_->setText(c.text);
            // An image takes precedence over text: image present gives 1, else text gives 2, else
            // 0 for none.
            codeKind_->setCurrentIndex(!c.image.isEmpty() ? 1 : !c.text.isEmpty() ? 2 : 0);
        });
    }
    connect(codeKind_, &QComboBox::currentIndexChanged, this, &TFtjskfs1::showCode);
    connect(kind_, &QComboBox::currentIndexChanged, this, &TFtjskfs1::showCode);
    connect(imageButton_, &QPushButton::clicked, this, &TFtjskfs1::chooseImage);
    // The initial call sets the enabled state and picture for the loaded code before any change is
    // made.
    showCode();
    addCheck("yc", "隐藏（不再用于新的收付款）", method_.hidden);
    v->addLayout(buttonRow(this, {{&save_, "bc", "保存"}, {&close_, "gb", "关闭"}}));
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    // The yc check is added just above, so check finds it here; called earlier it would return
    // null.
    Keys::install(this, close_, save_, check(QStringLiteral("yc")));
    name_->setFocus();
}

QCheckBox* TFtjskfs1::check(const QString& name) const { return findChild<QCheckBox*>(name); }

void TFtjskfs1::showCode() {
    // A member's ledger is paid at the till without the customer scanning anything.
    const bool ledger = Methods::spendsLedger(Methods::Kinds.value(kind_->currentIndex()));
    codeKind_->setEnabled(!ledger);
    // A ledger kind is treated as no code without changing codeKind_'s index, so switching back to
    // another kind restores the earlier choice.
    const int kind = ledger ? 0 : codeKind_->currentIndex();
    imageButton_->setEnabled(kind == 1);
    codeText_->setEnabled(kind == 2);
    QImage picture;
    // Bytes that do not decode give a null image, and the frame is cleared instead of showing a
    // picture.
    if (kind == 1 && !imageBytes_.isEmpty()) picture = QImage::fromData(imageBytes_);
    if (picture.isNull()) image_->clear();
    else image_->setPixmap(QPixmap::fromImage(picture.scaled(image_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TFtjskfs1::chooseImage() {
    Dialogs::FileRequest r;
    r.caption = QStringLiteral("选择收款码图片");
    r.filter = QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif *.webp);;所有文件 (*)");
    const QString path = Dialogs::chooseFile(this, r);
    if (path.isEmpty()) return;
    // The size is checked before reading, so a large file is refused without loading it.
    if (QFileInfo(path).size() > Methods::CodeImageMax) {
        Msg::info(Methods::CodeImageLarge, this);
        return;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Msg::warn(QStringLiteral("无法读取文件：") + QDir::toNativeSeparators(path), this);
        return;
    }
    // Reading one byte beyond the limit means a file that grew after the size check still shows up
    // as too large.
    const QByteArray bytes = f.read(Methods::CodeImageMax + 1);
    // The reader decides from the bytes, whatever the file's name says.
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The image is decoded once to prove it can be shown; only the raw bytes are kept.
    if (bytes.size() > Methods::CodeImageMax || reader.read().isNull()) {
        Msg::info(bytes.size() > Methods::CodeImageMax ? Methods::CodeImageLarge : QStringLiteral("所选文件不是可以显示的图片！"), this);
        return;
    }
    // The bytes stay in the dialog only and are sent to Methods::save when saving.
    imageBytes_ = bytes;
    showCode();
}

bool TFtjskfs1::save() {
    Methods::Method m = method_;
    m.name = name_->text();
    if (order_->isEnabled()) {
        const std::optional<Decimal> order = order_->take(QStringLiteral("序号"));
        if (!order) return false;
        // Dividing the fixed-point raw value by Decimal::Scale keeps its integer part, truncated
        // toward zero.
        m.order = int(order->raw() / Decimal::Scale);
    }
    m.kind = Methods::Kinds.value(kind_->currentIndex());
    m.givesChange = check(QStringLiteral("zl"))->isChecked();
    m.inDrawer = check(QStringLiteral("qx"))->isChecked();
    m.hidden = check(QStringLiteral("yc"))->isChecked();
    Methods::Code code;
    // For 无, or when a ledger kind disables the code box, an empty Code is sent, and any loaded
    // image or text is not passed on.
    if (codeKind_->isEnabled() && codeKind_->currentIndex() == 1) {
        if (imageBytes_.isEmpty()) {
            Msg::info(QStringLiteral("请选择收款码图片！"), this);
            imageButton_->setFocus();
            return false;
        }
        code.image = imageBytes_;
    } else if (codeKind_->isEnabled() && codeKind_->currentIndex() == 2) {
        code.text = codeText_->text().trimmed();
        if (code.text.isEmpty()) {
            Msg::info(QStringLiteral("收款码文字不可为空！"), this);
            codeText_->setFocus();
            return false;
        }
    }
    // Methods::save returns either a refusal to show or the id of the stored row.
    std::variant<QString, qint64> saved;
    if (!Msg::attempt(this, [&] { saved = Methods::save(m, code); })) return false;
    if (const QString* refusal = std::get_if<QString>(&saved)) {
        Msg::info(*refusal, this);
        name_->setFocus();
        return false;
    }
    // savedId_ is what the list reloads onto after exec returns Accepted.
    savedId_ = std::get<qint64>(saved);
    accept();
    return true;
}

// ================================================================== money by method

namespace {

// run casts the combo index straight to Closing::GroupBy, so these captions must follow that
// enum's order.
const QStringList GroupCaptions = {QStringLiteral("不分组"), QStringLiteral("按日期"), QStringLiteral("按操作员"),
                                   QStringLiteral("按收银机")};
// This order must match the sums built in run and the panels from index 2 on.
const QStringList SumFields = {QStringLiteral("sk"), QStringLiteral("fk"), QStringLiteral("sr"), QStringLiteral("zc"),
                               QStringLiteral("jy")};

} // namespace

TFskfshz1::TFskfshz1(QWidget* parent)
    : ReportWindow(QStringLiteral("TFskfshz1"), QStringLiteral("收款方式汇总"),
                   {ColumnSpec::centred("fz", "分组", 110), ColumnSpec::text("fs", "收款方式", 90),
                    ColumnSpec::number("bs", "笔数", 60), ColumnSpec::number("sk", "销售收款", 100),
                    ColumnSpec::number("fk", "采购付款", 100), ColumnSpec::number("sr", "其他收入", 100),
                    ColumnSpec::number("zc", "其他支出", 100), ColumnSpec::number("jy", "结余", 110)},
                   {212, 60, 100, 100, 100, 100, 110, 50}, parent) {
    from_ = dateBox(this, QStringLiteral("rq1"));
    to_ = dateBox(this, QStringLiteral("rq2"));
    showLastMonth(from_, to_);
    keepDatesOrdered(from_, to_);
    group_ = new QComboBox(this);
    group_->setObjectName(QStringLiteral("fz"));
    group_->addItems(GroupCaptions);
    for (const auto& [caption, box] : {std::pair<QString, QWidget*>{QStringLiteral("日期从"), from_},
                                       {QStringLiteral("至"), to_}, {QStringLiteral("分组"), group_}}) {
        filterRow()->addWidget(buddyLabel(caption, box, this));
        filterRow()->addWidget(box);
        filterRow()->addSpacing(8);
    }
    books_ = addBooksBox(filterRow(), this);
    filterRow()->addWidget(new QLabel(QStringLiteral("结余＝销售收款－采购付款＋其他收入－其他支出"), this));
    filterRow()->addStretch();
    Keys::enterPresses(group_, button(QStringLiteral("tongji")));
    textGrid()->rowsModel()->rowForeground = [this](int row) {
        // The bounds check guards against the grid asking about a row that rows_ does not hold.
        return row >= 0 && row < rows_.size() && rows_[row].balance().isNegative() ? QColor(Qt::red) : QColor();
    };
    resize(900, 520);
}

bool TFskfshz1::run() {
    const auto group = static_cast<Closing::GroupBy>(group_->currentIndex());
    const QList<Closing::MethodRow> rows =
        Chain::reading(booksOf(books_), [&] { return Closing::byMethod(from_->date(), to_->date(), group); });
    QList<QHash<QString, QString>> shown;
    // One running total per entry of SumFields, starting from default-constructed Decimals.
    QList<Decimal> totals(SumFields.size());
    int count = 0;
    for (const Closing::MethodRow& r : rows) {
        // The balance follows the caption in the filter row: received − paid + income − expense.
        const QList<Decimal> sums{r.received, r.paid, r.income, r.expense, r.balance()};
        QHash<QString, QString> row{{"fz", r.group}, {"fs", r.method}, {"bs", QString::number(r.count)}};
        for (int i = 0; i < SumFields.size(); ++i) {
            row.insert(SumFields[i], sums[i].toString());
            totals[i] += sums[i];
        }
        count += r.count;
        shown << row;
    }
    // rows_ feeds the red colouring and totals_ feeds printing, both from the last run.
    rows_ = rows;
    totals_ = totals;
    textGrid()->setRows(shown);
    // The group column carries nothing when grouping is 不分组, so it is hidden.
    textGrid()->setFieldVisible(QStringLiteral("fz"), group != Closing::GroupBy::None);
    // Panel 0 holds the caption, panel 1 the count, and panels 2 to 6 the five sums; with two rows
    // of 3 and 4 entries, panel 1 shows 7.
    panels()->setText(0, QStringLiteral("合计"));
    panels()->setText(1, QString::number(count));
    for (int i = 0; i < SumFields.size(); ++i) panels()->setText(i + 2, totals[i].toString());
    return true;
}

void TFskfshz1::printReport() {
    QList<std::pair<QString, QString>> totals;
    // totals_.value gives a default Decimal for a report not yet run, so printing before a run
    // still fills every total.
    for (int i = 0; i < SumFields.size(); ++i) totals.append({SumFields[i], totals_.value(i).toString()});
    const QString title = printHeader() + QStringLiteral("收款方式汇总表（%1至%2）")
                                              .arg(from_->date().toString(Qt::ISODate), to_->date().toString(Qt::ISODate));
    previewGrid(textGrid(), QStringLiteral("skfshz"), title, totals, this);
}
