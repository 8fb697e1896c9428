/*
 * Keeps a table's rows column by column: each column starts unset and takes the kind of its first
 * non-null value, holding integers, doubles or text bytes in flat vectors with a parallel null
 * flag per row. A value that does not fit (another type, a second null type, text over
 * LongestText) turns the column into plain QVariants for good, converting what it already holds.
 * Text lives in one byte buffer per column, addressed by spans; overwritten or removed text is
 * counted as dead and the buffer is rebuilt once enough is dead. Rows are read through at(), so
 * reorder() and remove() can work on an index vector instead of moving cells.
 */
#include "data/rowstore.h"

namespace {


// An index past the end is ignored, so a column can call this on every storage vector whatever its
// kind.
template <typename T>
void erased(std::vector<T>& v, size_t i) {
    if (i < v.size()) v.erase(v.begin() + qptrdiff(i));
}

} // namespace

// int and qlonglong share the Int storage as 64-bit values; the column's `type` remembers which to
// give back.
RowStore::Column::Kind RowStore::Column::kindOf(int typeId) {
    switch (typeId) {
    case QMetaType::LongLong:
    case QMetaType::Int: return Kind::Int;
    case QMetaType::Double: return Kind::Real;
    case QMetaType::QString:
    case QMetaType::QByteArray: return Kind::Text;   // their bytes; `type` tells which
    default: return Kind::Variant;
    }
}

// The first null fixes the column's null type; a later null of another type does not fit. A
// non-null value that maps to Variant never fits an unset column, and a set column takes only its
// exact metatype, so an int in a qlonglong column does not fit.
bool RowStore::Column::fits(const QVariant& v) {
    if (kind == Kind::Variant) return true;
    if (v.isNull()) {
        if (!hasNullType) {
            nullType = v.metaType();
            hasNullType = true;
        }
        return v.metaType() == nullType;
    }
    const Kind k = kindOf(v.typeId());
    if (kind == Kind::Unset) {
        if (k == Kind::Variant) return false;
        // The nulls so far get their places in the column's own storage.
        kind = k;
        type = v.metaType();
        // Example: three nulls before the first integer give ints three zeros, one per null
        // already in nulls.
        const size_t n = nulls.size();
        if (k == Kind::Int) ints.resize(n);
        else if (k == Kind::Real) reals.resize(n);
        else spans.resize(n, Span{0, 0});
        return true;
    }
    return k == kind && v.metaType() == type;
}

void RowStore::Column::push(const QVariant& v) {
    // The common case first: a value of the column's own type.
    if (kind != Kind::Variant && kind != Kind::Unset && v.metaType() == type && !v.isNull()) {
        switch (kind) {
        case Kind::Int:
            ints.push_back(type.id() == QMetaType::Int ? *static_cast<const int*>(v.constData())
                                                       : *static_cast<const qlonglong*>(v.constData()));
            break;
        case Kind::Real: reals.push_back(*static_cast<const double*>(v.constData())); break;
        default: {
            const QByteArray b = type.id() == QMetaType::QByteArray ? *static_cast<const QByteArray*>(v.constData())
                                                                   : static_cast<const QString*>(v.constData())->toUtf8();
            // Text over LongestText is not put in the buffer: the column becomes variants and
            // keeps the value as is.
            if (b.size() > LongestText) {
                toVariants();
                vars.push_back(v);
                return;
            }
            spans.push_back(place(b.constData(), b.size()));
            break;
        }
        }
        nulls.push_back(false);
        return;
    }
    // An unset column takes a null here only as a flag in nulls; grow() adds no storage for it.
    if (!fits(v)) toVariants();
    grow();
    store(kind == Kind::Variant ? vars.size() - 1 : nulls.size() - 1, v);
}

void RowStore::Column::grow() {
    switch (kind) {
    case Kind::Variant: vars.emplace_back(); return;
    case Kind::Int: ints.push_back(0); break;
    case Kind::Real: reals.push_back(0); break;
    case Kind::Text: spans.push_back(Span{0, 0}); break;
    case Kind::Unset: break;
    }
    nulls.push_back(true);
}

void RowStore::Column::store(size_t i, const QVariant& v) {
    if (kind == Kind::Variant) { vars[i] = v; return; }
    const bool null = v.isNull();
    nulls[i] = null;
    switch (kind) {
    case Kind::Int: ints[i] = null ? 0 : v.toLongLong(); break;
    case Kind::Real: reals[i] = null ? 0 : v.toDouble(); break;
    case Kind::Text: {
        // The old text's bytes stay in the buffer as dead space; the new text goes to the end.
        dead += spans[i].size;
        spans[i] = Span{0, 0};
        if (null) break;
        const QByteArray b = type.id() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        if (b.size() > LongestText) {
            toVariants();
            vars[i] = v;
            return;
        }
        spans[i] = place(b.constData(), b.size());
        // Only a rewrite can create dead bytes that compact() acts on; remove() counts them but
        // does not compact.
        compact();
        break;
    }
    default: break;
    }
}

void RowStore::Column::put(size_t i, const QVariant& v) {
    if (!fits(v)) toVariants();
    store(i, v);
}

QVariant RowStore::Column::value(size_t i) const {
    if (kind == Kind::Variant) return vars[i];
    // Nulls come back typed with the column's null type, not as invalid QVariants.
    if (nulls[i]) return QVariant(nullType);
    switch (kind) {
    case Kind::Int: return type.id() == QMetaType::Int ? QVariant(int(ints[i])) : QVariant(qlonglong(ints[i]));
    case Kind::Real: return reals[i];
    case Kind::Text:
        // The returned QByteArray is a copy of the span's bytes.
        if (type.id() == QMetaType::QByteArray) return QByteArray(bytes.data() + spans[i].at, qsizetype(spans[i].size));
        return textAt(i);
    default: return {};
    }
}

RowStore::Column::Span RowStore::Column::place(const char* utf8, qsizetype size) {
    Span s{0, 0};
    s.at = quint64(bytes.size());
    s.size = quint64(size);
    bytes.insert(bytes.end(), utf8, utf8 + size);
    return s;
}

bool RowStore::Column::pushText(const char* utf8, qsizetype size, QMetaType as) {
    // Unlike push(), this fixes an unset column's kind from raw bytes without building a QVariant;
    // false sends the caller to the QVariant path.
    if (kind == Kind::Unset && size <= LongestText) {
        kind = Kind::Text;
        type = as;
        spans.resize(nulls.size(), Span{0, 0});
    }
    if (kind != Kind::Text || type != as || size > LongestText) return false;
    spans.push_back(place(utf8, size));
    nulls.push_back(false);
    return true;
}

void RowStore::Column::compact() {
    // Example: 10000 bytes with 5000 dead rebuilds; 3000 dead of 4000 does not, being under 4096.
    if (dead >= 4096 && dead >= bytes.size() / 2) rebuild();
}

void RowStore::Column::rebuild() {
    std::vector<char> out;
    out.reserve(bytes.size() - dead);
    // Spans are copied in row order, so the new buffer holds only the live bytes of rows still
    // present.
    for (Span& s : spans) {
        const quint64 at = out.size();
        out.insert(out.end(), bytes.begin() + qptrdiff(s.at), bytes.begin() + qptrdiff(s.at + s.size));
        s.at = at;
    }
    bytes = std::move(out);
    dead = 0;
}

void RowStore::Column::toVariants() {
    std::vector<QVariant> out;
    out.reserve(nulls.size());
    // Every cell is read through value() before the typed storage is cleared, so nulls keep their
    // null type. Nothing here turns a Variant column back.
    for (size_t i = 0; i < nulls.size(); ++i) out.push_back(value(i));
    ints = {};
    reals = {};
    spans = {};
    bytes = {};
    dead = 0;
    nulls = {};
    vars = std::move(out);
    kind = Kind::Variant;
}

void RowStore::Column::remove(size_t i) {
    erased(ints, i);
    erased(reals, i);
    if (i < spans.size()) dead += spans[i].size;
    erased(spans, i);
    erased(vars, i);
    if (i < nulls.size()) nulls.erase(nulls.begin() + qptrdiff(i));
}


void RowStore::reset(int columns) {
    cols_.clear();
    // A negative count gives no columns.
    cols_.resize(size_t(std::max(0, columns)));
    at_.clear();
    held_ = 0;
    count_ = 0;
}

void RowStore::append(const Row& row) {
    // Missing cells are null QVariants of no type.
    appendWith([&](int c) { return c < row.size() ? row[c] : QVariant(); });
}

void RowStore::setRow(int r, const Row& cells) {
    const size_t i = at(r);
    // A short row's missing cells are written as QVariant(); if the column's null type differs,
    // fits() fails and the column becomes variants.
    for (size_t c = 0; c < cols_.size(); ++c) cols_[c].put(i, c < size_t(cells.size()) ? cells[qsizetype(c)] : QVariant());
}

void RowStore::remove(int r) {
    if (r < 0 || r >= count_) return;
    // With no index vector, rows are physically erased from every column; with one, only the index
    // goes and the cells stay in the columns, counted by held_.
    if (at_.empty()) {
        for (Column& c : cols_) c.remove(size_t(r));
        --held_;
    } else {
        at_.erase(at_.begin() + r);
    }
    --count_;
}

void RowStore::reorder(const std::vector<int>& order) {
    std::vector<int> at(order.size());
    // Each new position maps through the current at(), so successive reorders compose.
    for (size_t i = 0; i < order.size(); ++i) at[i] = int(this->at(order[i]));
    at_ = std::move(at);
}

RowStore::Row RowStore::row(int r) const {
    Row out;
    out.reserve(qsizetype(cols_.size()));
    for (const Column& c : cols_) out.append(c.value(at(r)));
    return out;
}

QVariant RowStore::value(int r, int c) const { return cols_[size_t(c)].value(at(r)); }

bool RowStore::isNull(int r, int c) const {
    const Column& col = cols_[size_t(c)];
    const size_t i = at(r);
    // A Variant column has no null flags; the stored QVariant answers.
    return col.kind == Column::Kind::Variant ? col.vars[i].isNull() : bool(col.nulls[i]);
}

bool RowStore::isNumber(int r, int c) const {
    const Column& col = cols_[size_t(c)];
    const size_t i = at(r);
    switch (col.kind) {
    case Column::Kind::Int:
    case Column::Kind::Real: return !col.nulls[i];
    case Column::Kind::Variant: {
        const Column::Kind k = Column::kindOf(col.vars[i].typeId());
        return k == Column::Kind::Int || k == Column::Kind::Real;
    }
    default: return false;
    }
}

qint64 RowStore::integer(int r, int c) const {
    const Column& col = cols_[size_t(c)];
    const size_t i = at(r);
    // Only a non-null Int cell is read directly; anything else converts, a null giving 0.
    if (col.kind == Column::Kind::Int && !col.nulls[i]) return col.ints[i];
    return col.value(i).toLongLong();
}

QString RowStore::text(int r, int c) const {
    const Column& col = cols_[size_t(c)];
    const size_t i = at(r);
    // Only QString text columns decode straight from the buffer; byte-array text goes through
    // QVariant::toString().
    if (col.kind == Column::Kind::Text && !col.nulls[i] && col.type.id() == QMetaType::QString) return col.textAt(i);
    return col.value(i).toString();
}

QByteArrayView RowStore::bytes(int r, int c) const {
    const Column& col = cols_[size_t(c)];
    const size_t i = at(r);
    // The view points into the column's buffer: any later push or rewrite that grows or rebuilds
    // it invalidates the view. Null and non-text cells give an empty view.
    if (col.kind != Column::Kind::Text || col.nulls[i]) return {};
    return QByteArrayView(col.bytes.data() + col.spans[i].at, qsizetype(col.spans[i].size));
}

void RowStore::removeColumn(int c) {
    if (c >= 0 && size_t(c) < cols_.size()) cols_.erase(cols_.begin() + c);
}

void RowStore::pushInteger(int c, qint64 v) {
    Column& col = cols_[size_t(c)];
    // Only a qlonglong Int column takes the raw value; an int column would not fit a qlonglong and
    // becomes variants through push().
    if (col.kind == Column::Kind::Int && col.type.id() == QMetaType::LongLong) {
        col.ints.push_back(v);
        col.nulls.push_back(false);
        return;
    }
    col.push(QVariant(qlonglong(v)));
}

void RowStore::pushText(int c, const char* utf8, qsizetype size) {
    Column& col = cols_[size_t(c)];
    // Falls back to a QString when the column is not QString text or the text is too long.
    if (!col.pushText(utf8, size, QMetaType::fromType<QString>())) col.push(QString::fromUtf8(utf8, size));
}

void RowStore::pushBlob(int c, const char* data, qsizetype size) {
    Column& col = cols_[size_t(c)];
    if (!col.pushText(data, size, QMetaType::fromType<QByteArray>())) col.push(QByteArray(data, size));
}

void RowStore::pushNull(int c, QMetaType type) {
    Column& col = cols_[size_t(c)];
    // With the same null type already fixed, the null is appended without building and checking a
    // QVariant.
    if (col.kind != Column::Kind::Variant && col.hasNullType && col.nullType == type) col.grow();
    else col.push(QVariant(type));
}
