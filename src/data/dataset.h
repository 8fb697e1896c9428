#pragma once
// A dataset: SQL held as lines with bound values, opened into a client-side result with a
// current row, sorted on the client. Read-only: the rules write, and a list takes the rows
// they wrote in by id.
#include "data/db.h"
#include "data/decimal.h"
#include "data/rowstore.h"
#include "data/sql.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Dataset : public QObject {
    Q_OBJECT
public:
    explicit Dataset(const QString& name, const QString& initialSql = {}, QObject* parent = nullptr);

    // --- SQL text
    void clearSql();                                        // also closes
    Dataset& add(const QString& line, const QVariantList& values = {});
    Dataset& bind(const QVariant& value);                   // one more value for the last '?'
    QStringList sqlLines() const { return lines_; }
    QString sql() const { return lines_.join(u'\n'); }
    void setSql(const QString& sql, const QVariantList& values = {});

    // --- open (throw Db::Error; Db::Cancelled when the progress stops it, closed then)
    void open(const Db::Progress& progress = {});
    void open(const Sql::Select& select, const Db::Progress& progress = {});   // replaces the SQL
    // The same with the rows in pinyin order of `field` (ties as fetched), as "order by field
    // collate pinyin" gives them, sorted here from keys made once per row instead of a
    // collation call per comparison. Kept by reopen(); the next SQL drops it.
    // With `keyField`, a column of the rows' stored sort keys (Collation::key of `field`):
    // they are sorted bytewise, a key that no longer fits its name (or another ICU's) is made
    // here and written back to the row, and the column is dropped from the rows once sorted.
    void openInPinyinOrder(const Sql::Select& select, const QString& field, const Db::Progress& progress = {});
    void openInPinyinOrder(const Sql::Select& select, const QString& field, const QString& keyField,
                           const Db::Progress& progress = {});
    void close();
    bool isOpen() const { return open_; }
    // Same SQL and sort, current row kept by id when possible; one reset.
    void reopen();

    // --- rows the rules wrote, by id, on a one-table select (throw Db::Error)
    void adoptRow(qint64 id);                   // the stored row appended (read again when held) and made current
    // The same with the row as its insert gave it back (Db::insertRow over fieldNames()): not
    // read again.
    void adoptRow(qint64 id, const QVector<QVariant>& stored);
    void refreshRow(qint64 id);                 // a held row read again (dropped if gone)
    void refreshRows(const QList<qint64>& ids);  // one reset for them; none for no ids
    void forgetRow(qint64 id);                  // a row deleted by a rule leaves the rows held
    // The rows a change notice names: those held read again (dropped when gone), the others
    // stored appended, the current row kept. Nothing while closed or not one table's rows.
    void followRows(const QList<qint64>& ids);
    QList<qint64> ids() const;                  // of the rows held, in their order
    // Exact sum of a decimal field over the rows held; 0 when closed or no such field.
    // Throws DecimalOverflow.
    Decimal sum(const QString& field) const;

    // --- navigation
    int recordCount() const { return rows_.count(); }
    bool isEmpty() const { return rows_.isEmpty(); }
    int recNo() const { return cur_; }                      // -1 when empty
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    void setRecNo(int row);
    bool locateId(qint64 id);

    // --- fields
    QStringList fieldNames() const { return fields_; }
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    // The schemas it reads first (Db::Reading); empty: the connection's own.
    const QStringList& schemas() const { return schemas_; }
    bool isDecimalField(int index) const;
    QVariant value(const QString& name) const;
    QVariant value(int pos) const;
    QString text(const QString& name) const;                // display text: decimals in shortest form
    QString text(int pos) const;
    Decimal dec(const QString& name) const;
    Decimal dec(int pos) const;
    qint64 integer(const QString& name) const;
    // The same for any row, without moving.
    QVariant valueAt(int row, int pos) const;
    QString textAt(int row, int pos) const;
    QString textAt(int row, const QString& name) const;
    Decimal decAt(int row, const QString& name) const;

    // --- client-side sort: "field ASC" / "field DESC"; empty = as fetched
    QString sortExpr() const { return sort_; }
    void setSort(const QString& expr);

    // --- bound controls
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }

    QString name() const { return objectName(); }

    // The columns kept as ten-thousandth counts, by name: the schema's decimal columns (the
    // result tables declare the names of the summaries' columns) and aggregates over them.
    static bool isDecimalName(const QString& field);

    // Suspends the controls bound to a dataset for the guard's lifetime.
    class ControlsOff {
    public:
        explicit ControlsOff(Dataset* ds) : ds_(ds) { if (ds_) ds_->disableControls(); }
        ~ControlsOff() { if (ds_) ds_->enableControls(); }
        ControlsOff(const ControlsOff&) = delete;
        ControlsOff& operator=(const ControlsOff&) = delete;
    private:
        Dataset* ds_;
    };

signals:
    void reset();                // rows replaced (open, close, sort, controls re-enabled)
    void rowChanged(int row);
    void rowInserted(int row);
    void rowRemoved(int row);
    void currentChanged(int row);

private:
    // The table of a one-table select, where adoptRow and refreshRow read a row again.
    QString rowsTable() const;
    void fetch(const Db::Progress& progress);
    QVector<QVariant> storedRow(qint64 id) const;   // empty when gone
    int rowOf(qint64 id) const;
    void dropRow(int row);
    void notifyReset();
    void moveTo(int row);
    void applySort();
    // Sorts the rows by a field; where `row` went (-1 stays -1).
    int sortRows(int field, bool desc, int row);
    // openInPinyinOrder's sort by the stored keys; false when the rows have no key column.
    bool sortByKeys();

    QStringList lines_;
    QVariantList values_;
    QStringList schemas_;   // the books it reads (Db::Reading), kept for reopening
    bool open_ = false;
    QStringList fields_;
    QVector<bool> decimal_;
    RowStore rows_;
    int cur_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    QString sort_;
    QString order_;   // the field of openInPinyinOrder
    QString orderKey_;   // and its stored keys' field
    int disabled_ = 0;
    bool pendingReset_ = false;
};
