/*
 * Shows a single root node and one child per category word from table lb, rebuilt from scratch
 * whenever a change notice names lb. Mouse clicks, item activation and click() all emit
 * categoryClicked with the node's text and whether it is the root. build() carries the selection
 * across a rebuild by matching the child's text.
 */
#include "ui/master/categorytree.h"
#include "domain/admin/changes.h"
#include "data/db.h"
#include "domain/master/words.h"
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
    // Only the table name is looked at; which rows changed does not matter because the whole tree
    // is rebuilt.
    connect(Changes::hub(), &Changes::wordsChanged, this, [this](const QString& table) {
        if (table == QLatin1String("lb")) build();
    });
    connect(Changes::hub(), &Changes::tablesReplaced, this, [this](const QStringList& tables) {
        if (tables.contains(QStringLiteral("lb"))) build();
    });
}

void CategoryTree::build() {
    // The selected text is saved before clear() deletes the items. A selected root is not
    // remembered, so after the rebuild no node is current.
    const QString selected = currentItem() && currentItem() != root_ ? currentItem()->text(0) : QString();
    clear();
    QStyle* st = style();
    // A fresh root is made each time, because clear() deleted the previous one.
    root_ = new QTreeWidgetItem(this, {AllText});
    root_->setIcon(0, st->standardIcon(QStyle::SP_DirHomeIcon));
    // Children: a closed folder, an open one while selected.
    QIcon child;
    child.addPixmap(st->standardIcon(QStyle::SP_DirClosedIcon).pixmap(16), QIcon::Normal);
    child.addPixmap(st->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
    Msg::attempt(this, [&] {
        for (const QString& word : Words::all(QStringLiteral("lb"), QStringLiteral("lb"))) {
            auto* it = new QTreeWidgetItem(root_, {word});
            it->setIcon(0, child);
            // If the remembered word is gone, nothing is selected. If a word appears twice, the
            // last matching child ends up current.
            if (!selected.isEmpty() && word == selected) setCurrentItem(it);
        }
    });
    expandAll();
}

QTreeWidgetItem* CategoryTree::node(const QString& text) const {
    if (!root_) return nullptr;
    // The root's own text returns the root itself. Otherwise this is a linear search over the
    // children, returning the first match.
    if (text == AllText) return root_;
    for (int i = 0; i < root_->childCount(); ++i)
        if (root_->child(i)->text(0) == text) return root_->child(i);
    return nullptr;
}

void CategoryTree::click(QTreeWidgetItem* item) {
    // A null item is ignored: nothing is selected and no signal is emitted.
    if (!item) return;
    setCurrentItem(item);
    emit categoryClicked(item->text(0), item == root_);
}
