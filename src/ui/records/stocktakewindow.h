#pragma once
// The stocktake window TFkcpd1 "库存盘点": the sheet of a count with its book quantities, the
// counted quantities typed in the grid or scanned (each scan adds one), the differences and
// their value shown as they change, and posting, hanging, printing. The rules are in
// domain/records/stocktake.h.
#include "ui/master/pickercaller.h"
#include "domain/records/stocktake.h"

#include <QAbstractTableModel>
#include <QWidget>

class PanelBar;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class ScanCatcher;

// The sheet as a grid: the counted quantity is the one column that takes typing.
class StocktakeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Code, Name, Unit, Book, Counted, Difference, UnitCost, Value, Columns };
    explicit StocktakeModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setCount(const Stocktake::Count& c);
    const Stocktake::Count& count() const { return count_; }
    // A line's counted quantity changed (stored already).
    void setCounted(int row, std::optional<Decimal> counted);
    int rowOfLine(qint64 lineId) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Counts written by this window now: their notices are this window's own work.
    int ownWrites = 0;

signals:
    void countChanged();

private:
    Stocktake::Count count_;
};

class TFkcpd1 : public QWidget, public PickerCaller {
    Q_OBJECT
public:
    explicit TFkcpd1(QWidget* parent = nullptr);

    QWidget* callerWindow() const override { return const_cast<TFkcpd1*>(this); }
    // The count posts a stock movement slip: its handler is picked as the movement window's.
    QString pickerMode() const override { return QStringLiteral("tjrk"); }

    QComboBox* categoryBox() const { return category_; }
    QLineEdit* handlerBox() const { return handler_; }
    QLineEdit* codeBox() const { return code_; }
    QTableView* grid() const { return grid_; }
    StocktakeModel* model() const { return model_; }
    PanelBar* panels() const { return panels_; }
    QLabel* stateLabel() const { return state_; }
    QPushButton* button(const QString& name) const;
    QMenu* printMenu() const { return printMenu_; }

    void load();                         // the open count, if any (a hung one is resumed)
    void startCount();                   // 新盘点 F5
    void scanCode(const QString& code);  // a scan or a typed code and Enter: one more
    void post();                         // 过账 F8
    void hang();                         // 挂起 F9
    void printSheet();                   // the count sheet, with a blank column to write in
    void printDifferences();             // the difference report

private:
    void showCount(const Stocktake::Count& c);
    void previewDifferences();
    void updateTotals();
    bool haveCount(const QString& message);
    // Another window or PC counted, started, posted or discarded meanwhile: shown afresh once
    // the work of the moment is done.
    void followLater();
    bool followPending_ = false;
    QComboBox* category_;
    QLineEdit* handler_;
    QLineEdit* code_;
    QLabel* state_;
    QTableView* grid_;
    StocktakeModel* model_;
    PanelBar* panels_;
    QMenu* printMenu_;
    ScanCatcher* scans_;
};
