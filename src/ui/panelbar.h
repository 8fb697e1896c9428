#pragma once
// A status bar of panels under a list grid, so that totals stand under their columns.
#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QTableView;

class PanelBar : public QWidget {
    Q_OBJECT
public:
    // One panel per width; the last one stretches. Panels are named "panel0", "panel1", ….
    explicit PanelBar(const QList<int>& widths, QWidget* parent = nullptr);
    void setText(int panel, const QString& text);
    QString text(int panel) const;
    QLabel* panel(int index) const { return panels_.value(index); }
    int count() const { return int(panels_.size()); }
    // A widget after the panels (a legend).
    void addTrailing(QWidget* w);
    // The panels stand under the grid's columns, whatever the font or a dragged column: panel
    // i is as wide as the next spans[i] columns (the first also the row header), the last
    // panel takes the rest.
    void followColumns(QTableView* grid, const QList<int>& spans);

private:
    QHBoxLayout* row_;
    QList<QLabel*> panels_;
};
