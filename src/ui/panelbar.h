#pragma once
// A status bar of fixed-width panels, so that totals stand under the grid's columns.
#include <QList>
#include <QWidget>

class QLabel;

class PanelBar : public QWidget {
    Q_OBJECT
public:
    explicit PanelBar(const QList<int>& widths, QWidget* parent = nullptr);
    void setText(int panel, const QString& text);
    QString text(int panel) const;
    int count() const { return int(panels_.size()); }

private:
    QList<QLabel*> panels_;
};
