#pragma once
// The member windows under "基本资料": the member list TFhy1 "会员资料" with its editor TFtjhy1
// and query TFcxhy1 (the address books' pattern), the levels and points rule TFhydj1 "会员等级",
// the top-up TFhycz1 "会员充值" and its voucher, the administrator's adjustment TFhytz1, and a
// member's statement TFhydz1 "会员对账单". The rules are in domain/members/members.h and loyalty.h.
#include "domain/members/loyalty.h"
#include "domain/members/members.h"
#include "ui/recordlist.h"
#include "ui/querydialog.h"
#include "ui/reportwindow.h"

#include <QDialog>
#include <QHash>
#include <functional>

class DataGrid;
class Dataset;
class NumberEdit;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// ------------------------------------------------------------------ editor

class TFtjhy1 : public QDialog {
    Q_OBJECT
public:
    enum Mode { Add, Modify };
    // Works on the list's rows `ds`: a member added joins them, one modified (the current row) is read again.
    TFtjhy1(Mode mode, Dataset* ds, QWidget* parent = nullptr);
    Mode mode() const { return mode_; }
    QLineEdit* box(const QString& field) const { return boxes_.value(field); }
    QComboBox* levelBox() const { return level_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* closeButton() const { return close_; }
    // "保存"; true when a row was written.
    bool save();

protected:
    void showEvent(QShowEvent* e) override;

private:
    Members::Entry entry() const;
    QWidget* boxOf(const QString& field) const;
    Mode mode_;
    Dataset* ds_;
    qint64 rowId_ = 0;
    QHash<QString, QLineEdit*> boxes_;
    QComboBox* level_;
    QPushButton* save_;
    QPushButton* close_;
};

// ------------------------------------------------------------------ query

class TFcxhy1 : public QueryDialog {
    Q_OBJECT
public:
    TFcxhy1(Dataset* ds, QWidget* parent = nullptr);
    QLineEdit* box(const QString& field) const { return boxes_.value(field); }
    QComboBox* levelBox() const { return level_; }
    bool run() override;

private:
    Dataset* ds_;
    QHash<QString, QLineEdit*> boxes_;
    QComboBox* level_;
};

// ------------------------------------------------------------------ list

class TFhy1 : public RecordList {
    Q_OBJECT
public:
    explicit TFhy1(QWidget* parent = nullptr);

    void importRows();      // "导入"
    void topUp();           // "充值"
    void statement();       // "对账单"
    void adjust(Loyalty::Ledger ledger);   // "调整": 积分调整, 储值调整
    void printRows();       // "打印"

protected:
    Sql::Select firstRows() const override;
    std::unique_ptr<QDialog> editor(Edit edit) override;
    std::unique_ptr<QDialog> queryDialog() override;
    std::optional<QString> removeRow(qint64 id) override;

private:
    // The current member's id; 0 after the refusal `none` was shown.
    qint64 current(const QString& none);
    // Opens what `open` shows for the current member as stored now; one deleted meanwhile is
    // named and leaves the list.
    void withCurrentMember(const QString& none, const std::function<void(const Members::Member&)>& open);
    Dataset* ds_;
};

// ------------------------------------------------------------------ levels and the points rule

class TFhydj1 : public QDialog {
    Q_OBJECT
public:
    explicit TFhydj1(QWidget* parent = nullptr);
    Dataset* dataset() const { return ds_; }
    DataGrid* grid() const { return grid_; }
    QLineEdit* box(const QString& field) const { return boxes_.value(field); }
    QCheckBox* memberPriceBox() const { return memberPrice_; }
    void startNew();        // "新增": empty boxes, saved as a new level
    void save();            // "保存"
    void remove();          // "删除"
    void saveRule();        // "保存积分规则"

private:
    void showCurrent();
    QWidget* boxOf(const QString& field) const;
    Dataset* ds_;
    DataGrid* grid_;
    QHash<QString, QLineEdit*> boxes_;
    QCheckBox* memberPrice_;
    std::optional<qint64> editing_;
};

// ------------------------------------------------------------------ top-up

class TFhycz1 : public QDialog {
    Q_OBJECT
public:
    TFhycz1(const Members::Member& member, QWidget* parent = nullptr);
    NumberEdit* amountBox() const { return amount_; }
    NumberEdit* bonusBox() const { return bonus_; }
    QComboBox* methodBox() const { return method_; }
    QLineEdit* remarkBox() const { return remark_; }
    QPushButton* topUpButton() const { return ok_; }
    // The voucher of the top-up made, once made.
    const std::optional<Loyalty::Voucher>& voucher() const { return voucher_; }
    // "充值": the top-up, then its voucher through the preview; true when it was made.
    bool topUp();

private:
    Members::Member member_;
    NumberEdit* amount_;
    NumberEdit* bonus_;
    QComboBox* method_;
    QLineEdit* remark_;
    QPushButton* ok_;
    std::optional<Loyalty::Voucher> voucher_;
};

// ------------------------------------------------------------------ adjustment

class TFhytz1 : public QDialog {
    Q_OBJECT
public:
    TFhytz1(Loyalty::Ledger ledger, const Members::Member& member, QWidget* parent = nullptr);
    NumberEdit* changeBox() const { return change_; }
    QLineEdit* reasonBox() const { return reason_; }
    QLabel* resultLabel() const { return result_; }
    QPushButton* saveButton() const { return ok_; }
    bool save();   // "保存"

private:
    void showResult();
    Loyalty::Ledger ledger_;
    Members::Member member_;
    Decimal balance_;
    NumberEdit* change_;
    QLineEdit* reason_;
    QLabel* result_;
    QPushButton* ok_;
};

// ------------------------------------------------------------------ statement

class TFhydz1 : public ReportWindow {
    Q_OBJECT
public:
    explicit TFhydz1(QWidget* parent = nullptr);
    QLineEdit* memberBox() const { return member_; }
    QComboBox* ledgerBox() const { return ledger_; }
    QDateEdit* fromDate() const { return from_; }
    QDateEdit* toDate() const { return to_; }
    const Loyalty::Statement& shown() const { return statement_; }
    // Opens on a member (its card in the box) over all its days, computed.
    void showMember(const Members::Member& m);

protected:
    bool run() override;
    void printReport() override;

private:
    void ledgerChanged();
    QLineEdit* member_;
    QComboBox* ledger_;
    QDateEdit* from_;
    QDateEdit* to_;
    Loyalty::Statement statement_;
};
