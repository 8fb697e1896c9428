#pragma once
// "条码秤设置": the barcode formats of the shop's label scales (several at once), a box that
// reads a label as the till would, and the PLU file for the scale's own software.
#include "domain/master/scale.h"

#include <QDialog>

class DataGrid;
class Dataset;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TFtmcsz1 : public QDialog {
    Q_OBJECT
public:
    explicit TFtmcsz1(QWidget* parent = nullptr);

    Dataset* dataset() const { return ds_; }
    DataGrid* grid() const { return grid_; }
    QLineEdit* nameBox() const { return name_; }
    QComboBox* lengthBox() const { return length_; }
    QLineEdit* flagBox() const { return flag_; }
    QSpinBox* pluBox() const { return plu_; }
    QComboBox* whatBox(int part) const { return what_[part]; }
    QSpinBox* digitsBox(int part) const { return digits_[part]; }
    QSpinBox* decimalsBox(int part) const { return decimals_[part]; }
    QCheckBox* checkDigitBox() const { return check_; }
    QLineEdit* trialBox() const { return trial_; }
    QLabel* trialResult() const { return result_; }

    Scale::Format format() const;       // as the boxes hold it
    void showFormat(const Scale::Format& f);
    void startNew();     // "新增": empty boxes, saved as a new format
    void save();         // "保存"
    void remove();       // "删除"
    void exportPlu();    // "导出PLU"
    void tryLabel();     // the trial box: what the till would make of it

private:
    void showCurrent();
    QWidget* boxOf(const QString& field) const;
    Dataset* ds_;
    DataGrid* grid_;
    QLineEdit* name_;
    QComboBox* length_;
    QLineEdit* flag_;
    QSpinBox* plu_;
    QComboBox* what_[2];
    QSpinBox* digits_[2];
    QSpinBox* decimals_[2];
    QCheckBox* check_;
    QLineEdit* trial_;
    QLabel* result_;
    std::optional<qint64> editing_;   // the row the boxes show; nullopt for a new format
};
