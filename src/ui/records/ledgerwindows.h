#pragma once
// The windows over the ledgers: the detail tables (TFcgfx1, TFxsfx1, TFrkfx1) with their
// query dialogs, the summary tables (TFcghz1, TFxshz1, TFrkhz1) with their statistics
// dialogs and drill-down, and the employee commission table TFxstj3. Each family is one
// class over LedgerScreen; the rules live in ledgers.h.
#include "domain/chain/books.h"
#include "domain/records/ledgers.h"
#include "ui/booksbox.h"
#include "domain/slips/slipkinds.h"
#include "ui/listwindow.h"
#include "ui/querydialog.h"

#include <QDialog>
#include <functional>

class PanelBar;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The shared datasets a ledger's windows show (AQcgfx1, AQcghz1, …).
// What the windows show of a ledger: captions, classes, the lists' words and datasets.
struct LedgerScreen : Ledgers::LedgerDesc {
    QString detailDataset;    // "AQcgfx1"
    QString summaryDataset;   // "AQcghz1"
    QString partyTitle;       // "厂商": grid title and group title
    QString partyLabel;       // "厂　商": the query dialogs' label
    QStringList typeItems;    // "全部", "采购入库", "采购退货"
    QStringList groupings;    // "不分组统计", "厂商分组统计", "员工分组统计"
    QString legend;           // "数量＜0：采购退货"
    QString detailClass;      // "TFcgfx1"
    QString detailCaption;
    QString detailQueryClass;
    QString summaryClass;     // "TFcghz1"
    QString summaryCaption;
    QString summaryQueryClass;
    int reportVariant;        // of the shared detail and summary reports
};
const LedgerScreen& ledgerScreen(Ledgers::Ledger ledger);

Dataset* detailDataset(const LedgerScreen& d);
Dataset* summaryDataset(const LedgerScreen& d);
// The totals of the rows a summary or commission dataset holds. Throw DecimalOverflow.
Ledgers::Totals summaryTotals(const Dataset& ds);
Ledgers::CommissionTotals commissionTotals(const Dataset& ds);

// ---------------------------------------------------------------- detail

class DetailWindow : public ListWindow {
    Q_OBJECT
public:
    explicit DetailWindow(const LedgerScreen& d, QWidget* parent = nullptr);
    const LedgerScreen& desc() const { return d_; }
    Dataset* dataset() const { return detailDataset(d_); }
    PanelBar* panels() const { return panels_; }

    void load();                                        // today's rows
    // Totals into the panels, then the rows, for the lines given (query, drill-down), read
    // from `books` (head office: the chain's, a shop's or its own).
    void showRows(const QList<Ledgers::Line>& lines, const Chain::Books& books = Chain::defaultBooks());
    void query();        // "查询"
    void printList();    // "打印"
    void exportList();   // "导出"

protected:
    void firstShown() override;
    Dataset* closedWithWindow() const override;

private:
    bool guardOpen();
    void applyCostRule();
    // The rows and totals of the lines shown, read again after an audit, un-audit or delete
    // of a slip of its ledger.
    void followSlip(Slips::Kind kind);
    const LedgerScreen& d_;
    PanelBar* panels_;
    QList<Ledgers::Line> shown_;
    Chain::Books books_;
};

class TFcgfx1 : public DetailWindow {
    Q_OBJECT
public:
    explicit TFcgfx1(QWidget* parent = nullptr) : DetailWindow(ledgerScreen(Ledgers::Ledger::Purchase), parent) {}
};
class TFxsfx1 : public DetailWindow {
    Q_OBJECT
public:
    explicit TFxsfx1(QWidget* parent = nullptr) : DetailWindow(ledgerScreen(Ledgers::Ledger::Sales), parent) {}
};
class TFrkfx1 : public DetailWindow {
    Q_OBJECT
public:
    explicit TFrkfx1(QWidget* parent = nullptr) : DetailWindow(ledgerScreen(Ledgers::Ledger::Movement), parent) {}
};

// The boxes the detail query and the statistics dialog share.
class LedgerFilterDialog : public QueryDialog {
    Q_OBJECT
public:
    LedgerFilterDialog(const LedgerScreen& d, const QString& className, const QString& caption,
                       const QString& action, QWidget* parent);
    QCheckBox* dateBox() const { return dateCheck(); }
    QComboBox* typeBox() const { return type_; }
    QLineEdit* partyBox() const { return party_; }
    QLineEdit* handlerBox() const { return handler_; }
    QLineEdit* codeBox() const { return code_; }
    QLineEdit* nameBox() const { return name_; }
    QLineEdit* numberBox() const { return number_; }
    Ledgers::Filter filter() const;
    Chain::Books books() const { return booksOf(books_); }

protected:
    const LedgerScreen& d_;

private:
    QComboBox* type_;
    QLineEdit* party_;
    QLineEdit* handler_;
    QLineEdit* code_;
    QLineEdit* name_;
    QLineEdit* number_;
    BooksBox* books_;
};

// "按条件查询" of a detail window.
class DetailQuery : public LedgerFilterDialog {
    Q_OBJECT
public:
    DetailQuery(DetailWindow* window, QWidget* parent = nullptr);
    bool run() override;

private:
    DetailWindow* window_;
};

class TFcxcgfx1 : public DetailQuery {
    Q_OBJECT
public:
    using DetailQuery::DetailQuery;
};
class TFcxxsfx1 : public DetailQuery {
    Q_OBJECT
public:
    using DetailQuery::DetailQuery;
};
class TFcxrkfx1 : public DetailQuery {
    Q_OBJECT
public:
    using DetailQuery::DetailQuery;
};

// ---------------------------------------------------------------- summary

class SummaryWindow : public ListWindow {
    Q_OBJECT
public:
    explicit SummaryWindow(const LedgerScreen& d, QWidget* parent = nullptr);
    const LedgerScreen& desc() const { return d_; }
    Dataset* dataset() const { return summaryDataset(d_); }
    PanelBar* panels() const { return panels_; }
    Ledgers::Grouping grouping() const { return grouping_; }   // of the result shown

    // Closes the result and prepares the grid for a grouping (the dialog's radio buttons).
    void prepare(Ledgers::Grouping g, bool zeroTotals);
    // Computes and shows a summary of `books`; false when it failed or was stopped.
    bool summarize(Ledgers::Grouping g, const Ledgers::Filter& f, const Chain::Books& books = Chain::defaultBooks());
    void drillDown();    // "明细", double-click
    void statistics();   // "统计"
    void printList();    // "打印"
    void exportList();   // "导出"

protected:
    Dataset* closedWithWindow() const override;

private:
    bool guardOpen();
    void showGroupColumn(Ledgers::Grouping g);
    const LedgerScreen& d_;
    PanelBar* panels_;
    // The grouping and conditions of the result shown: the drill-down repeats them.
    Ledgers::Grouping grouping_ = Ledgers::Grouping::None;
    Ledgers::Filter filter_;
    Chain::Books books_;
};

class TFcghz1 : public SummaryWindow {
    Q_OBJECT
public:
    explicit TFcghz1(QWidget* parent = nullptr) : SummaryWindow(ledgerScreen(Ledgers::Ledger::Purchase), parent) {}
};
class TFxshz1 : public SummaryWindow {
    Q_OBJECT
public:
    explicit TFxshz1(QWidget* parent = nullptr) : SummaryWindow(ledgerScreen(Ledgers::Ledger::Sales), parent) {}
};
class TFrkhz1 : public SummaryWindow {
    Q_OBJECT
public:
    explicit TFrkhz1(QWidget* parent = nullptr) : SummaryWindow(ledgerScreen(Ledgers::Ledger::Movement), parent) {}
};

// "按条件统计" of a summary window.
class SummaryQuery : public LedgerFilterDialog {
    Q_OBJECT
public:
    SummaryQuery(SummaryWindow* window, QWidget* parent = nullptr);
    QRadioButton* groupButton(int i) const;   // 0 none, 1 party, 2 handler
    Ledgers::Grouping grouping() const;
    bool run() override;

private:
    SummaryWindow* window_;
    QButtonGroup* groups_;
};

class TFcxcghz1 : public SummaryQuery {
    Q_OBJECT
public:
    using SummaryQuery::SummaryQuery;
};
class TFcxxshz1 : public SummaryQuery {
    Q_OBJECT
public:
    using SummaryQuery::SummaryQuery;
};
class TFcxrkhz1 : public SummaryQuery {
    Q_OBJECT
public:
    using SummaryQuery::SummaryQuery;
};

// ---------------------------------------------------------------- commission

class TFxstj3 : public ListWindow {
    Q_OBJECT
public:
    explicit TFxstj3(QWidget* parent = nullptr);
    Dataset* dataset() const;
    PanelBar* panels() const { return panels_; }
    QLineEdit* employeeBox() const { return employee_; }
    QCheckBox* dateBox() const { return byDate_; }
    QDateEdit* fromBox() const { return from_; }
    QDateEdit* toBox() const { return to_; }

    void compute();      // "统计"
    void printList();    // "打印"
    void exportList();   // "导出"

protected:
    void showEvent(QShowEvent* e) override;
    Dataset* closedWithWindow() const override;

private:
    bool guardOpen();
    PanelBar* panels_;
    QLineEdit* employee_;
    QCheckBox* byDate_;
    QDateEdit* from_;
    QDateEdit* to_;
    BooksBox* books_ = nullptr;
};
