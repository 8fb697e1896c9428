#pragma once
// A read-only grid over rows that a rule computed (statements, ageing, profit, daily closing):
// each row holds the display text of each field. The same rows print and export as the grid
// shows them. Columns are declared like those of the dataset grids.
#include "print/layouts.h"
#include "print/reportrows.h"
#include "ui/datagrid.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>

class TextRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TextRowsModel(QList<ColumnSpec> columns, QObject* parent = nullptr);

    void setRows(QList<QHash<QString, QString>> rows);
    void clear() { setRows({}); }
    const Print::MemoryRows& rows() const { return rows_; }
    const QList<ColumnSpec>& columns() const { return cols_; }
    void setColumnTitle(const QString& field, const QString& title);
    // Row text colour: an invalid colour for the default.
    std::function<QColor(int row)> rowForeground;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    QList<ColumnSpec> cols_;
    Print::MemoryRows rows_;
};

class TextGrid : public QTableView {
    Q_OBJECT
public:
    TextGrid(QList<ColumnSpec> columns, QWidget* parent = nullptr);
    TextRowsModel* rowsModel() const { return model_; }
    void setRows(QList<QHash<QString, QString>> rows) { model_->setRows(std::move(rows)); }
    int columnOf(const QString& field) const;
    void setFieldVisible(const QString& field, bool visible);
    // The shown columns as printed columns; `sums` are the fields whose totals the summary band
    // prints (its cells "e1", "e2", … in column order).
    QList<Print::Column> printColumns(const QStringList& sums = {}) const;

private:
    TextRowsModel* model_;
};

// A grid column as printed, aligned as the grid shows it; `sum` prints its total in the summary band.
Print::Column printColumn(const ColumnSpec& spec, bool sum = false);

class Dataset;
// A list's rows as a table report of `columns`, previewed under the shop's print header and
// `name` (a list window's "打印").
void previewRows(const Dataset* ds, const QList<ColumnSpec>& columns, const QString& layoutName,
                 const QString& name, QWidget* parent, QPageLayout::Orientation orientation = QPageLayout::Portrait);

// A table report of the shown columns of a grid, previewed as every list prints: title
// (print header + report name), the grid's rows, the summary band "总计" with the totals
// given per field (no summary when there are none).
void previewGrid(const TextGrid* grid, const QString& layoutName, const QString& title,
                 const QList<std::pair<QString, QString>>& totals, QWidget* parent,
                 QPageLayout::Orientation orientation = QPageLayout::Portrait);
