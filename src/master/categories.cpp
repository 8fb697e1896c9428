/*
 * Maintains three small word tables through one list window and one edit dialog, both driven by a
 * WordKind descriptor: categories in lb, units in dw and reasons in rklx. The descriptor supplies
 * table, column, captions and messages, and dataset() picks the shared Dataset that both windows
 * read and write. WordList loads the table in id order and lets the user choose a word into a
 * target line edit, add one, modify one or delete one. WordEditor inserts a row, or updates the
 * dataset's current row, so modifying relies on the list having that row current.
 */
#include "master/categories.h"
#include "data/db.h"
#include "data/dm.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/msg.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

Dataset* WordKind::dataset() const {
    // Only "lb" and "dw" are named here; any other table falls through to AQrklx1.
    if (table == QLatin1String("lb")) return dm()->AQlb1;
    return table == QLatin1String("dw") ? dm()->AQdw1 : dm()->AQrklx1;
}

const WordKind& categoryKind() {
    static const WordKind k{
        "lb", "TFlb1", "TFtjlb1", "商品类别设置", "类别", "商品类别", "新增商品类别", "修改商品类别", true,
        "商品类别不可为空！", "商品类别不可重复！", "没有类别可选择！", "没有类别可修改！", "没有类别可删除！",
        "确定要删除此类别么？"};
    return k;
}

const WordKind& unitKind() {
    static const WordKind k{
        "dw", "TFdw1", "TFtjdw1", "计量单位设置", "计量单位", "计量单位", "新增计量单位", "修改计量单位", false,
        "计量单位不可为空！", "计量单位不可重复！", "没有单位可选择！", "没有单位可修改！", "没有单位可删除！",
        "确定要删除此单位么？"};
    return k;
}

const WordKind& reasonKind() {
    // Unlike the other two kinds, this one passes three further fields and leaves its modify
    // caption and its no-rows-to-modify text empty.
    static const WordKind k{
        "rklx", "TFrklx1", "TFtjrklx1", "异动原因设置", "异动原因", "异动原因", "新增异动原因", "", true,
        "异动原因不可为空！", "异动原因不可重复！", "没有原因可选择！", "", "没有原因可删除！",
        "确定要删除此原因么？", "lx", false, 260};
    return k;
}

// ---------------------------------------------------------------- edit dialog

WordEditor::WordEditor(const WordKind& kind, const QString& mode, QWidget* parent) : QDialog(parent), kind_(kind) {
    setObjectName(kind.editorClass);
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
    // The mode is kept as the text of a hidden label, which mode() reads back and save() compares
    // with ModeAdd.
    mode_ = new QLabel(mode, this);
    mode_->setObjectName(QStringLiteral("ztbj"));
    mode_->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    save_ = new QPushButton(QStringLiteral("保存"), this);
    save_->setObjectName(QStringLiteral("bc"));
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
    // Focus goes to the box after the base show, so the editor is ready for typing as soon as it
    // appears.
    box_->setFocus();
}

void WordEditor::save() {
    // Trimmed first, so a word made only of spaces counts as empty and a stored word has no
    // surrounding blanks.
    const QString word = box_->text().trimmed();
    if (word.isEmpty()) {
        Msg::info(kind_.emptyText, this);
        box_->setFocus();
        return;
    }
    Dataset* ds = kind_.dataset();
    // Held for the whole save and released as it leaves scope on every return path, including the
    // early return for a duplicate.
    Dataset::ControlsOff off(ds);
    try {
        if (mode() == ModeAdd) {
            // The table name comes from the descriptor, never from the user.
            if (Db::exists(QStringLiteral("select %1 from %2 where %1=? collate nocase").arg(kind_.column(), kind_.table),
                           {word})) {
                Msg::warn(kind_.duplicateText, this);
                box_->setFocus();
                return;
            }
            // Adding keeps the dialog open and clears the box so several words can be entered in a
            // row; the modify branch instead closes the dialog with accept.
            ds->append();
            ds->setText(kind_.column(), word);
            ds->post();
            box_->clear();
            box_->setFocus();
        } else {
            // Modify edits whichever row is current in the shared dataset, which is the row the
            // list showed when the editor was opened.
            ds->edit();
            ds->setText(kind_.column(), word);
            ds->post();
            accept();
        }
    } catch (const Db::Error& e) {
        // Drops the pending append or edit so the dataset does not stay in edit state after a
        // failed post.
        ds->cancel();
        Msg::error(e.text(), this);
    }
}

// ---------------------------------------------------------------- list window

WordList::WordList(const WordKind& kind, QLineEdit* target, QWidget* parent)
    : ListWindow(kind.listClass, kind.listCaption, parent), kind_(kind), target_(target) {
    QStyle* st = style();
    auto* xuan = addButton(QStringLiteral("xuan"), QStringLiteral("选择"));
    xuan->setIcon(st->standardIcon(QStyle::SP_DialogApplyButton));
    auto* xin = addButton(QStringLiteral("xin"), QStringLiteral("新增"));
    xin->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    auto* chu = addButton(QStringLiteral("chu"), QStringLiteral("删除"));
    chu->setIcon(st->standardIcon(QStyle::SP_TrashIcon));
    auto* guan = addButton(QStringLiteral("guan"), QStringLiteral("关闭"));
    guan->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
    DataGrid* g = setGrid(kind.dataset(), {ColumnSpec::text(kind.column(), kind.columnTitle, kind.columnWidth)});
    g->setTitleSort(kind.titleSort);
    statusLabel()->hide();
    resize(300, 380);

    modify_ = new QAction(QStringLiteral("修改"), this);
    modify_->setObjectName(QStringLiteral("xg"));
    delete_ = new QAction(QStringLiteral("删除"), this);
    delete_->setObjectName(QStringLiteral("sc"));
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint& p) {
        QMenu m(this);
        // The modify action is offered only for kinds marked modifiable; delete is always offered.
        if (kind_.modifiable) m.addAction(modify_);
        m.addAction(delete_);
        m.exec(g->viewport()->mapToGlobal(p));
    });

    connect(xuan, &QToolButton::clicked, this, &WordList::choose);
    connect(xin, &QToolButton::clicked, this, &WordList::add);
    connect(chu, &QToolButton::clicked, this, &WordList::removeCurrent);
    connect(modify_, &QAction::triggered, this, &WordList::modify);
    connect(delete_, &QAction::triggered, this, &WordList::removeCurrent);
    connect(g, &DataGrid::rowActivated, this, &WordList::choose);
    setCloseButton(guan);
    reload();
}

void WordList::reload() {
    Dataset* ds = kind_.dataset();
    Dataset::ControlsOff off(ds);
    try {
        ds->clearSql();
        ds->add(QStringLiteral("SELECT * FROM %1").arg(kind_.table));
        // Sorted by id rather than by the word itself.
        ds->add(QStringLiteral("order by id"));
        ds->open();
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

void WordList::choose() {
    Dataset* ds = kind_.dataset();
    // A closed or empty dataset has no current row to read the word from.
    if (!ds->isOpen() || ds->isEmpty()) {
        Msg::warn(kind_.noneToChoose, this);
        return;
    }
    // Without a target the list still closes as accepted; only nothing is written back.
    if (target_) target_->setText(ds->text(kind_.column()));
    accept();
}

WordEditor* WordList::makeEditor(const QString& mode) {
    auto* ed = new WordEditor(kind_, mode, this);
    // The editor deletes itself when it closes, so callers have to watch it through a QPointer.
    ed->setAttribute(Qt::WA_DeleteOnClose);
    if (mode == ModeModify) ed->box()->setText(kind_.dataset()->text(kind_.column()));
    else ed->box()->clear();
    return ed;
}

void WordList::add() {
    // If closing already destroyed the editor, the QPointer turns null and the delete is skipped;
    // otherwise the editor is freed here.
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
    // Nothing is removed unless the user confirms.
    if (!Msg::ask(kind_.deleteQuestion, this)) return;
    try {
        ds->remove();
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}
