#pragma once
// A result's rows held column by column: integers as 64-bit numbers, doubles as doubles,
// texts as their UTF-8 bytes (byte arrays as themselves) one after another in one block per
// column, a null as one bit;
// a QVariant or QString is made only when a cell is asked for. A list of 100,000 goods then
// costs about its texts and eight bytes a number or text, not a variant and a heap block a
// cell. A column whose cells do not share one type (SQLite allows it) keeps them as
// variants; every cell comes back as it went in, type and null included.
#include <QString>
#include <QVariant>
#include <QVector>

#include <vector>

class RowStore {
public:
    using Row = QVector<QVariant>;

    void reset(int columns);   // no rows
    void clear() { reset(0); }
    int count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }

    void append(const Row& row);   // one cell a column
    // Appends a row cell by cell: cell(column) gives each column's value.
    template <typename Cell>
    void appendWith(Cell&& cell) {
        for (size_t c = 0; c < cols_.size(); ++c) cols_[c].push(cell(int(c)));
        endRow();
    }
    // Appends a row cell by cell, as the engine gives them (column by column, then endRow()):
    // no variant is made where the column holds the type itself.
    void pushInteger(int column, qint64 v);
    void pushText(int column, const char* utf8, qsizetype size);
    void pushBlob(int column, const char* data, qsizetype size);
    void pushNull(int column, QMetaType type);
    void pushValue(int column, const QVariant& v) { cols_[size_t(column)].push(v); }
    void endRow() {
        if (!at_.empty()) at_.push_back(int(held_));
        ++held_;
        ++count_;
    }
    void setRow(int row, const Row& cells);
    void remove(int row);
    // Row i becomes the old row order[i]; `order` holds every row once. The cells stay where
    // they lie, the rows are looked up through the order (a million rows are not moved).
    void reorder(const std::vector<int>& order);

    Row row(int row) const;
    QVariant value(int row, int column) const;
    bool isNull(int row, int column) const;
    bool isNumber(int row, int column) const;    // an integer or a double
    // value(row, column).toLongLong() and .toString(), without the variant where the column
    // holds the type itself.
    qint64 integer(int row, int column) const;
    QString text(int row, int column) const;
    // The bytes of a text (UTF-8) or bytes cell held as such; empty for a null or other cell.
    QByteArrayView bytes(int row, int column) const;
    // Drops a column from every row.
    void removeColumn(int column);

private:
    struct Column {
        enum class Kind : quint8 { Unset, Int, Real, Text, Variant };
        Kind kind = Kind::Unset;      // Unset: only nulls so far
        QMetaType type;               // of the values held natively
        QMetaType nullType;           // of the null cells
        bool hasNullType = false;
        std::vector<qint64> ints;
        std::vector<double> reals;
        // Text: each cell's place in `bytes`; bytes of cells written over or removed stay
        // until they are as many as the live ones.
        struct Span {
            quint64 at : 40;
            quint64 size : 24;
        };
        static constexpr qsizetype LongestText = (qsizetype(1) << 24) - 1;
        std::vector<Span> spans;
        std::vector<char> bytes;
        size_t dead = 0;
        std::vector<QVariant> vars;
        std::vector<bool> nulls;      // not kept for Variant

        static Kind kindOf(int typeId);
        bool fits(const QVariant& v);   // settles the kind on the first value
        void push(const QVariant& v);
        bool pushText(const char* utf8, qsizetype size, QMetaType as);   // false: not a column of those
        Span place(const char* utf8, qsizetype size);
        QString textAt(size_t i) const {
            return QString::fromUtf8(bytes.data() + spans[i].at, qsizetype(spans[i].size));
        }
        void compact();   // when the dead bytes are as many as the live ones
        void rebuild();   // the live bytes only, in row order
        void grow();
        void store(size_t i, const QVariant& v);
        void put(size_t i, const QVariant& v);   // store(), first making the column variants if it must
        QVariant value(size_t i) const;
        void toVariants();
        void remove(size_t i);
    };
    // Where row r's cells lie: at_[r] once reordered (rows removed since leave their cells
    // unreached), r otherwise.
    size_t at(int r) const { return at_.empty() ? size_t(r) : size_t(at_[size_t(r)]); }

    std::vector<Column> cols_;
    std::vector<int> at_;
    size_t held_ = 0;   // rows' cells held, reached or not
    int count_ = 0;
};
