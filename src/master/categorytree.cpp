/*
 * Shows a one-level tree of goods categories under an "all categories" root, filled from the lb
 * word table through the shared AQlb1 dataset. Clicking or activating a node, or calling click(),
 * emits categoryClicked with the node text and a flag saying whether it is the root. The flag lets
 * a listener tell the root apart from a category that happens to share its text.
 */
#include "master/categorytree.h"
#include "data/db.h"
#include "data/dm.h"
#include "master/words.h"
#include "ui/msg.h"

#include <QHeaderView>
#include <QStyle>

const QString CategoryTree::AllText = QStringLiteral("全部类别");

CategoryTree::CategoryTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("TreeView1"));
    setHeaderHidden(true);
    setColumnCount(1);
    setMinimumWidth(140);
    setAccessibleName(AllText);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it, int) {
        if (it) emit categoryClicked(it->text(0), it == root_);
    });
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* it, int) {
        if (it) emit categoryClicked(it->text(0), it == root_);
    });
    build();
}

void CategoryTree::build() {
    // clear() deletes the old items, including the previous root, before a new root is made.
    clear();
    QStyle* st = style();
    root_ = new QTreeWidgetItem(this, {AllText});
    root_->setIcon(0, st->standardIcon(QStyle::SP_DirHomeIcon));
    // Children: a closed folder, an open one while selected.
    QIcon child;
    child.addPixmap(st->standardIcon(QStyle::SP_DirClosedIcon).pixmap(16), QIcon::Normal);
    child.addPixmap(st->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
    Dataset* ds = dm()->AQlb1;
    try {
        Dataset::ControlsOff off(ds);
        ds->open(Words::listQuery(QStringLiteral("lb")));
        for (int r = 0; r < ds->recordCount(); ++r) {
            auto* it = new QTreeWidgetItem(root_, {ds->textAt(r, QStringLiteral("lb"))});
            it->setIcon(0, child);
        }
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
    expandAll();
}

QTreeWidgetItem* CategoryTree::node(const QString& text) const {
    if (!root_) return nullptr;
    // The root's text is checked first, so a category carrying the same text as the root is never
    // returned.
    if (text == AllText) return root_;
    for (int i = 0; i < root_->childCount(); ++i)
        if (root_->child(i)->text(0) == text) return root_->child(i);
    return nullptr;
}

void CategoryTree::click(QTreeWidgetItem* item) {
    if (!item) return;
    setCurrentItem(item);
    emit categoryClicked(item->text(0), item == root_);
}
