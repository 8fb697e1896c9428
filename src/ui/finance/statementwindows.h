#pragma once
// The owner's finance windows under "财务管理": the statement of account with one supplier or
// customer (TFdzd1 "往来对账单"), the ageing of payables and receivables (TFzlfx1 "往来账龄分析表")
// and the daily closing per operator (TFrj1 "日结"). The rules are in domain/finance/statements.h and
// domain/finance/closing.h; these windows read their boxes, call them and show what they return.
#include "domain/finance/closing.h"
#include "domain/finance/statements.h"
#include "ui/reportwindow.h"

class BooksBox;
class QComboBox;
class QDateEdit;

class TFdzd1 : public ReportWindow {
    Q_OBJECT
public:
    explicit TFdzd1(QWidget* parent = nullptr);
    QComboBox* sideBox() const { return side_; }
    QComboBox* partyBox() const { return party_; }
    QDateEdit* fromDate() const { return from_; }
    QDateEdit* toDate() const { return to_; }
    const Statements::Statement& statement() const { return statement_; }

protected:
    bool run() override;
    void printReport() override;

private:
    const Payments::Side& side() const;
    void sideChanged();
    QComboBox* side_;
    QComboBox* party_;
    QDateEdit* from_;
    QDateEdit* to_;
    BooksBox* books_ = nullptr;   // head office: which shop's books
    Statements::Statement statement_;
};

class TFzlfx1 : public ReportWindow {
    Q_OBJECT
public:
    explicit TFzlfx1(QWidget* parent = nullptr);
    QComboBox* sideBox() const { return side_; }
    QDateEdit* dayBox() const { return day_; }
    const Statements::Ageing& ageing() const { return ageing_; }

protected:
    void firstShown() override { compute(); }
    bool run() override;
    void printReport() override;

private:
    const Payments::Side& side() const;
    QComboBox* side_;
    QDateEdit* day_;
    BooksBox* books_ = nullptr;   // head office: which shop's books
    Statements::Ageing ageing_;
};

class TFrj1 : public ReportWindow {
    Q_OBJECT
public:
    explicit TFrj1(QWidget* parent = nullptr);
    QDateEdit* dayBox() const { return day_; }
    QComboBox* operatorBox() const { return operator_; }
    const Closing::Day& closing() const { return closing_; }

protected:
    void firstShown() override { compute(); }
    bool run() override;
    // The closing prints as a voucher.
    void printReport() override;

private:
    QDateEdit* day_;
    QComboBox* operator_;
    Closing::Day closing_;
    BooksBox* books_ = nullptr;   // head office: which books
};
