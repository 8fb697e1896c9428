#pragma once
// The pickers: small windows in which the operator searches one master-data table and
// chooses a row for the window that opened them. One family over a descriptor; the class
// names are thin subclasses. TFsp2 (goods for the slips) is the non-modal one and appends
// lines to the calling slip; the others are modal and write into the caller's boxes.
#include "ui/master/pickercaller.h"
#include "ui/datagrid.h"

#include <QDialog>
#include <QSet>
#include <QPointer>

class CategoryTree;
class QLabel;
class QLineEdit;
class QPushButton;

// One write of a choice into the caller: box := the texts of `fields` run together.
struct BoxWrite {
    QString box;
    QStringList fields;
};

// The writes for a set of mode words.
struct HandOver {
    QStringList modes;
    QList<BoxWrite> writes;
};

struct PickerDesc {
    QString className;         // "TFghs2"
    QString caption;           // "选择厂商资料"
    QString searchLabel;       // "录入厂商名称查询"
    QString table;             // "sp", "ghs", "kh", "yg"
    QString nameField;         // searched column of the address books ("mc", "xm")
    QList<ColumnSpec> columns;
    QString noneText;          // "没有厂商可选择！"
    QList<HandOver> handOver;  // empty for TFsp2, which appends slip lines instead
    bool goods() const { return table == QLatin1String("sp"); }
};

const PickerDesc& goodsForSlipsDesc();   // TFsp2
const PickerDesc& goodsForStockDesc();   // TFsp3
const PickerDesc& supplierPickerDesc();  // TFghs2
const PickerDesc& customerPickerDesc();  // TFkh2
const PickerDesc& employeePickerDesc();  // TFyg2

class Picker : public QDialog {
    Q_OBJECT
public:
    // Shows its own rows, in a dataset of its own.
    explicit Picker(const PickerDesc& desc, QWidget* parent = nullptr);

    const PickerDesc& desc() const { return desc_; }
    Dataset* dataset() const { return ds_; }
    // The hidden label xzbj holds the caller's mode word.
    QLabel* modeLabel() const { return xzbj_; }
    QString mode() const;
    virtual void setMode(const QString& mode);
    void setCaller(PickerCaller* caller);
    PickerCaller* caller() const;           // nullptr once the caller's window is gone

    QLineEdit* searchBox() const { return search_; }
    DataGrid* grid() const { return grid_; }
    CategoryTree* tree() const { return tree_; }   // goods pickers only
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* closeButton() const { return close_; }

    void load();                             // empties the search box, loads the table
    void search(const QString& text);
    void showCategory(const QString& category, bool all);
    void choose();                           // "选择"
    void addNew();                           // "新增"

protected:
    void showEvent(QShowEvent* e) override;
    // Writes the current row into the caller; false when the mode word is not served.
    virtual bool handOver(PickerCaller* caller, const QString& mode);
    // After a choice: the modal pickers close, TFsp2 stays.
    virtual void afterChoice() { accept(); }
    bool loadOnShow_ = true;

private:
    bool followPending_ = false;   // rows written elsewhere, to read again
    bool followAll_ = false;
    QSet<qint64> followIds_;
    const PickerDesc& desc_;
    Dataset* ds_;
    QLabel* xzbj_;
    QLineEdit* search_;
    DataGrid* grid_;
    CategoryTree* tree_ = nullptr;
    QPushButton* choose_;
    QPushButton* add_;
    QPushButton* close_;
    PickerCaller* caller_ = nullptr;
    QPointer<QWidget> callerWindow_;
};

// The goods picker of the slip windows: an MDI work window, one at a time, that stays open
// after each choice. It keeps a result set of its own, so the slip window's code look-ups
// on AQsp1 do not disturb its search, filter and sort while it stands beside the slip.
class TFsp2 : public Picker {
    Q_OBJECT
public:
    explicit TFsp2(QWidget* parent = nullptr);
    ~TFsp2() override;
    // Brings the open picker forward (search, filter and sort kept) or creates it; the
    // caller becomes its owner, with its mode word and the one price column of the mode.
    static TFsp2* bringForward(PickerCaller* caller);
    static TFsp2* instance();
    // A slip window that closes closes the picker with it.
    static void closeOpen();
    void setMode(const QString& mode) override;
    // The price column a mode shows and a chosen line takes ("jj", "xjls", "xjpf", "kcjg").
    static QString priceField(const QString& mode);

protected:
    bool handOver(PickerCaller* caller, const QString& mode) override;
    void afterChoice() override {}
};

// The goods picker of unit conversion, assembly and splitting; the caption is the caller's.
// Whenever it closes it sets the caller's scan marker back to "sao".
class TFsp3 : public Picker {
    Q_OBJECT
public:
    explicit TFsp3(QWidget* parent = nullptr);
    // Sets the caller's marker to "xuan", shows the picker modally, returns when it closes.
    static void pick(PickerCaller* caller, const QString& caption, QWidget* parent = nullptr);
    void done(int r) override;
};

class TFghs2 : public Picker {
    Q_OBJECT
public:
    explicit TFghs2(QWidget* parent = nullptr);
    static void pick(PickerCaller* caller, QWidget* parent = nullptr);
};

class TFkh2 : public Picker {
    Q_OBJECT
public:
    explicit TFkh2(QWidget* parent = nullptr);
    static void pick(PickerCaller* caller, QWidget* parent = nullptr);
};

class TFyg2 : public Picker {
    Q_OBJECT
public:
    explicit TFyg2(QWidget* parent = nullptr);
    static void pick(PickerCaller* caller, QWidget* parent = nullptr);
};
