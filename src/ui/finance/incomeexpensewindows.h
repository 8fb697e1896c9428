#pragma once
// The windows of other income and expense: the entries list TFszfx1, the entry dialog
// TFtjszfx1, the item list TFszxm1 with its add dialog TFtjszxm1, and the query TFcxszfx1.
// They read boxes, call the rules of incomeexpense.h and show what comes back.
#include "domain/finance/incomeexpense.h"
#include "ui/master/pickercaller.h"
#include "ui/querydialog.h"
#include "ui/recordlist.h"

#include <QDialog>
#include <QPointer>

class MethodBox;
class NumberEdit;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// "其他收支明细表": the entries of one day when it opens, or what a query selected.
class TFszfx1 : public RecordList {
    Q_OBJECT
public:
    explicit TFszfx1(QWidget* parent = nullptr);

    // The status panels: income total, expense total, balance.
    QLabel* incomePanel() const { return income_; }
    QLabel* expensePanel() const { return expense_; }
    QLabel* balancePanel() const { return balance_; }

    void printList();       // "打印"

protected:
    Sql::Select firstRows() const override;
    std::unique_ptr<QDialog> editor(Edit edit) override;
    std::unique_ptr<QDialog> queryDialog() override;
    std::optional<QString> removeRow(qint64 id) override;
    void rowsChanged() override;

private:
    QLabel* income_ = nullptr;
    QLabel* expense_ = nullptr;
    QLabel* balance_ = nullptr;
};

// The entry dialog. In add mode it appends to the entries dataset and stays open for the
// next entry; in modify mode it rewrites the dataset's current row and closes.
class TFtjszfx1 : public QDialog, public PickerCaller {
    Q_OBJECT
public:
    enum Mode { Add, Modify };
    explicit TFtjszfx1(Mode mode, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    QString modeWord() const;   // "新增" / "修改"

    QDateEdit* dateBox() const { return rq_; }
    QComboBox* kindBox() const { return lb_; }
    QLineEdit* itemBox() const { return xm_; }
    NumberEdit* amountBox() const { return je_; }
    MethodBox* methodBox() const { return fs_; }
    QLineEdit* referenceBox() const { return ckh_; }
    QLineEdit* handlerBox() const { return jsr_; }
    QLineEdit* remarkBox() const { return bz_; }
    QPushButton* itemButton() const { return chooseItem_; }
    QPushButton* handlerButton() const { return chooseHandler_; }
    QPushButton* printButton() const { return print_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* closeButton() const { return close_; }

    IncomeExpense::Entry entry() const;   // what the boxes hold
    bool save();                          // "保存"; true when a row was written
    void chooseItem();                    // the item list
    void chooseHandler();                 // the employee picker
    void print();                         // "打印": the voucher of what the boxes hold

    // PickerCaller
    QWidget* callerWindow() const override { return const_cast<TFtjszfx1*>(this); }
    QString pickerMode() const override { return QStringLiteral("tjszfx"); }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    void fillFromRow();
    void focusField(IncomeExpense::Field f);

    Mode mode_;
    QDateEdit* rq_;
    QComboBox* lb_;
    QLineEdit* xm_;
    NumberEdit* je_;
    MethodBox* fs_;
    QLineEdit* ckh_;
    QLineEdit* jsr_;
    QLineEdit* bz_;
    QPushButton* chooseItem_;
    QPushButton* chooseHandler_;
    QPushButton* print_;
    QPushButton* save_;
    QPushButton* close_;
    qint64 rowId_ = -1;   // the row being modified
};

// "收支项目设置": chooses an item for the entry dialog; items are added and deleted here.
class TFszxm1 : public ListWindow {
    Q_OBJECT
public:
    explicit TFszxm1(QWidget* parent = nullptr);

    Dataset* dataset() const { return ds_; }
    QString chosen() const { return chosen_; }   // the chosen item's name after "选择"

    void load();
    void choose();       // "选择", Enter, double-click
    void addItem();      // "新增"
    void deleteItem();   // "删除"

protected:
    void firstShown() override;
    void showEvent(QShowEvent* e) override;

private:
    QPointer<Dataset> ds_;
    QString chosen_;
};

// "新增收支项目": stays open after each item.
class TFtjszxm1 : public QDialog {
    Q_OBJECT
public:
    explicit TFtjszxm1(QWidget* parent = nullptr);

    QComboBox* kindBox() const { return lb_; }
    QLineEdit* nameBox() const { return xm_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* closeButton() const { return close_; }

    bool save();   // "保存"; true when an item was added

protected:
    void showEvent(QShowEvent* e) override;

private:
    QComboBox* lb_;
    QLineEdit* xm_;
    QPushButton* save_;
    QPushButton* close_;
};

// "按条件查询" of the entries list: opens the entries dataset on what matches and closes.
class TFcxszfx1 : public QueryDialog {
    Q_OBJECT
public:
    explicit TFcxszfx1(QWidget* parent = nullptr);

    QLineEdit* itemBox() const { return xm_; }
    QLineEdit* employeeBox() const { return jsr_; }
    QComboBox* kindBox() const { return lb_; }
    QPushButton* queryButton() const { return runButton(); }

    IncomeExpense::Filter filter() const;
    bool run() override;   // "查询"; true when the dataset was opened

private:
    QLineEdit* xm_;
    QLineEdit* jsr_;
    QComboBox* lb_;
};
