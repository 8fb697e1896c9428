#pragma once
// A status bar of fixed-width panels under a list grid, so that totals stand under their columns.
#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;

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

private:
    QHBoxLayout* row_;
    QList<QLabel*> panels_;
};
