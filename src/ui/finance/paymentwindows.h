#pragma once
// The windows of payments and receipts, written once over PaymentScreen: the money list
// (TFfkfx1, TFskfx1) with its entry dialog (TFtjfkfx1, TFtjskfx1), debt slip chooser
// (TFxzyf1, TFxzys1) and query (TFcxfkfx1, TFcxskfx1); the debts list (TFyffx1, TFysfx1)
// with its query (TFcxyffx1, TFcxysfx1). They read boxes, call the rules of payments.h and
// show what comes back.
#include "ui/finance/paymentscreens.h"
#include "ui/master/pickercaller.h"
#include "ui/listwindow.h"
#include "ui/querydialog.h"
#include "ui/recordlist.h"

#include <QDialog>
#include <QPointer>

class MethodBox;
class NumberEdit;
class PanelBar;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// "采购付款明细表" / "销售收款明细表": the payments of today when it opens, or what a query
// selected. The total under the amount column follows the rows shown.
class MoneyList : public RecordList {
    Q_OBJECT
public:
    MoneyList(const PaymentScreen& side, QWidget* parent = nullptr);
    const PaymentScreen& side() const { return side_; }
    PanelBar* panels() const { return panels_; }
    QString totalText() const;

    void browse();        // double-click
    void unaudit();       // "反审"
    void printList();     // "打印"

protected:
    Sql::Select firstRows() const override;
    std::unique_ptr<QDialog> editor(Edit edit) override;
    std::unique_ptr<QDialog> queryDialog() override;
    std::optional<QString> removeRow(qint64 id) override;
    bool mayModify() override;
    bool mayDelete() override;
    void rowsChanged() override;

private:
    const PaymentScreen& side_;
    PanelBar* panels_ = nullptr;
};

class TFfkfx1 : public MoneyList {
    Q_OBJECT
public:
    explicit TFfkfx1(QWidget* parent = nullptr) : MoneyList(paymentScreen(), parent) {}
};
class TFskfx1 : public MoneyList {
    Q_OBJECT
public:
    explicit TFskfx1(QWidget* parent = nullptr) : MoneyList(receiptScreen(), parent) {}
};

// The entry dialog. Add mode appends a payment and stays open for the next one; modify mode
// rewrites the list's current (un-audited) row and closes; browse mode only shows and prints.
class MoneyEntry : public QDialog, public PickerCaller {
    Q_OBJECT
public:
    enum Mode { Add, Modify, Browse };
    MoneyEntry(const PaymentScreen& side, Mode mode, QWidget* parent = nullptr);

    const PaymentScreen& side() const { return side_; }
    Mode mode() const { return mode_; }
    QString modeWord() const;   // "新增" / "修改" / "浏览"

    QDateEdit* dateBox() const { return rq_; }
    QLineEdit* numberBox() const { return dh_; }
    QLineEdit* partyBox() const { return party_; }
    QLineEdit* debtBox() const { return qk_; }
    NumberEdit* amountBox() const { return amount_; }
    MethodBox* methodBox() const { return fs_; }
    QLineEdit* referenceBox() const { return ckh_; }
    QLineEdit* handlerBox() const { return jsr_; }
    QLineEdit* remarkBox() const { return bz_; }
    QPushButton* chooseSlipButton() const { return chooseSlip_; }
    QPushButton* chooseHandlerButton() const { return chooseHandler_; }
    QPushButton* printButton() const { return print_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* closeButton() const { return close_; }

    Payments::Payment payment() const;   // what the boxes hold
    bool save();                          // "保存"; true when a payment was written
    void chooseSlip();                    // the debt slip chooser
    void chooseHandler();                 // the employee picker
    void print();                         // "打印": the voucher of what the boxes hold
    // Puts a chosen slip into the boxes (the chooser's "选择").
    void takeSlip(const QString& number, const QString& party, Decimal debt);

    // PickerCaller
    QWidget* callerWindow() const override { return const_cast<MoneyEntry*>(this); }
    QString pickerMode() const override { return side_.pickerMode; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    void lookUp();
    void fillFromRow();
    void focusField(Payments::Field f);
    void showSaved(qint64 id);

    const PaymentScreen& side_;
    Mode mode_;
    QDateEdit* rq_;
    QLineEdit* dh_;
    QLineEdit* party_;
    QLineEdit* qk_;
    NumberEdit* amount_;
    MethodBox* fs_;
    QLineEdit* ckh_;
    QLineEdit* jsr_;
    QLineEdit* bz_;
    QPushButton* chooseSlip_;
    QPushButton* chooseHandler_;
    QPushButton* print_;
    QPushButton* save_;
    QPushButton* close_;
    qint64 rowId_ = -1;   // the row being modified or browsed
};

class TFtjfkfx1 : public MoneyEntry {
    Q_OBJECT
public:
    explicit TFtjfkfx1(Mode mode, QWidget* parent = nullptr) : MoneyEntry(paymentScreen(), mode, parent) {}
};
class TFtjskfx1 : public MoneyEntry {
    Q_OBJECT
public:
    explicit TFtjskfx1(Mode mode, QWidget* parent = nullptr) : MoneyEntry(receiptScreen(), mode, parent) {}
};

// "选择应付帐单（采购欠款单）" / "选择应收帐单（销售欠款单）": audited slips with a debt.
// It keeps its own result set, so an open debts list is not disturbed.
class DebtChooser : public QDialog {
    Q_OBJECT
public:
    DebtChooser(const PaymentScreen& side, MoneyEntry* entry);

    Dataset* dataset() const { return ds_; }
    DataGrid* grid() const { return grid_; }
    QLineEdit* partyBox() const { return party_; }
    QCheckBox* dateCheck() const { return dated_; }
    QDateEdit* fromBox() const { return from_; }
    QDateEdit* toBox() const { return to_; }
    QPushButton* queryButton() const { return query_; }
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* closeButton() const { return close_; }

    void run();      // "查询"
    void choose();   // "选择"

protected:
    void showEvent(QShowEvent* e) override;

private:
    const PaymentScreen& side_;
    QPointer<MoneyEntry> entry_;
    Dataset* ds_;
    DataGrid* grid_;
    QLineEdit* party_;
    QCheckBox* dated_;
    QDateEdit* from_;
    QDateEdit* to_;
    QPushButton* query_;
    QPushButton* choose_;
    QPushButton* close_;
};

class TFxzyf1 : public DebtChooser {
    Q_OBJECT
public:
    explicit TFxzyf1(MoneyEntry* entry) : DebtChooser(paymentScreen(), entry) {}
};
class TFxzys1 : public DebtChooser {
    Q_OBJECT
public:
    explicit TFxzys1(MoneyEntry* entry) : DebtChooser(receiptScreen(), entry) {}
};

// The common part of the two query dialogs: three text boxes and a date range.
class QueryBase : public QueryDialog {
    Q_OBJECT
public:
    QLineEdit* partyBox() const { return party_; }
    QLineEdit* handlerBox() const { return handler_; }
    QLineEdit* numberBox() const { return number_; }
    QComboBox* typeBox() const { return type_; }
    QPushButton* queryButton() const { return runButton(); }

protected:
    QueryBase(const QString& className, const QString& partyLabel, QWidget* parent);
    void finish();   // after the lists: the dates and the buttons

    QLineEdit* party_;
    QLineEdit* handler_;
    QLineEdit* number_;
    QComboBox* type_ = nullptr;
};

class MoneyQuery : public QueryBase {
    Q_OBJECT
public:
    explicit MoneyQuery(MoneyList* list);
    QComboBox* auditBox() const { return audit_; }
    Payments::PaymentFilter filter() const;
    bool run() override;

private:
    QPointer<MoneyList> list_;
    QComboBox* audit_;
};

class TFcxfkfx1 : public MoneyQuery {
    Q_OBJECT
public:
    using MoneyQuery::MoneyQuery;
};
class TFcxskfx1 : public MoneyQuery {
    Q_OBJECT
public:
    using MoneyQuery::MoneyQuery;
};

// "采购应付明细表" / "销售应收明细表": audited slips with a debt; the slip browse window reads
// and moves its current row.
class DebtList : public ListWindow {
    Q_OBJECT
public:
    DebtList(const PaymentScreen& side, QWidget* parent = nullptr);
    const PaymentScreen& side() const { return side_; }
    Dataset* dataset() const;
    PanelBar* panels() const { return panels_; }
    QString totalText() const;

    void load();        // on show: every audited slip with a debt
    void view();        // "查单"
    void query();       // "查询"
    void printList();   // "打印"
    QString exportList();

protected:
    void firstShown() override;
    Dataset* closedWithWindow() const override;
    void rowsChanged() override { updateTotal(); }

private:
    void updateTotal();
    const PaymentScreen& side_;
    Dataset* ds_;
    PanelBar* panels_;
};

class TFyffx1 : public DebtList {
    Q_OBJECT
public:
    explicit TFyffx1(QWidget* parent = nullptr) : DebtList(paymentScreen(), parent) {}
};
class TFysfx1 : public DebtList {
    Q_OBJECT
public:
    explicit TFysfx1(QWidget* parent = nullptr) : DebtList(receiptScreen(), parent) {}
};

class DebtQuery : public QueryBase {
    Q_OBJECT
public:
    explicit DebtQuery(DebtList* list);
    Payments::DebtFilter filter() const;
    bool run() override;

private:
    QPointer<DebtList> list_;
};

class TFcxyffx1 : public DebtQuery {
    Q_OBJECT
public:
    using DebtQuery::DebtQuery;
};
class TFcxysfx1 : public DebtQuery {
    Q_OBJECT
public:
    using DebtQuery::DebtQuery;
};
