#pragma once
// The rows a printed report runs over: a row count and each field's display text.
// The window that prints hands in its own rows (an adapter over its dataset, or MemoryRows).
#include <QHash>
#include <QList>
#include <QString>

namespace Print {

class ReportRows {
public:
    virtual ~ReportRows() = default;
    virtual int count() const = 0;
    // The display text of `field` in row `row` (0-based), as the grid shows it.
    virtual QString text(int row, const QString& field) const = 0;
};

// Rows held in memory: one hash of field -> text per row. A missing field reads as "".
class MemoryRows : public ReportRows {
public:
    MemoryRows() = default;
    explicit MemoryRows(QList<QHash<QString, QString>> rows) : rows_(std::move(rows)) {}
    void append(QHash<QString, QString> row) { rows_.append(std::move(row)); }
    int count() const override { return int(rows_.size()); }
    QString text(int row, const QString& field) const override {
        return row >= 0 && row < rows_.size() ? rows_.at(row).value(field) : QString();
    }

private:
    QList<QHash<QString, QString>> rows_;
};

} // namespace Print
