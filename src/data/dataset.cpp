/*
 * Keeps a query as SQL lines with one flat list of bound values, fetches its result into a
 * RowStore through Db under the schemas noted at clearSql, and serves it with a current row.
 * open() always closes first, fetches, puts the rows in pinyin order when openInPinyinOrder asked
 * for it (stored keys when they fit, else per-row keys), then leaves any title-click sort to
 * applySort. Rows written later are taken back one at a time by id from the single table
 * rowsTable() finds. Every signal to bound controls waits while disabled_ is above zero, and the
 * last enableControls sends one reset instead.
 */
#include "data/dataset.h"
#include "data/collation.h"
#include "data/db.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

// Example: "sum(je)" yields the identifiers "sum" and "je", so it counts as decimal whenever "je"
// is a decimal column; "count(je)" never does, because a count is a plain number, not
// ten-thousandths.
bool Dataset::isDecimalName(const QString& field) {
    const QString f = field.trimmed().toLower();
    if (Db::isDecimalColumn(f)) return true;
    // An unnamed aggregate over a decimal column, e.g. "sum(je)" or "sum(se-ze)".
    if (f.contains(u'(') && !f.startsWith(QLatin1String("count"))) {
        static const QRegularExpression ident(QStringLiteral("[a-z_][a-z0-9_]*"));
        auto it = ident.globalMatch(f);
        while (it.hasNext())
            if (Db::isDecimalColumn(it.next().captured(0))) return true;
    }
    return false;
}

Dataset::Dataset(const QString& name, const QString& initialSql, QObject* parent) : QObject(parent) {
    setObjectName(name);
    if (!initialSql.isEmpty()) lines_ << initialSql;
}

// Closing first sends the reset while rows are still held. The order field and its key field are
// cleared as well, so a new SQL text loses the pinyin order.
void Dataset::clearSql() {
    close();
    // Opened while head office reads a shop's books: read again from the same books.
    schemas_ = Db::readingSchemas();
    lines_.clear();
    values_.clear();
    order_.clear();
    orderKey_.clear();
}

Dataset& Dataset::add(const QString& line, const QVariantList& values) {
    lines_ << line;
    values_ << values;
    return *this;
}

// values_ is one list for every '?' across all lines, in order, so this binds the next '?' after
// the values added so far.
Dataset& Dataset::bind(const QVariant& value) {
    values_ << value;
    return *this;
}

void Dataset::setSql(const QString& sql, const QVariantList& values) {
    clearSql();
    add(sql, values);
}

// If fetch throws, open_ stays false and the rows stay empty. sort_ is cleared here, which is why
// reopen() saves it and applies it again afterwards.
void Dataset::open(const Db::Progress& progress) {
    close();
    fetch(progress);
    // sortRows uses a stable sort, so rows with equal names keep their fetched order, as they do
    // in sortByKeys.
    if (!order_.isEmpty() && !sortByKeys()) sortRows(fieldIndex(order_), false, -1);
    open_ = true;
    sort_.clear();
    cur_ = rows_.isEmpty() ? -1 : 0;
    eof_ = bof_ = rows_.isEmpty();
    notifyReset();
}

void Dataset::open(const Sql::Select& select, const Db::Progress& progress) {
    clearSql();
    if (!select.schemas.isEmpty()) schemas_ = select.schemas;
    for (const Sql::Line& l : select.lines) add(l.text, l.values);
    open(progress);
}

void Dataset::openInPinyinOrder(const Sql::Select& select, const QString& field, const Db::Progress& progress) {
    openInPinyinOrder(select, field, QString(), progress);
}

void Dataset::openInPinyinOrder(const Sql::Select& select, const QString& field, const QString& keyField,
                                const Db::Progress& progress) {
    clearSql();
    if (!select.schemas.isEmpty()) schemas_ = select.schemas;
    for (const Sql::Line& l : select.lines) add(l.text, l.values);
    order_ = field;
    orderKey_ = keyField;
    open(progress);
}

// Each key is read in place from the fetched rows where it fits its name; only the rows whose key
// does not fit get a new key. The keys are compared bytewise, as Collation::key defines.
bool Dataset::sortByKeys() {
    const int k = orderKey_.isEmpty() ? -1 : fieldIndex(orderKey_);
    const int f = fieldIndex(order_);
    if (k < 0 || f < 0) return false;
    const int n = rows_.count();
    const int idField = fieldIndex(QStringLiteral("id"));
    // A key that does not fit its name is made here; the others are read where they lie.
    std::vector<QByteArrayView> keys(static_cast<size_t>(n));
    std::vector<QByteArray> made;
    std::vector<std::pair<qint64, QByteArray>> stale;
    for (int r = 0; r < n; ++r) {
        QByteArrayView name = rows_.bytes(r, f);
        QByteArray other;
        // A name that is not held as bytes but is not null gets its UTF-8 in `other`, which keeps
        // the view valid for the rest of this pass.
        if (name.isEmpty() && !rows_.isNull(r, f)) name = other = rows_.text(r, f).toUtf8();
        const QByteArrayView key = rows_.bytes(r, k);
        if (Collation::keyFits(key, name)) {
            keys[size_t(r)] = key;
            continue;
        }
        made.push_back(Collation::key(QString::fromUtf8(name)));
        // Without an id column a new key still sorts its row, but it cannot be written back.
        if (idField >= 0) stale.emplace_back(rows_.integer(r, idField), made.back());
        // A push_back can move the earlier entries of `made`, so views into it are taken only once
        // every key has been made.
        keys[size_t(r)] = QByteArrayView();   // filled below: made may still move
    }
    {
        size_t m = 0;
        for (int r = 0; r < n; ++r)
            if (keys[size_t(r)].isNull()) keys[size_t(r)] = made[m++];
    }
    // The 24 bytes after the version held beside each row's number sort nearly every row
    // without reaching into the keys again (they lie in fetch order: each a miss of the
    // cache); rows alike so far compare the rest of their keys, then as fetched.
    constexpr qsizetype Held = 3;
    // Bytes 4 to 27, skipping the 4-byte version, are packed big-endian and padded with zeros.
    // Example: a 10-byte key fills head[0] with bytes 4 to 9 and two zero bytes, and leaves
    // head[1] and head[2] at zero. Comparing the packed words as numbers gives the same result as
    // memcmp on those bytes.
    struct Item { quint64 head[Held]; int row; };
    std::vector<Item> items(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        const QByteArrayView key = keys[size_t(r)];
        Item& it = items[size_t(r)];
        it.row = r;
        for (qsizetype h = 0; h < Held; ++h) {
            quint64 v = 0;
            for (qsizetype i = 4 + 8 * h; i < 12 + 8 * h; ++i) v = v << 8 | (i < key.size() ? quint8(key[i]) : 0);
            it.head[h] = v;
        }
    }
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        for (qsizetype h = 0; h < Held; ++h)
            if (a.head[h] != b.head[h]) return a.head[h] < b.head[h];
        const QByteArrayView x = keys[size_t(a.row)], y = keys[size_t(b.row)];
        const int c = std::memcmp(x.data(), y.data(), size_t(std::min(x.size(), y.size())));
        if (c != 0) return c < 0;
        if (x.size() != y.size()) return x.size() < y.size();
        // std::sort is not stable; falling back to the row index keeps ties in fetch order.
        return a.row < b.row;
    });
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[size_t(i)] = items[size_t(i)].row;
    items = {};
    keys = {};
    // The keys are not kept: a title click sorts by its own, and the rows cost what they did.
    rows_.removeColumn(k);
    fields_.removeAt(k);
    decimal_.removeAt(k);
    rows_.reorder(order);
    // Written back for the next opening, in one transaction; a database that refuses it (read
    // only, a chain shop's guard) keeps the old keys and the list is sorted all the same.
    const QString table = rowsTable();
    // Keys are written only outside a transaction, so the write commits on its own; a refusal
    // (Db::Error) is ignored because the rows are already in order.
    if (!stale.empty() && !table.isEmpty() && !Db::readOnly() && !Db::inTransaction()) {
        try {
            Db::Transaction tx(Db::Sync::Lines);
            Db::storeSortKeys(table, orderKey_, stale);
            tx.commit();
        } catch (const Db::Error&) {
        }
    }
    return true;
}

// Db::Reading points the reads at schemas_ only for this fetch. With a progress tick the statement
// goes through Db::readLong, which can run it on a connection of its own. On any failure the
// partial rows and names are dropped before rethrowing; decimal_ is filled only on success.
void Dataset::fetch(const Db::Progress& progress) {
    fields_.clear();
    decimal_.clear();
    try {
        const Db::Reading books(schemas_);
        // A statement long enough to report its progress is a report's: it yields to the counter.
        if (progress.tick) {
            Db::readLong(sql(), values_, progress, &fields_, rows_);
        } else {
            Db::Rows r = Db::query(sql(), values_);
            const int n = r.columns();
            for (int i = 0; i < n; ++i) fields_ << r.name(i);
            rows_.reset(n);
            while (r.next()) r.appendTo(rows_);
        }
    } catch (...) {
        rows_.clear();
        fields_.clear();
        throw;
    }
    for (const QString& f : std::as_const(fields_)) decimal_ << isDecimalName(f);
}

// A reset is sent only when something was open or held, so closing twice in a row resets the
// controls once.
void Dataset::close() {
    const bool was = open_ || !rows_.isEmpty();
    open_ = false;
    rows_.clear();
    fields_.clear();
    decimal_.clear();
    cur_ = -1;
    eof_ = bof_ = true;
    sort_.clear();
    if (was) notifyReset();
}

// ControlsOff merges the reset from open() and the one from the sort into one reset when the guard
// ends. If the saved id is no longer found, the current row stays the first row.
void Dataset::reopen() {
    qint64 id = -1;
    if (cur_ >= 0 && hasField(QStringLiteral("id"))) id = integer(QStringLiteral("id"));
    const QString sort = sort_;
    // One reset, with the sort already back: a grid keeps its bold title.
    ControlsOff off(this);
    open();
    sort_ = sort;
    applySort();
    if (id >= 0) locateId(id);
}

// Out-of-range rows are clamped. Example: moveTo(7) with 5 rows makes row 4 current.
void Dataset::moveTo(int row) {
    if (rows_.isEmpty()) { cur_ = -1; eof_ = bof_ = true; return; }
    cur_ = std::clamp(row, 0, rows_.count() - 1);
    if (!disabled_) emit currentChanged(cur_);
}

void Dataset::first() { moveTo(0); eof_ = rows_.isEmpty(); bof_ = true; }
void Dataset::last() { moveTo(rows_.count() - 1); eof_ = rows_.isEmpty(); bof_ = rows_.isEmpty(); }
void Dataset::next() {
    // At the last row, next() only sets eof_; the current row does not change.
    if (rows_.isEmpty() || cur_ >= rows_.count() - 1) { eof_ = true; return; }
    moveTo(cur_ + 1);
    bof_ = false;
}
void Dataset::prior() {
    if (rows_.isEmpty() || cur_ <= 0) { bof_ = true; return; }
    moveTo(cur_ - 1);
    eof_ = false;
}
void Dataset::setRecNo(int row) {
    moveTo(row);
    eof_ = bof_ = rows_.isEmpty();
}

bool Dataset::locateId(qint64 id) {
    int f = fieldIndex(QStringLiteral("id"));
    if (f < 0) return false;
    for (int r = 0; r < rows_.count(); ++r)
        if (rows_.integer(r, f) == id) { setRecNo(r); return true; }
    return false;
}

// The first case-insensitive match wins; -1 when there is none.
int Dataset::fieldIndex(const QString& name) const {
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool Dataset::isDecimalField(int index) const { return index >= 0 && index < decimal_.size() && decimal_[index]; }

QVariant Dataset::valueAt(int row, int pos) const {
    if (row < 0 || row >= rows_.count() || pos < 0 || pos >= fields_.size()) return {};
    return rows_.value(row, pos);
}

QVariant Dataset::value(int pos) const { return valueAt(cur_, pos); }
QVariant Dataset::value(const QString& name) const {
    int i = fieldIndex(name);
    // An unknown name throws here, while valueAt answers a bad position with an invalid QVariant.
    if (i < 0) throw Db::Error(QStringLiteral("字段不存在：") + name);
    return value(i);
}

QString Dataset::textAt(int row, int pos) const {
    // Straight from the store: a list's grid asks for every cell it paints.
    if (row < 0 || row >= rows_.count() || pos < 0 || pos >= fields_.size() || rows_.isNull(row, pos)) return {};
    if (isDecimalField(pos)) return Decimal::fromRaw(rows_.integer(row, pos)).toString();
    return rows_.text(row, pos);
}
QString Dataset::textAt(int row, const QString& name) const { return textAt(row, fieldIndex(name)); }

QString Dataset::text(int pos) const { return textAt(cur_, pos); }
QString Dataset::text(const QString& name) const {
    int i = fieldIndex(name);
    if (i < 0) throw Db::Error(QStringLiteral("字段不存在：") + name);
    return text(i);
}

Decimal Dataset::dec(int pos) const { return Decimal::fromRaw(value(pos).toLongLong()); }
Decimal Dataset::dec(const QString& name) const { return Decimal::fromRaw(value(name).toLongLong()); }
Decimal Dataset::decAt(int row, const QString& name) const {
    return Decimal::fromRaw(valueAt(row, fieldIndex(name)).toLongLong());
}
qint64 Dataset::integer(const QString& name) const { return value(name).toLongLong(); }

// Takes the first identifier after the first "from", case-insensitive. When it is empty, storedRow
// throws and followRows does nothing.
QString Dataset::rowsTable() const {
    static const QRegularExpression re(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    auto m = re.match(sql());
    return m.hasMatch() ? m.captured(1) : QString();
}

// When the removed row was before the current one, the current index moves down to stay on the
// same row; otherwise it stays at the same index, now on the next row, or is clamped. Example:
// with 5 rows and cur_ 4, removing row 4 makes row 3 current.
void Dataset::dropRow(int gone) {
    rows_.remove(gone);
    if (!disabled_) emit rowRemoved(gone);
    else pendingReset_ = true;
    if (rows_.isEmpty()) { cur_ = -1; eof_ = bof_ = true; }
    else if (gone < cur_) --cur_;
    else moveTo(std::min(cur_, rows_.count() - 1));
}

// Reads back the same columns, in the same order, under the dataset's own schemas, so the result
// can replace a held row cell for cell.
QVector<QVariant> Dataset::storedRow(qint64 id) const {
    const QString table = rowsTable();
    if (table.isEmpty() || fields_.isEmpty()) throw Db::Error(QStringLiteral("数据集不可编辑"));
    const Db::Reading books(schemas_);
    Db::Rows r = Db::query(QStringLiteral("select %1 from %2 where id=?").arg(fields_.join(u','), table), {id});
    if (!r.next()) return {};
    QVector<QVariant> row(fields_.size());
    for (int i = 0; i < fields_.size(); ++i) row[i] = r.value(i);
    return row;
}

int Dataset::rowOf(qint64 id) const {
    const int f = fieldIndex(QStringLiteral("id"));
    if (f < 0) return -1;
    for (int r = 0; r < rows_.count(); ++r)
        if (rows_.integer(r, f) == id) return r;
    return -1;
}

void Dataset::adoptRow(qint64 id) {
    if (!open_) throw Db::Error(QStringLiteral("数据表未打开"));
    // Held already (a change notice took it in first): read again and made current.
    if (rowOf(id) >= 0) {
        // refreshRow drops the row when it is no longer stored, so the row is looked up again
        // before it is made current.
        refreshRow(id);
        if (const int r = rowOf(id); r >= 0) setRecNo(r);
        return;
    }
    adoptRow(id, storedRow(id));
}

void Dataset::adoptRow(qint64 id, const QVector<QVariant>& row) {
    if (!open_) throw Db::Error(QStringLiteral("数据表未打开"));
    if (row.isEmpty()) throw Db::Error(QStringLiteral("没有可修改的记录"));
    // A new row is appended at the end; it is not placed according to the pinyin order or the
    // client sort.
    if (row.size() != fields_.size()) throw Db::Error(QStringLiteral("记录的列数不符"));
    if (const int r = rowOf(id); r >= 0) {
        rows_.setRow(r, row);
        if (!disabled_) emit rowChanged(r);
        else pendingReset_ = true;
        setRecNo(r);
        return;
    }
    rows_.append(row);
    cur_ = rows_.count() - 1;
    eof_ = bof_ = false;
    if (!disabled_) { emit rowInserted(cur_); emit currentChanged(cur_); }
    else pendingReset_ = true;
}

void Dataset::refreshRow(qint64 id) {
    const int r = rowOf(id);
    if (r < 0) return;
    QVector<QVariant> row = storedRow(id);
    if (row.isEmpty()) return dropRow(r);
    rows_.setRow(r, row);
    if (!disabled_) emit rowChanged(r);
    else pendingReset_ = true;
}

// ControlsOff turns the per-row signals into one reset.
void Dataset::refreshRows(const QList<qint64>& ids) {
    if (ids.isEmpty()) return;   // nothing changed: the grid is not reset
    ControlsOff off(this);
    for (qint64 id : ids) refreshRow(id);
}

void Dataset::followRows(const QList<qint64>& ids) {
    // With a single id the per-row signals go straight to the controls; with several, one reset
    // covers them all. Ids that are no longer stored and are not held are skipped.
    if (!open_ || ids.isEmpty() || fieldIndex(QStringLiteral("id")) < 0 || rowsTable().isEmpty()) return;
    std::optional<ControlsOff> off;
    if (ids.size() > 1) off.emplace(this);
    for (qint64 id : ids) {
        if (rowOf(id) >= 0) {
            refreshRow(id);
            continue;
        }
        const QVector<QVariant> row = storedRow(id);
        if (row.isEmpty()) continue;
        rows_.append(row);
        // A dataset that was empty gets its first row as the current one.
        if (cur_ < 0) cur_ = 0;
        eof_ = bof_ = false;
        if (!disabled_) emit rowInserted(rows_.count() - 1);
        else pendingReset_ = true;
    }
}

void Dataset::forgetRow(qint64 id) {
    const int r = rowOf(id);
    if (r >= 0) dropRow(r);
}

QList<qint64> Dataset::ids() const {
    QList<qint64> out;
    const int f = fieldIndex(QStringLiteral("id"));
    if (f < 0) return out;
    for (int r = 0; r < rows_.count(); ++r) out << rows_.integer(r, f);
    return out;
}

Decimal Dataset::sum(const QString& field) const {
    Decimal total;
    const int f = fieldIndex(field);
    if (!open_ || f < 0) return total;
    // Each cell is read as a raw ten-thousandth count and added to the total with Decimal
    // arithmetic.
    for (int r = 0; r < rows_.count(); ++r) total += Decimal::fromRaw(rows_.integer(r, f));
    return total;
}

void Dataset::setSort(const QString& expr) {
    sort_ = expr.trimmed();
    applySort();
    notifyReset();
}

// Example: "mc DESC" sorts by field "mc", descending. An unknown field leaves the rows as they
// are, because sortRows returns at once when the index is negative.
void Dataset::applySort() {
    if (sort_.isEmpty() || rows_.isEmpty()) return;
    QString field = sort_;
    bool desc = false;
    if (sort_.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) { desc = true; field.chop(5); }
    else if (sort_.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) field.chop(4);
    const int pos = sortRows(fieldIndex(field.trimmed()), desc, cur_);
    if (cur_ >= 0) cur_ = pos;
}

// Returns the new index of `row` after reordering; -1, or a row that is not found, comes back
// unchanged.
int Dataset::sortRows(int f, bool desc, int row) {
    if (f < 0 || rows_.isEmpty()) return row;
    // Texts are prepared once per row, not at every comparison; the order is sorted, and the
    // rows moved once at the end.
    const int n = rows_.count();
    // Per row: null (first), a number (its value), or a text (its key).
    enum : quint8 { Null, Number, Text };
    std::vector<quint8> kind(static_cast<size_t>(n));
    std::vector<double> numbers;
    std::vector<std::optional<Collation::SortKey>> keys(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        if (rows_.isNull(r, f)) kind[size_t(r)] = Null;
        else if (rows_.isNumber(r, f)) {
            kind[size_t(r)] = Number;
            // The numbers vector is allocated only once the first numeric cell appears.
            if (numbers.empty()) numbers.resize(size_t(n));
            numbers[size_t(r)] = rows_.value(r, f).toDouble();
        } else {
            kind[size_t(r)] = Text;
            keys[size_t(r)].emplace(rows_.text(r, f));
        }
    }
    auto less = [&](int a, int b) {
        const quint8 ka = kind[size_t(a)], kb = kind[size_t(b)];
        if (ka == Text && kb == Text) return *keys[size_t(a)] < *keys[size_t(b)];
        // Nulls sort before everything else when ascending; the descending sort swaps the
        // arguments, so nulls end up last.
        if (ka == Null || kb == Null) return ka == Null && kb != Null;
        if (ka == Number && kb == Number) return numbers[size_t(a)] < numbers[size_t(b)];
        // A number among texts sorts by its text.
        const Collation::SortKey kx = ka == Text ? *keys[size_t(a)] : Collation::SortKey(rows_.text(a, f));
        const Collation::SortKey ky = kb == Text ? *keys[size_t(b)] : Collation::SortKey(rows_.text(b, f));
        return kx < ky;
    };
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    if (desc) std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
    else std::stable_sort(order.begin(), order.end(), less);
    rows_.reorder(order);
    const auto at = std::find(order.begin(), order.end(), row);
    return at == order.end() ? row : int(at - order.begin());
}

// Calls nest: each disable needs its own enable.
void Dataset::disableControls() { ++disabled_; }

// Once the count is back to zero, a reset is always sent, whether or not one was pending, followed
// by currentChanged for the current row.
void Dataset::enableControls() {
    if (disabled_ > 0) --disabled_;
    if (disabled_ == 0) {
        pendingReset_ = false;
        emit reset();
        if (cur_ >= 0) emit currentChanged(cur_);
    }
}

void Dataset::notifyReset() {
    if (disabled_) { pendingReset_ = true; return; }
    emit reset();
}
