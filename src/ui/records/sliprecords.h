#pragma once
// The slip records: for purchase, sales (retail and wholesale together) and stock movement
// slips, a list with un-audit and delete, a window that browses one slip with its lines, and
// the query dialog. One family of windows over the table of differences below.
#include "domain/chain/books.h"
#include "data/sql.h"
#include "domain/slips/slipdomain.h"
#include "ui/slips/slipscreens.h"
#include "ui/listwindow.h"
#include "ui/querydialog.h"

#include <QDialog>
#include <QPointer>
#include <QVariantList>

class Dataset;

class BooksBox;
class DataGrid;
class PanelBar;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

struct SlipFamily {
    Slips::Kind kind;            // Purchase, Retail (all sales slips), Movement
    QString listClass;           // "TFcggl1"
    QString listCaption;         // "采购单据"
    QString browseClass;         // "TFllcgd1"
    QString browseCaption;       // "浏览采购入库单"
    QString browseLabel;         // "采购入库单"
    QString queryClass;          // "TFcxcg1"
    QString queryPartyLabel;     // "厂　　商"
    QList<ColumnSpec> columns;
    QString deleteTail;          // the last line of the delete question
    QString listReport;          // "TFdycggl1", "TFdyrkgl1"
    int listVariant = 0;         // its title suffix and headings
    const Slips::KindScreen& desc() const { return Slips::kindScreen(kind); }
    bool money() const { return desc().money(); }
    // The summed columns and the status panels they go into.
    QStringList totalFields() const;
    QList<int> totalPanels() const;
};

const SlipFamily& purchaseFamily();
const SlipFamily& salesFamily();
const SlipFamily& movementFamily();


class SlipList : public ListWindow {
    Q_OBJECT
public:
    explicit SlipList(const SlipFamily& family, QWidget* parent = nullptr);
    const SlipFamily& family() const { return family_; }
    Dataset* dataset() const;
    PanelBar* panels() const { return panels_; }

    void load();                                  // the hung slips, by number
    // Lists the slips the conditions select from `books`, in entry order, with their totals.
    void listWhere(const Sql::Where& conditions, const Chain::Books& books = Chain::defaultBooks());
    void unaudit();     // "反审"
    void view();        // "查单"
    void removeSlip();  // "删除"
    void query();       // "查询"
    void printList();   // "打印"

protected:
    void firstShown() override;
    Dataset* closedWithWindow() const override;

private:
    void showRecords(const Sql::Where& conditions, bool byNumber, const Chain::Books& books);
    void showTotals(const Sql::Where& conditions, const Chain::Books& books);
    // A slip of the current row that is not this database's own (head office showing a
    // shop's) is only looked at: warned and false.
    bool ownSlip();
    void sumShownRows();
    const SlipFamily& family_;
    PanelBar* panels_;
    bool acting_ = false;   // its own un-audit or delete: the list shows that itself
    int shopColumn_ = -1;   // head office: the 门店 column, shown for the whole chain's list
};

class TFcggl1 : public SlipList {
    Q_OBJECT
public:
    explicit TFcggl1(QWidget* parent = nullptr) : SlipList(purchaseFamily(), parent) {}
};
class TFxsgl1 : public SlipList {
    Q_OBJECT
public:
    explicit TFxsgl1(QWidget* parent = nullptr) : SlipList(salesFamily(), parent) {}
};
class TFrkgl1 : public SlipList {
    Q_OBJECT
public:
    explicit TFrkgl1(QWidget* parent = nullptr) : SlipList(movementFamily(), parent) {}
};

// One slip, read-only, over the current row of the list that opened it (the slip records or
// the debts list); its buttons move that list's current row.
class SlipBrowse : public QWidget {
    Q_OBJECT
public:
    explicit SlipBrowse(const SlipFamily& family, QWidget* parent = nullptr);
    // Opens (or brings forward) the family's browse window on the current row of `headers`.
    static SlipBrowse* open(const SlipFamily& family, Dataset* headers);

    const SlipFamily& family() const { return family_; }
    QLineEdit* box(const QString& name) const;
    QLabel* stateLabel() const { return state_; }
    PanelBar* panels() const { return panels_; }
    DataGrid* grid() const { return grid_; }
    QToolButton* button(const QString& name) const;   // "sd", "qd", "hd", "wd", "dy", "gb"

    void fill();              // header fields and lines from the current header row
    void move(int how);       // 0 first, 1 prior, 2 next, 3 last
    void printSlip();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool guardOpen();
    const SlipFamily& family_;
    QPointer<Dataset> header_;
    QLabel* state_;
    PanelBar* panels_;
    DataGrid* grid_;
};

class TFllcgd1 : public SlipBrowse {
    Q_OBJECT
public:
    explicit TFllcgd1(QWidget* parent = nullptr) : SlipBrowse(purchaseFamily(), parent) {}
};
class TFllxsd1 : public SlipBrowse {
    Q_OBJECT
public:
    explicit TFllxsd1(QWidget* parent = nullptr) : SlipBrowse(salesFamily(), parent) {}
};
class TFllrkd1 : public SlipBrowse {
    Q_OBJECT
public:
    explicit TFllrkd1(QWidget* parent = nullptr) : SlipBrowse(movementFamily(), parent) {}
};

// "按条件查询": turns what is typed into the list's conditions.
class SlipQuery : public QueryDialog {
    Q_OBJECT
public:
    SlipQuery(SlipList* list, QWidget* parent = nullptr);
    QCheckBox* dateBox() const { return dateCheck(); }
    QComboBox* stateBox() const { return state_; }
    QLineEdit* partyBox() const { return party_; }
    QLineEdit* handlerBox() const { return handler_; }
    QLineEdit* numberBox() const { return number_; }
    QCheckBox* debtBox() const { return debt_; }   // nullptr for movement slips
    QPushButton* queryButton() const { return runButton(); }
    Slips::RecordFilter filter() const;
    bool run() override;

private:
    SlipList* list_;
    QComboBox* state_;
    QLineEdit* party_;
    QLineEdit* handler_;
    QLineEdit* number_;
    QCheckBox* debt_ = nullptr;
    BooksBox* books_ = nullptr;
};

class TFcxcg1 : public SlipQuery {
    Q_OBJECT
public:
    using SlipQuery::SlipQuery;
};
class TFcxxs1 : public SlipQuery {
    Q_OBJECT
public:
    using SlipQuery::SlipQuery;
};
class TFcxrk1 : public SlipQuery {
    Q_OBJECT
public:
    using SlipQuery::SlipQuery;
};
