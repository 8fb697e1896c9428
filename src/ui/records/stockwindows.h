#pragma once
// The stock list TFkcfx1 with its conversion dialog TFxgkcfx2, and the purchase–sales–stock
// statistics TFkctj1. The rules live in domain/records/stock.h.
#include "ui/master/pickercaller.h"
#include "ui/listwindow.h"

#include <QDialog>

class CategoryTree;
class NumberEdit;
class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class BooksBox;
class PanelBar;
class TFcxsp1;

// ------------------------------------------------------------------ stock list

// The goods rows a dataset lists, as the stock list shows them: open, from sp, with the
// stock columns (another window may have left something else in the shared dataset).
bool listsGoods(const Dataset* ds);
// Zeroes the stock of every row listed (Stock::zeroStock); the rows stay listed, now at 0,
// even when the list's query would no longer select them. On an engine error nothing is
// changed, the list is read again and the error thrown (Db::Error).
void zeroListed(Dataset* ds);

class TFkcfx1 : public ListWindow {
    Q_OBJECT
public:
    explicit TFkcfx1(QWidget* parent = nullptr);

    CategoryTree* tree() const { return tree_; }
    PanelBar* panels() const { return panels_; }
    QAction* convertAction() const { return convertAction_; }        // the grid's "单位换算"
    QAction* printWithPrices() const { return printWith_; }          // "1、带库存价格打印"
    QAction* printWithoutPrices() const { return printWithout_; }    // "2、不带库存价格打印"
    QMenu* printMenu() const { return printMenu_; }

    void load();                                        // every goods row, by name
    void showCategory(const QString& category, bool all);
    void query();
    void zero();
    void convert();
    void split();
    void assemble();
    void print(bool withPrices);
    void exportList();

    // The query dialog as "查询" shows it, and the conversion dialog as "换算" shows it
    // (tests drive them unshown); the conversion one is null when refused.
    TFcxsp1* makeQuery();
    class TFxgkcfx2* makeConversion();

    // Panels 2 and 4: the totals of the rows listed; panel 4 stays empty without the
    // stock price right.
    void setTotals(const QString& quantity, const QString& value);

protected:
    void firstShown() override;
    Dataset* closedWithWindow() const override;

private:
    bool guardList(const QString& emptyText);
    void applyPriceRight();
    void totalsFromRows();
    // Stock is changed only in its own books (head office showing a shop's: warned, false).
    bool ownBooks();
    CategoryTree* tree_;
    PanelBar* panels_;
    BooksBox* books_ = nullptr;   // head office: whose stock
    QString category_;
    bool allCategories_ = true;
    QAction* convertAction_;
    QAction* printWith_;
    QAction* printWithout_;
    QMenu* printMenu_;
};

// ------------------------------------------------------------------ conversion dialog

class TFxgkcfx2 : public QDialog, public PickerCaller {
    Q_OBJECT
public:
    // Filled from the current row of the stock list's dataset.
    explicit TFxgkcfx2(QWidget* parent = nullptr);

    QWidget* callerWindow() const override { return const_cast<TFxgkcfx2*>(this); }
    QString pickerMode() const override { return QStringLiteral("kchs"); }

    QLineEdit* box(const QString& name) const;        // Edit1 … Edit10
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* chooseButton() const { return choose_; }

    void lookUpTyped(const QString& code);             // the typed target code
    void choose();                                     // the goods picker TFsp3
    void confirm();                                    // "确定换算"

    // The goods that gained stock, after a conversion ((0) before).
    qint64 targetId() const { return targetId_; }
    QString targetCode() const;
    QString targetName() const;
    QString targetUnit() const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void recomputeTotal();
    void updateCodeEnter();
    qint64 sourceId_ = 0;
    qint64 targetId_ = 0;
    QLineEdit* edit_[11] = {};
    QLabel* smbj_;
    QPushButton* choose_;
    QPushButton* confirm_;
    QPushButton* cancel_;
};

// ------------------------------------------------------------------ statistics

class TFkctj1 : public ListWindow {
    Q_OBJECT
public:
    explicit TFkctj1(QWidget* parent = nullptr);

    QLineEdit* textBox() const { return text_; }
    QCheckBox* dateCheck() const { return dated_; }
    QDateEdit* fromDate() const { return from_; }
    QDateEdit* toDate() const { return to_; }
    PanelBar* panels() const { return panels_; }

    void compute();          // "统计"
    void print();
    void exportList();

protected:
    void showEvent(QShowEvent* e) override;
    Dataset* closedWithWindow() const override;

private:
    bool guardOpen();
    QLineEdit* text_;
    QCheckBox* dated_;
    QDateEdit* from_;
    QDateEdit* to_;
    PanelBar* panels_;
    BooksBox* books_ = nullptr;   // head office: which books
    bool shown_ = false;
};
