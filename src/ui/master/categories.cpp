/*
 * Defines three WordKind descriptors (categories, units, reasons) and the two widgets they drive.
 * WordList is a ListWindow over the kind's dataset, and WordEditor is a one-field add/rename
 * dialog. Both reach the same dataset through WordKind::dataset(), so after Words::save the editor
 * updates the list's rows directly. WordList opens its dataset on construction, then re-reads it
 * when Changes reports its table. Choosing writes the current word into the target box and accepts
 * the window.
 */
#include "ui/master/categories.h"
#include "domain/admin/changes.h"
#include "data/db.h"
#include "data/dm.h"
#include "ui/master/refusal.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/msg.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

Dataset* WordKind::dataset() const {
    // The kind is matched by comparing function pointers; any list other than categories and units
    // gets AQrklx1.
    if (words == &Words::categories) return dm()->AQlb1;
    return words == &Words::units ? dm()->AQdw1 : dm()->AQrklx1;
}

const WordKind& categoryKind() {
    // Fields are filled in WordKind declaration order. The function-local static is built once, so
    // the references each widget keeps in kind_ stay valid for the rest of the run.
    static const WordKind k{
        &Words::categories, "TFlb1", "TFtjlb1", "商品类别设置", "类别", "商品类别", "新增商品类别", "修改商品类别", true,
        "没有类别可选择！", "没有类别可修改！", "没有类别可删除！",
        "确定要删除此类别么？"};
    return k;
}

const WordKind& unitKind() {
    static const WordKind k{
        &Words::units, "TFdw1", "TFtjdw1", "计量单位设置", "计量单位", "计量单位", "新增计量单位", "修改计量单位", false,
        "没有单位可选择！", "没有单位可修改！", "没有单位可删除！",
        "确定要删除此单位么？"};
    return k;
}

const WordKind& reasonKind() {
    // Movement reasons have modifiable false, with empty modify texts, so their list offers no
    // "修改" entry. The column is 260 wide instead of the default 220.
    static const WordKind k{
        &Words::reasons, "TFrklx1", "TFtjrklx1", "异动原因设置", "异动原因", "异动原因", "新增异动原因", "", true,
        "没有原因可选择！", "", "没有原因可删除！",
        "确定要删除此原因么？", false, 260};
    return k;
}

// ---------------------------------------------------------------- edit dialog

WordEditor::WordEditor(const WordKind& kind, const QString& mode, QWidget* parent) : QDialog(parent), kind_(kind) {
    setObjectName(kind.editorClass);
    // Any mode other than ModeModify gets the add caption.
    setWindowTitle(mode == ModeModify ? kind.modifyCaption : kind.addCaption);
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(kind.label + QStringLiteral("："), this);
    box_ = new QLineEdit(this);
    box_->setObjectName(kind.column());
    box_->setMinimumWidth(200);
    label->setBuddy(box_);
    row->addWidget(label);
    row->addWidget(box_, 1);
    v->addLayout(row);
    // The mode is kept as the text of a hidden label, and mode() reads it back from there.
    mode_ = new QLabel(mode, this);
    mode_->setObjectName(QStringLiteral("ztbj"));
    mode_->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    save_ = new QPushButton(QStringLiteral("保存"), this);
    save_->setObjectName(QStringLiteral("bc"));
    // Neither button is auto-default, so Enter does not fall through to a default button; Enter in
    // the box is routed to save below.
    save_->setAutoDefault(false);
    close_ = new QPushButton(QStringLiteral("关闭"), this);
    close_->setObjectName(QStringLiteral("gb"));
    close_->setAutoDefault(false);
    buttons->addWidget(save_);
    buttons->addWidget(close_);
    v->addLayout(buttons);
    connect(save_, &QPushButton::clicked, this, &WordEditor::save);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, close_, save_, box_);
    Keys::enterPresses(box_, save_);
}

QString WordEditor::mode() const { return mode_->text(); }

void WordEditor::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    box_->setFocus();
}

void WordEditor::save() {
    Dataset* ds = kind_.dataset();
    Dataset::ControlsOff off(ds);
    const bool adding = mode() == ModeAdd;
    try {
        const std::optional<qint64> id =
            adding ? std::nullopt : std::optional<qint64>(ds->integer(QStringLiteral("id")));
        const Words::Saved saved = Words::save(kind_.list(), box_->text(), id);
        // When the save is refused, the editor stays open with its text, the dataset is untouched,
        // and the refusal is pointed at box_.
        if (showRefusal(saved, this, [this](const QString&) { return box_; })) return;
        // A new row is adopted under the id the save returns. A closed dataset is left alone in
        // both modes.
        if (adding && ds->isOpen()) ds->adoptRow(std::get<qint64>(saved));
        else if (ds->isOpen()) ds->refreshRow(*id);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        return;
    }
    // Add mode stays open and clears the box for the next word; modify mode closes with accept.
    if (adding) {
        box_->clear();
        box_->setFocus();
    } else {
        accept();
    }
}

// ---------------------------------------------------------------- list window

WordList::WordList(const WordKind& kind, QLineEdit* target, QWidget* parent)
    : ListWindow(kind.listClass, kind.listCaption, parent), kind_(kind), target_(target) {
    DataGrid* g = setGrid(kind.dataset(), {ColumnSpec::text(kind.column(), kind.columnTitle, kind.columnWidth)});
    g->setTitleSort(kind.titleSort);
    statusLabel()->hide();
    resize(300, 380);
    // "xuan" is also the row action (onActivate), so activating a row chooses it.
    QList<ListCommand> commands{
        {"xuan", "选择", QStyle::SP_DialogApplyButton, [this] { choose(); }, {}, {}, 0, true},
        {"xin", "新增", QStyle::SP_FileIcon, [this] { add(); }}};
    // The pop-up menu: "修改" where words may be renamed, then "删除".
    if (kind.modifiable) commands.append({{}, "修改", QStyle::SP_CustomBase, [this] { modify(); }, "xg"});
    commands.append({"chu", "删除", QStyle::SP_TrashIcon, [this] { removeCurrent(); }, "sc"});
    setCommands(commands);
    reload();
    // Only notices for this kind's table are followed. An empty id list reopens the whole list.
    connect(Changes::hub(), &Changes::wordsChanged, this, [this](const QString& table, const QList<qint64>& ids) {
        if (table == kind_.table()) follow(ids);
    });
    connect(Changes::hub(), &Changes::tablesReplaced, this, [this](const QStringList& tables) {
        if (tables.contains(kind_.table())) follow({});
    });
}

QAction* WordList::modifyAction() const { return menuAction(QStringLiteral("xg")); }
QAction* WordList::deleteAction() const { return menuAction(QStringLiteral("sc")); }

void WordList::reload() {
    Dataset* ds = kind_.dataset();
    Dataset::ControlsOff off(ds);
    Msg::attempt(this, [&] {
        ds->open(Words::listQuery(kind_.table()));
    });
}

void WordList::choose() {
    Dataset* ds = kind_.dataset();
    if (!ds->isOpen() || ds->isEmpty()) {
        Msg::warn(kind_.noneToChoose, this);
        return;
    }
    // target_ is a QPointer, so a destroyed target is skipped; the window is accepted either way.
    if (target_) target_->setText(ds->text(kind_.column()));
    accept();
}

WordEditor* WordList::makeEditor(const QString& mode) {
    auto* ed = new WordEditor(kind_, mode, this);
    ed->setAttribute(Qt::WA_DeleteOnClose);
    // The modify editor starts from the current row's word, and its save edits that same row.
    if (mode == ModeModify) ed->box()->setText(kind_.dataset()->text(kind_.column()));
    else ed->box()->clear();
    return ed;
}

void WordList::add() {
    // The editor deletes itself on close. The QPointer turns null in that case, so it is deleted
    // here only if it still exists.
    QPointer<WordEditor> ed = makeEditor(ModeAdd);
    Dialogs::exec(*ed);
    if (ed) delete ed.data();
}

void WordList::modify() {
    Dataset* ds = kind_.dataset();
    if (!ds->isOpen() || ds->isEmpty()) {
        Msg::warn(kind_.noneToModify, this);
        return;
    }
    QPointer<WordEditor> ed = makeEditor(ModeModify);
    Dialogs::exec(*ed);
    if (ed) delete ed.data();
}

void WordList::removeCurrent() {
    Dataset* ds = kind_.dataset();
    if (!ds->isOpen() || ds->isEmpty()) {
        Msg::warn(kind_.noneToDelete, this);
        return;
    }
    if (!Msg::ask(kind_.deleteQuestion, this)) return;
    // The id is read after the confirmation, from the row that is current at that moment.
    const qint64 id = ds->integer(QStringLiteral("id"));
    Msg::attempt(this, [&] {
        Words::remove(kind_.list(), id);
        // The row is dropped from the dataset only if Words::remove did not throw first.
        ds->forgetRow(id);
    });
}
