/*
 * Edits the barcode formats of the label scales one at a time, in boxes below a grid that lists
 * every saved format. It can also test-read a scanned label against the saved formats and export
 * the goods that carry PLU numbers to a file. The grid's dataset drives the boxes: when the
 * current row changes, showCurrent fills them and editing_ records which row they stand for, or
 * nullopt for an unsaved new format. Save and delete go through Scale, then adopt, refresh or
 * forget that one row rather than reloading the list. Afterwards the trial box is read again,
 * because each trial reads the formats from the database.
 */
#include "ui/master/scalewindow.h"
#include "data/dataset.h"
#include "data/db.h"
#include "ui/master/refusal.h"
#include "ui/datagrid.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Builds the grid text of one label part from the columns nr<n>, ws<n> and xs<n>. For example, nr1
// = Scale::Amount, ws1 = 6 and xs1 = 2 gives the amount word followed by "6位（2位小数）". An empty
// nr<n>, which is the "无" choice of the second part, leaves the cell blank.
QString partText(const Dataset& ds, int row, const char* n) {
    const QString what = ds.textAt(row, QStringLiteral("nr") + QLatin1String(n));
    if (what.isEmpty()) return {};
    return QStringLiteral("%1 %2位（%3位小数）")
        .arg(what, ds.textAt(row, QStringLiteral("ws") + QLatin1String(n)), ds.textAt(row, QStringLiteral("xs") + QLatin1String(n)));
}

// The formatters below replace the raw values of columns 4, 5 and 6 (nr1, nr2, jym) by index, so
// they must follow any change to the order of this list.
QList<ColumnSpec> formatColumns() {
    QList<ColumnSpec> c{ColumnSpec::text("mc", "格式名称", 130),   ColumnSpec::centred("tmcd", "条码长度", 60),
                        ColumnSpec::centred("bzw", "标志位", 60),   ColumnSpec::centred("pluws", "PLU位数", 60),
                        ColumnSpec::text("nr1", "第一段", 140),     ColumnSpec::text("nr2", "第二段", 140),
                        ColumnSpec::centred("jym", "校验位", 50)};
    c[4].format = [](const Dataset& ds, int row) { return partText(ds, row, "1"); };
    c[5].format = [](const Dataset& ds, int row) { return partText(ds, row, "2"); };
    c[6].format = [](const Dataset& ds, int row) {
        // Only the stored text "1" reads as a check digit; any other value, empty included, shows
        // "无".
        return ds.textAt(row, QStringLiteral("jym")) == u"1" ? QStringLiteral("有") : QStringLiteral("无");
    };
    return c;
}

// Spin box named after its field, so boxOf can match a refusal's field name to it.
QSpinBox* spin(QWidget* parent, const QString& name, int low, int high) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(low, high);
    return s;
}

} // namespace

// The dataset is owned by the dialog, so the format rows live only as long as the window.
TFtmcsz1::TFtmcsz1(QWidget* parent) : QDialog(parent), ds_(new Dataset(QStringLiteral("AQtmcgs1"), {}, this)) {
    setObjectName(QStringLiteral("TFtmcsz1"));
    setWindowTitle(QStringLiteral("条码秤设置"));
    auto* v = new QVBoxLayout(this);
    grid_ = new DataGrid(ds_, formatColumns(), this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setTitleSort(false);
    v->addWidget(grid_, 1);

    auto* form = new QGridLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("mc"));
    length_ = new QComboBox(this);
    length_->setObjectName(QStringLiteral("tmcd"));
    // The item data (13 or 18) is what format() saves; showFormat maps back to these two items.
    length_->addItem(QStringLiteral("13位"), 13);
    length_->addItem(QStringLiteral("18位"), 18);
    flag_ = new QLineEdit(this);
    flag_->setObjectName(QStringLiteral("bzw"));
    flag_->setToolTip(QStringLiteral("条码开头的标志位，如 2、21，或一段范围如 20-29"));
    plu_ = spin(this, QStringLiteral("pluws"), 1, 6);
    check_ = new QCheckBox(QStringLiteral("末位为校验位"), this);
    check_->setObjectName(QStringLiteral("jym"));
    int row = 0;
    form->addWidget(buddyLabel(QStringLiteral("格式名称"), name_, this), row, 0);
    form->addWidget(name_, row, 1, 1, 3);
    form->addWidget(buddyLabel(QStringLiteral("条码长度"), length_, this), row, 4);
    form->addWidget(length_, row, 5);
    ++row;
    form->addWidget(buddyLabel(QStringLiteral("标志位"), flag_, this), row, 0);
    form->addWidget(flag_, row, 1);
    form->addWidget(buddyLabel(QStringLiteral("PLU位数"), plu_, this), row, 2);
    form->addWidget(plu_, row, 3);
    form->addWidget(check_, row, 4, 1, 2);
    for (int p = 0; p < 2; ++p) {
        const QString n = QString::number(p + 1);
        what_[p] = new QComboBox(this);
        what_[p]->setObjectName(QStringLiteral("nr") + n);
        // Only the second part can be "无". Its empty data tells format() that there is no second
        // part. The first part always names a kind.
        if (p == 1) what_[p]->addItem(QStringLiteral("无"), QString());
        what_[p]->addItem(Scale::Weight, Scale::Weight);
        what_[p]->addItem(Scale::Amount, Scale::Amount);
        digits_[p] = spin(this, QStringLiteral("ws") + n, 1, 8);
        decimals_[p] = spin(this, QStringLiteral("xs") + n, 0, 4);
        ++row;
        form->addWidget(buddyLabel(p == 0 ? QStringLiteral("第一段") : QStringLiteral("第二段"), what_[p], this), row, 0);
        form->addWidget(what_[p], row, 1);
        form->addWidget(buddyLabel(QStringLiteral("位数"), digits_[p], this), row, 2);
        form->addWidget(digits_[p], row, 3);
        form->addWidget(buddyLabel(QStringLiteral("小数位"), decimals_[p], this), row, 4);
        form->addWidget(decimals_[p], row, 5);
    }
    auto* hint = new QLabel(QStringLiteral("重量以千克计（3位小数即克），金额以元计（2位小数即分）。"), this);
    hint->setStyleSheet(QStringLiteral("color: #555;"));
    form->addWidget(hint, ++row, 0, 1, 6);
    v->addLayout(form);

    auto* trialRow = new QHBoxLayout;
    trial_ = new QLineEdit(this);
    trial_->setObjectName(QStringLiteral("cstm"));
    trial_->setToolTip(QStringLiteral("扫入一张条码秤标签，看收银时读出的商品、数量和金额"));
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("csjg"));
    result_->setWordWrap(true);
    trialRow->addWidget(buddyLabel(QStringLiteral("试读标签"), trial_, this));
    trialRow->addWidget(trial_, 1);
    trialRow->addWidget(result_, 2);
    v->addLayout(trialRow);

    QPushButton *add, *save, *del, *plu, *close;
    v->addLayout(buttonRow(this, {{&add, "xz", "新增"}, {&save, "bc", "保存"}, {&del, "sc", "删除"},
                                  {&plu, "dcplu", "导出PLU"}, RowSpace, {&close, "gb", "关闭"}}));
    plu->setToolTip(QStringLiteral("把设有PLU号的商品导出为条码秤软件可导入的文件"));
    resize(760, 520);

    connect(add, &QPushButton::clicked, this, &TFtmcsz1::startNew);
    connect(save, &QPushButton::clicked, this, &TFtmcsz1::save);
    connect(del, &QPushButton::clicked, this, &TFtmcsz1::remove);
    connect(plu, &QPushButton::clicked, this, &TFtmcsz1::exportPlu);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Every edit of the trial text reads it again, so a scanner that types the whole code is
    // answered at once.
    connect(trial_, &QLineEdit::textChanged, this, &TFtmcsz1::tryLabel);
    // Digits and decimals mean nothing when the second part is "无" (index 0), so they are enabled
    // only for a real kind. The function is also called once by hand, because the signal fires
    // only on later changes.
    auto secondShown = [this] {
        const bool on = what_[1]->currentIndex() > 0;
        digits_[1]->setEnabled(on);
        decimals_[1]->setEnabled(on);
    };
    connect(what_[1], &QComboBox::currentIndexChanged, this, secondShown);
    secondShown();
    connect(ds_, &Dataset::currentChanged, this, &TFtmcsz1::showCurrent);
    Keys::install(this, close);
    // After Enter the whole code is selected, so the next scan replaces it instead of adding to
    // it.
    Keys::onEnter(trial_, [this] { trial_->selectAll(); });

    // When the query fails, the error is shown and the dataset stays empty, so the next line
    // starts a new format.
    Msg::attempt(this, [&] {
        ds_->open(Scale::formatsQuery());
    });
    if (ds_->isEmpty()) startNew();
    else showCurrent();
}

// Collects the boxes into a Format. Name and flag are trimmed. When the second part's kind is
// empty, the whole part is reset, so the values left in its disabled spin boxes are not saved.
Scale::Format TFtmcsz1::format() const {
    Scale::Format f;
    f.name = name_->text().trimmed();
    f.length = length_->currentData().toInt();
    f.flag = flag_->text().trimmed();
    f.pluDigits = plu_->value();
    for (int p = 0; p < 2; ++p) {
        Scale::Part& part = p == 0 ? f.first : f.second;
        part = {what_[p]->currentData().toString(), digits_[p]->value(), decimals_[p]->value()};
    }
    if (f.second.what.isEmpty()) f.second = {};
    f.checkDigit = check_->isChecked();
    return f;
}

void TFtmcsz1::showFormat(const Scale::Format& f) {
    name_->setText(f.name);
    // Any length other than 18 shows as the 13-digit item.
    length_->setCurrentIndex(f.length == 18 ? 1 : 0);
    flag_->setText(f.flag);
    plu_->setValue(f.pluDigits);
    for (int p = 0; p < 2; ++p) {
        const Scale::Part& part = p == 0 ? f.first : f.second;
        // findData gives -1 for a kind the list does not hold; max(0, …) then shows the first
        // item. For the second part that item is "无".
        what_[p]->setCurrentIndex(std::max(0, what_[p]->findData(part.what)));
        digits_[p]->setValue(part.digits);
        decimals_[p]->setValue(part.decimals);
    }
    check_->setChecked(f.checkDigit);
}

// Does nothing while there is no current row and keeps editing_ as it was. Otherwise the boxes and
// editing_ follow the current row, its columns read through formatOfRow.
void TFtmcsz1::showCurrent() {
    if (ds_->isEmpty() || ds_->recNo() < 0) return;
    editing_ = ds_->integer(QStringLiteral("id"));
    showFormat(Scale::formatOfRow([this](const QString& c) { return ds_->value(c); }));
}

void TFtmcsz1::startNew() {
    // Clearing editing_ makes the next save insert a new format instead of overwriting the row
    // shown before.
    editing_.reset();
    // The most common label: "2", five digits of PLU, the amount in fen, the check digit.
    Scale::Format f;
    f.flag = QStringLiteral("2");
    f.first = {Scale::Amount, 6, 2};
    f.second = {QString(), 5, 3};
    showFormat(f);
    name_->setFocus();
}

// Finds a box by its object name, which equals the field name of the save rule. An unknown field
// gives nullptr, and showRefusal then moves the focus nowhere.
QWidget* TFtmcsz1::boxOf(const QString& field) const {
    for (QWidget* w : std::initializer_list<QWidget*>{name_, length_, flag_, plu_, what_[0], digits_[0], decimals_[0],
                                                      what_[1], digits_[1], decimals_[1], check_})
        if (w->objectName() == field) return w;
    return nullptr;
}

// saveFormat answers with a refusal or the saved id. On a first save the row is adopted into the
// dataset. Later saves refresh it, because editing_ now holds its id, so pressing Save twice does
// not insert two formats.
void TFtmcsz1::save() {
    try {
        const Words::Saved saved = Scale::saveFormat(format(), editing_);
        if (showRefusal(saved, this, [this](const QString& f) { return boxOf(f); })) return;
        const qint64 id = std::get<qint64>(saved);
        if (editing_) ds_->refreshRow(id);
        else ds_->adoptRow(id);
        editing_ = id;
        Msg::info(QStringLiteral("条码格式保存成功！"), this);
        // The saved format may change how the trial code reads, so it is read again.
        tryLabel();
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

// Needs a shown saved format. The confirmation names the current row's mc.
void TFtmcsz1::remove() {
    if (ds_->isEmpty() || !editing_) {
        Msg::warn(QStringLiteral("没有条码格式可删除！"), this);
        return;
    }
    if (!Msg::ask(QStringLiteral("确定要删除条码格式“%1”么？").arg(ds_->text(QStringLiteral("mc"))), this)) return;
    // Msg::attempt reports a database failure. Returning then leaves the row and the boxes as they
    // were.
    if (!Msg::attempt(this, [&] {
        const qint64 id = *editing_;
        Scale::deleteFormat(id);
        ds_->forgetRow(id);
    }))
        return;
    // After the row is forgotten, the boxes show the new current row, or a new format when none is
    // left. The trial is read again without the deleted format.
    if (ds_->isEmpty()) startNew();
    else showCurrent();
    tryLabel();
}

// Answers with one of four texts: nothing for an empty box, "not a label" when no saved format
// matches, the rule's refusal, or goods name, quantity with unit, and the amount when the format
// has one. A database error is shown in the same label, not as a message box.
void TFtmcsz1::tryLabel() {
    const QString code = trial_->text().trimmed();
    if (code.isEmpty()) {
        result_->clear();
        return;
    }
    try {
        // The formats come from the database on each call, so the trial uses what is saved, not
        // what the boxes hold.
        const Scale::TillScan s = Scale::atTill(code, Scale::formats());
        if (!s.isLabel()) {
            result_->setText(QStringLiteral("不是已设置格式的条码秤标签"));
        } else if (!s.refusal.isEmpty()) {
            result_->setText(s.refusal);
        } else {
            QString t = QStringLiteral("%1 数量 %2%3").arg(s.sale->goods.name, s.sale->quantity.toString(), s.sale->goods.unit);
            if (s.sale->amount) t += QStringLiteral(" 金额 ") + s.sale->amount->format00();
            result_->setText(t);
        }
    } catch (const Db::Error& e) {
        result_->setText(e.text());
    }
}

// Exports only when there are PLU rows. The file kind is chosen by suffix: ".txt" in any case
// gives fixed-width text, and every other suffix gives CSV.
void TFtmcsz1::exportPlu() {
    QList<Scale::PluRow> rows;
    try {
        rows = Scale::pluRows();
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        return;
    }
    if (rows.isEmpty()) {
        Msg::warn(QStringLiteral("没有设有PLU号的商品可导出！"), this);
        return;
    }
    Dialogs::FileRequest r;
    r.kind = Dialogs::FileRequest::Save;
    r.caption = QStringLiteral("导出PLU");
    r.folder = Db::exportFolder();
    r.proposedName = QStringLiteral("PLU.csv");
    r.filter = QStringLiteral("CSV文件(*.csv);;定宽文本文件(*.txt)");
    const QString path = Dialogs::chooseFile(this, r);
    if (path.isEmpty()) return;
    const bool fixed = QFileInfo(path).suffix().compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier export whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(fixed ? Scale::pluFixedWidth(rows) : Scale::pluCsv(rows)) < 0 || !f.commit()) {
        Msg::warn(QStringLiteral("文件无法写入：") + QDir::toNativeSeparators(path), this);
        return;
    }
    Msg::info(QStringLiteral("已导出%1个商品的PLU到：\n%2").arg(rows.size()).arg(QDir::toNativeSeparators(path)), this);
}
