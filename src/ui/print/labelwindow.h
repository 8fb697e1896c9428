#pragma once
// The label dialog TFbqdy1 "打印条码标签": the goods to label with a count each, the label size
// and the printer, then the preview of the labels.
#include "print/labels.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QRadioButton;
class QTableWidget;

class TFbqdy1 : public QDialog {
    Q_OBJECT
public:
    // `current`: the goods on the current row; `all`: every goods the caller lists (the goods
    // list's query). With only one of them, no choice is offered.
    TFbqdy1(const QList<Print::LabelGoods>& current, const QList<Print::LabelGoods>& all, QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    QComboBox* sizeBox() const { return size_; }
    QRadioButton* currentChoice() const { return current_; }
    QRadioButton* allChoice() const { return all_; }
    QPushButton* previewButton() const { return preview_; }

    // The goods and counts as the table holds them.
    QList<Print::LabelGoods> goods() const;
    void preview();   // "预览"

private:
    void fill(const QList<Print::LabelGoods>& goods);
    QList<Print::LabelGoods> currentGoods_, allGoods_, shown_;
    QTableWidget* table_;
    QComboBox* size_;
    QComboBox* printer_;
    QRadioButton* current_ = nullptr;
    QRadioButton* all_ = nullptr;
    QPushButton* preview_;
    QPushButton* close_;
};
