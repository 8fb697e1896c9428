#pragma once
// Promotions: the list TFcxgl1 "促销管理" with its editor TFtjcx1, and the report of the sales
// each promotion priced, TFcxtj1 "促销销售表". The rules are in domain/members/promotions.h.
#include "domain/members/promotions.h"
#include "ui/recordlist.h"
#include "ui/reportwindow.h"

#include <QDialog>
#include <QHash>

class Dataset;
class NumberEdit;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class TFtjcx1 : public QDialog {
    Q_OBJECT
public:
    enum Mode { Add, Modify };
    // Works on the list's rows `ds`; Modify edits its current row.
    TFtjcx1(Mode mode, Dataset* ds, QWidget* parent = nullptr);
    Mode mode() const { return mode_; }
    QLineEdit* nameBox() const { return name_; }
    QComboBox* kindBox() const { return kind_; }
    QLineEdit* codeBox() const { return code_; }      // the goods' code: Enter finds them
    QLabel* goodsLabel() const { return goodsName_; }
    QComboBox* categoryBox() const { return category_; }
    NumberEdit* priceBox() const { return price_; }
    NumberEdit* rateBox() const { return rate_; }
    NumberEdit* nthBox() const { return nth_; }
    QDateEdit* fromBox() const { return from_; }
    QDateEdit* toBox() const { return to_; }
    QLineEdit* startBox() const { return start_; }
    QLineEdit* endBox() const { return end_; }
    QCheckBox* weekdayBox(int day) const { return days_.value(day); }   // 1 Monday … 7 Sunday
    QCheckBox* membersOnlyBox() const { return members_; }
    QCheckBox* stoppedBox() const { return stopped_; }
    QPushButton* saveButton() const { return save_; }
    // Looks the typed code up: the goods' name shows, or "商品不存在" with none chosen.
    void findGoods();
    bool save();   // "保存"

private:
    void kindChanged();
    QWidget* boxOf(const QString& field) const;
    Promotions::Entry entry() const;
    Mode mode_;
    Dataset* ds_;
    qint64 rowId_ = 0;
    qint64 goods_ = 0;
    QLineEdit* name_;
    QComboBox* kind_;
    QLineEdit* code_;
    QLabel* goodsName_;
    QComboBox* category_;
    NumberEdit* price_;
    NumberEdit* rate_;
    NumberEdit* nth_;
    QDateEdit* from_;
    QDateEdit* to_;
    QLineEdit* start_;
    QLineEdit* end_;
    QHash<int, QCheckBox*> days_;
    QCheckBox* members_;
    QCheckBox* stopped_;
    QLineEdit* remark_;
    QPushButton* save_;
};

class TFcxgl1 : public RecordList {
    Q_OBJECT
public:
    explicit TFcxgl1(QWidget* parent = nullptr);
    void toggleStop();   // "停用/启用"

protected:
    Sql::Select firstRows() const override;
    std::unique_ptr<QDialog> editor(Edit edit) override;
    std::optional<QString> removeRow(qint64 id) override;

private:
    Dataset* ds_;
};

class TFcxtj1 : public ReportWindow {
    Q_OBJECT
public:
    explicit TFcxtj1(QWidget* parent = nullptr);
    QDateEdit* fromDate() const { return from_; }
    QDateEdit* toDate() const { return to_; }
    const QList<Promotions::Sales>& sales() const { return sales_; }

protected:
    bool run() override;
    void printReport() override;

private:
    QDateEdit* from_;
    QDateEdit* to_;
    QList<Promotions::Sales> sales_;
    QList<std::pair<QString, QString>> totals_;
};
