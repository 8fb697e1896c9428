#pragma once
// The goods catalogue (table sp): the list window TFsp1, the editor TFtjsp1 and the query
// dialog TFcxsp1 that serves the goods list ("sp") and the stock list ("kc").
#include "domain/chain/books.h"
#include "data/decimal.h"
#include "domain/master/catalogue.h"
#include "ui/listwindow.h"
#include "ui/querydialog.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <functional>

class CategoryTree;
class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// ------------------------------------------------------------------ editor

class TFtjsp1 : public QDialog {
    Q_OBJECT
public:
    // Works on `ds` (the dataset the opener shows; AQsp1 when null): appends to it in add
    // mode, edits its current row in modify mode.
    explicit TFtjsp1(QWidget* parent = nullptr, Dataset* ds = nullptr);

    // The number fields, in editor order.
    static const QStringList& numberFields();
    static const QStringList& numberCaptions();   // "采购单价", … as the refusals name them
    // Caption "新增商品资料", mode "新增", texts empty, numbers "0".
    void prepareAdd();
    // Caption "修改商品资料", mode "修改", every field from the dataset's current row.
    void prepareModify();
    QString mode() const;
    Dataset* dataset() const { return ds_; }
    QLineEdit* field(const QString& name) const { return fields_.value(name); }
    QPushButton* saveButton() const { return save_; }
    QPushButton* closeButton() const { return close_; }
    QToolButton* categoryButton() const { return lbButton_; }
    QToolButton* unitButton() const { return dwButton_; }
    QCheckBox* weighedBox() const { return jz_; }   // "计重"

    void save();
    void chooseCategory();   // the modal category list TFlb1
    void chooseUnit();       // the modal unit list TFdw1

    // Opens the editor for adding, modally, and returns when it is closed.
    static void openAdd(QWidget* parent, Dataset* ds = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QLineEdit* addText(const QString& name, const QString& label, int row, int col);
    Catalogue::Entry entry() const;   // the text boxes; save() reads the numbers
    Dataset* ds_;
    QGridLayout* form_ = nullptr;
    QLabel* mode_;
    QHash<QString, QLineEdit*> fields_;
    QToolButton* lbButton_ = nullptr;
    QToolButton* dwButton_ = nullptr;
    QCheckBox* jz_ = nullptr;
    QPushButton* save_;
    QPushButton* close_;
};

// ------------------------------------------------------------------ query dialog

// The conditions of the goods query, as the dialog's boxes hold them.
using GoodsQuery = Catalogue::Query;

class TFcxsp1 : public QueryDialog {
    Q_OBJECT
public:
    // mode "sp": works on the rows of the goods list that opens it (AQsp1 without one);
    // "kc": on AQkcfx1 for the stock list.
    explicit TFcxsp1(const QString& mode, QWidget* parent = nullptr, Dataset* rows = nullptr);
    QString mode() const { return mode_; }
    Dataset* dataset() const;
    QLineEdit* categoryBox() const { return lb_; }
    QLineEdit* codeBox() const { return txm_; }
    QLineEdit* nameBox() const { return ppgg_; }
    QComboBox* stockList() const { return kcsl_; }
    QPushButton* queryButton() const { return runButton(); }
    GoodsQuery conditions() const;
    void query() {
        if (run()) accept();
    }
    bool run() override;

    // What the opener gets back. "sp": the record count for its count label.
    std::function<void(int count)> onCount;
    // "kc": the total quantity and value for the stock list's panels 2 and 4; the value
    // is empty when stock prices are hidden.
    std::function<void(const QString& quantity, const QString& value)> onStockTotals;
    // "kc" at head office: whose stock (the stock list's 门店 box).
    Chain::Books books;

private:
    QString mode_;
    Dataset* rows_;
    QLineEdit* lb_;
    QLineEdit* txm_;
    QLineEdit* ppgg_;
    QComboBox* kcsl_;
};

// ------------------------------------------------------------------ list window

class TFsp1 : public ListWindow {
    Q_OBJECT
public:
    explicit TFsp1(QWidget* parent = nullptr);

    // The goods it shows: its own rows, named AQsp1.
    Dataset* dataset() const { return ds_; }
    CategoryTree* tree() const { return tree_; }
    QAction* deleteAction() const { return delete_; }
    QAction* pinyinAction() const { return pinyin_; }

    void load();                   // "SELECT * FROM sp" "order by ppgg"
    void showCategory(const QString& category, bool all);
    void refreshCount();
    void importGoods();
    void add();
    void modify();
    void removeCurrent();
    void batchPinyin();
    void query();
    void print();
    void exportList();
    // "标签": barcode labels of the current goods or of all the goods listed.
    void printLabels();

    // The query dialog as "查询" shows it (tests drive it unshown).
    TFcxsp1* makeQuery();

protected:
    void firstShown() override;
    Dataset* closedWithWindow() const override;
    void rowsChanged() override { refreshCount(); }

private:
    Dataset* ds_;
    CategoryTree* tree_;
    QAction* delete_;
    QAction* pinyin_;
};
