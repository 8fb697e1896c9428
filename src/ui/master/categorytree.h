#pragma once
// The category tree at the left of the goods windows: the root "全部类别" and one child
// per row of table lb, built when the window is created and again when the categories change.
#include <QTreeWidget>

class CategoryTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit CategoryTree(QWidget* parent = nullptr);
    static const QString AllText;   // "全部类别"
    // Rebuilds the nodes from table lb, in the order of the table; the node selected stays
    // selected while it is there.
    void build();
    QTreeWidgetItem* root() const { return root_; }
    // The child with this text; nullptr for none.
    QTreeWidgetItem* node(const QString& text) const;
    // Selects the node and reports it as clicked (keyboard users and tests).
    void click(QTreeWidgetItem* item);

signals:
    // A node was clicked: `all` for the root, else the category word.
    void categoryClicked(const QString& category, bool all);

private:
    QTreeWidgetItem* root_ = nullptr;
};
