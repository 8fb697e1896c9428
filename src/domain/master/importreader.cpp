/*
 * Reads one named sheet of a workbook, from either a binary compound-file workbook (BIFF8 records
 * read through libgsf) or a zip of XML parts, into a Sheet of rows and cells. Both readers send
 * each cell they find to a SheetBuilder. The builder enforces the row, column, cell and text
 * limits, drops empty cells and sorts the rest by row and then column, so Row::at and Sheet::row
 * can binary-search. Binary cells whose number format shows a date or time become text. The public
 * functions sniff the format from the first eight bytes, then read either a file's bytes or bytes
 * already in memory. Every failure writes its reason through `why`.
 */
#include "domain/master/importreader.h"

#include "data/ziparchive.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Import {

// Binary search by column. It relies on cells being sorted by column, which SheetBuilder::finish
// guarantees. A missing column returns a reference to one shared static empty Cell, never a
// dangling one.
const Cell& Row::at(int column) const {
    static const Cell empty;
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const QPair<int, Cell>& c, int col) { return c.first < col; });
    return it != cells.end() && it->first == column ? it->second : empty;
}

// Rows are sorted by number, so this is a binary search. A row with no stored cells has no entry
// and gives nullptr, so callers must check for it.
const Row* Sheet::row(int number) const {
    auto it = std::lower_bound(rows.begin(), rows.end(), number, [](const Row& r, int n) { return r.number < n; });
    return it != rows.end() && it->number == number ? &*it : nullptr;
}

namespace {

// Writes the reason only when a target was given. It always returns false, so callers can write
// `return fail(why, ...)`.
bool fail(QString* why, const QString& text) {
    if (why) *why = text;
    return false;
}

// Sheet names match without regard to case, so a wanted "Sheet1" also finds "SHEET1". The first
// match in workbook order wins.
bool sameSheetName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const QString Damaged = QStringLiteral("Excel文件的工作表已损坏");

// Collects the cells as the file gives them, in any order, and keeps the last value of a
// cell given twice. Empty cells (empty strings included) take no room.
class SheetBuilder {
public:
    explicit SheetBuilder(QString* why) : why_(why) {}

    // The limits are checked before the empty-cell skips, so an empty cell at an out-of-range row
    // or column still fails the whole sheet. After the first failure every put returns false
    // without recording anything.
    bool put(qint64 row, qint64 col, Cell cell) {
        if (failed_) return false;
        if (row < 0 || col < 0) return setFailed(Damaged);
        if (row >= MaxRows) return setFailed(QStringLiteral("工作表超过%1行").arg(MaxRows));
        if (col >= MaxColumns) return setFailed(QStringLiteral("工作表超过%1列").arg(MaxColumns));
        // Empty text, non-finite numbers and Empty cells return true without taking a slot, so
        // they never count against MaxCells.
        if (cell.kind == Cell::Text && cell.text.isEmpty()) return true;
        if (cell.kind == Cell::Number && !std::isfinite(cell.number)) return true;
        if (cell.kind == Cell::Empty) return true;
        if (cell.kind == Cell::Text && cell.text.size() > MaxTextLength)
            return setFailed(QStringLiteral("单元格的文字超过%1个字符").arg(MaxTextLength));
        // Cells are counted as they arrive, duplicates included, because duplicates are dropped
        // only in finish.
        if (int(items_.size()) >= MaxCells) return setFailed(QStringLiteral("工作表超过%1个单元格").arg(MaxCells));
        items_.push_back({int(row), int(col), std::move(cell)});
        return true;
    }

    bool failed() const { return failed_; }
    // Only the first failure's reason is kept. Later setFailed calls leave `why` as it was.
    bool setFailed(const QString& text) {
        if (!failed_) fail(why_, text);
        failed_ = true;
        return false;
    }

    // Replaces out->rows completely and empties the builder, so the builder is meant to be
    // finished once.
    void finish(Sheet* out) {
        out->rows.clear();
        // The sort is stable, so cells with the same row and column keep their arrival order.
        // Skipping a cell whose successor has the same position then keeps the last one: putting
        // (0,0,"a") and then (0,0,"b") stores "b".
        std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        });
        for (size_t i = 0; i < items_.size(); ++i) {
            Item& it = items_[i];
            if (i + 1 < items_.size() && items_[i + 1].row == it.row && items_[i + 1].col == it.col) continue;
            // A new Row starts whenever the row number changes. Because the items are sorted, each
            // row number appears once and its cells come out in ascending column order.
            if (out->rows.isEmpty() || out->rows.last().number != it.row) out->rows.append(Row{it.row, {}});
            out->rows.last().cells.append({it.col, std::move(it.cell)});
        }
        items_.clear();
    }

private:
    struct Item {
        int row;
        int col;
        Cell cell;
    };
    std::vector<Item> items_;
    QString* why_;
    bool failed_ = false;
};

Cell textCell(QString text) {
    Cell c;
    c.kind = Cell::Text;
    c.text = std::move(text);
    return c;
}

Cell numberCell(double d) {
    Cell c;
    c.kind = Cell::Number;
    c.number = d;
    return c;
}

// ------------------------------------------------------------------ .xls (BIFF8 records)

// Little-endian reads; the callers check the bounds first.
inline unsigned u16(const uchar* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
// Built from two u16 reads, so p must have four readable bytes. f64 needs eight and reinterprets
// them as an IEEE double through memcpy.
inline quint32 u32(const uchar* p) { return quint32(u16(p)) | quint32(u16(p + 2)) << 16; }
inline double f64(const uchar* p) {
    quint64 bits = quint64(u32(p)) | quint64(u32(p + 4)) << 32;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// An RK number: a 30-bit integer or the high 30 bits of a double, maybe divided by 100.
double rkValue(quint32 rk) {
    double d;
    // Bit 1 set means a signed 30-bit integer in the top bits; otherwise the top 30 bits are the
    // high bits of a double with the low 32 bits zero. Bit 0 divides by 100. Example: 406 has bit
    // 1 set, so it gives 406 >> 2 = 101; 407 also has bit 0 set, so it gives 1.01.
    if (rk & 2) {
        d = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&d, &bits, sizeof d);
    }
    return (rk & 1) ? d / 100 : d;
}

enum : unsigned {
    RecFormula = 0x0006, RecEof = 0x000A, RecFilePass = 0x002F, RecDateMode = 0x0022, RecContinue = 0x003C,
    RecBoundSheet = 0x0085, RecMulRk = 0x00BD, RecRString = 0x00D6, RecXf = 0x00E0, RecSst = 0x00FC,
    RecLabelSst = 0x00FD, RecNumber = 0x0203, RecLabel = 0x0204, RecBoolErr = 0x0205, RecString = 0x0207,
    RecRk = 0x027E, RecFormat = 0x041E, RecBof = 0x0809,
};

struct Record {
    unsigned type = 0;
    const uchar* data = nullptr;
    unsigned size = 0;
    qint64 next = 0;   // offset of the following record
};

// The records of the workbook stream, each checked to lie inside it.
class Records {
public:
    explicit Records(const QByteArray& stream)
        : p_(reinterpret_cast<const uchar*>(stream.constData())), n_(stream.size()) {}

    // Each record is a 2-byte type and a 2-byte size followed by that many bytes. A header or body
    // that runs past the end of the stream gives false, and the caller's record loop then stops
    // there.
    bool at(qint64 offset, Record* r) const {
        if (offset < 0 || offset + 4 > n_) return false;
        const unsigned size = u16(p_ + offset + 2);
        if (offset + 4 + size > n_) return false;
        *r = {u16(p_ + offset), p_ + offset + 4, size, offset + 4 + size};
        return true;
    }

private:
    const uchar* p_;
    qint64 n_;
};

// Reads across a record and the CONTINUE records after it. Where the characters of a
// string go on in the next record, that record starts with a new flags byte.
class Pieces {
public:
    // Gathers the first record and every CONTINUE record that follows it. end_ points past the
    // last of them, so callers resume after the whole group and don't misread CONTINUE data as new
    // records.
    Pieces(const Records& records, const Record& first) {
        pieces_.push_back({first.data, first.size});
        Record r;
        qint64 at = first.next;
        while (records.at(at, &r) && r.type == RecContinue) {
            pieces_.push_back({r.data, r.size});
            at = r.next;
        }
        end_ = at;
    }
    qint64 end() const { return end_; }   // offset of the record after the last piece

    // ready() moves past exhausted pieces, so byte reads cross record boundaries without any flags
    // byte. Only chars() handles the flags byte at a continuation.
    bool byte(unsigned* v) {
        if (!ready()) return false;
        *v = pieces_[i_].data[off_++];
        return true;
    }
    bool u16v(unsigned* v) {
        unsigned a, b;
        if (!byte(&a) || !byte(&b)) return false;
        *v = a | b << 8;
        return true;
    }
    bool u32v(quint32* v) {
        unsigned a, b;
        if (!u16v(&a) || !u16v(&b)) return false;
        *v = quint32(a) | quint32(b) << 16;
        return true;
    }
    // Skips n bytes across piece boundaries. It fails when the pieces run out first, and that
    // makes a truncated rich-text or extension tail an error.
    bool skip(quint64 n) {
        while (n > 0) {
            if (!ready()) return false;
            const quint64 take = std::min<quint64>(n, pieces_[i_].size - off_);
            off_ += unsigned(take);
            n -= take;
        }
        return true;
    }
    // `count` characters, one or two bytes each as `wide` says.
    bool chars(unsigned count, bool wide, QString* out) {
        out->reserve(int(count));
        while (count > 0) {
            // When a string continues into the next piece, the first byte of that piece is a fresh
            // flags byte, and its bit 0 chooses the width for the rest of the string.
            if (off_ >= pieces_[i_].size) {
                if (++i_ >= pieces_.size() || pieces_[i_].size == 0) return false;
                off_ = 0;
                wide = pieces_[i_].data[off_++] & 1;
            }
            const unsigned left = pieces_[i_].size - off_;
            const unsigned take = std::min(count, wide ? left / 2 : left);
            // If the piece has one byte left while reading 2-byte characters, left / 2 is 0. That
            // is treated as damage rather than splitting a character.
            if (take == 0) return false;   // half a character at the end of a record
            const uchar* p = pieces_[i_].data + off_;
            for (unsigned k = 0; k < take; ++k)
                out->append(QChar(char16_t(wide ? u16(p + 2 * k) : p[k])));
            off_ += wide ? 2 * take : take;
            count -= take;
        }
        return true;
    }
    // A string of the SST or of a STRING record: count, flags, [runs], [extension], characters.
    bool string(bool longCount, QString* out) {
        // Header layout: a character count (1 or 2 bytes), a flags byte, a 2-byte run count if
        // flag 0x08 is set, and a 4-byte extension size if flag 0x04 is set. The characters
        // follow, then 4 bytes per run and then the extension bytes, which are skipped.
        unsigned count, flags, runs = 0;
        quint32 ext = 0;
        if (longCount ? !u16v(&count) : !byte(&count)) return false;
        if (!byte(&flags)) return false;
        if ((flags & 0x08) && !u16v(&runs)) return false;
        if ((flags & 0x04) && !u32v(&ext)) return false;
        out->clear();
        if (!chars(count, flags & 1, out)) return false;
        return skip(quint64(runs) * 4) && skip(ext);
    }

private:
    bool ready() {
        while (i_ < pieces_.size() && off_ >= pieces_[i_].size) {
            ++i_;
            off_ = 0;
        }
        return i_ < pieces_.size();
    }
    struct Piece {
        const uchar* data;
        unsigned size;
    };
    std::vector<Piece> pieces_;
    size_t i_ = 0;
    unsigned off_ = 0;
    qint64 end_ = 0;
};

// A string inside one record at `at`: 8- or 16-bit count, flags, characters.
bool recordString(const Record& r, unsigned at, bool longCount, QString* out) {
    // Unlike Pieces::string, this stays within one record. It supports no runs or extension data,
    // only the flags byte's width bit. A declared count that does not fit in the remaining bytes
    // fails instead of reading past the record.
    const unsigned head = longCount ? 3 : 2;
    if (at + head > r.size) return false;
    const unsigned count = longCount ? u16(r.data + at) : r.data[at];
    const bool wide = r.data[at + head - 1] & 1;
    const uchar* p = r.data + at + head;
    const unsigned room = r.size - at - head;
    if ((wide ? 2ull : 1ull) * count > room) return false;
    out->clear();
    out->reserve(int(count));
    for (unsigned k = 0; k < count; ++k) out->append(QChar(char16_t(wide ? u16(p + 2 * k) : p[k])));
    return true;
}

// Number formats that show a date or a time: the built-in ones (Chinese builds of Excel
// number their date formats 27–36 and 50–58) and any custom format with date letters.
enum class DateKind { None, Date, Time, DateTime };

// Built-in format numbers are matched by range first. Only numbers outside those ranges are looked
// up among the workbook's FORMAT records; an unknown number means no date.
DateKind dateKindOf(unsigned format, const QHash<unsigned, QString>& custom) {
    if ((format >= 14 && format <= 17) || (format >= 27 && format <= 31) || (format >= 34 && format <= 36)
        || (format >= 50 && format <= 58))
        return DateKind::Date;
    if (format == 22) return DateKind::DateTime;
    if ((format >= 18 && format <= 21) || format == 32 || format == 33 || (format >= 45 && format <= 47))
        return DateKind::Time;
    const auto it = custom.constFind(format);
    if (it == custom.constEnd()) return DateKind::None;
    // Quoted text, escaped characters and bracketed sections such as colours are ignored. "m"
    // counts as a date letter unless an h or s has already appeared, so "yyyy-mm-dd" is Date and
    // "hh:mm" is Time.
    bool date = false, time = false, quoted = false, bracket = false;
    for (int i = 0; i < it->size(); ++i) {
        const QChar c = it->at(i).toLower();
        if (c == u'"') quoted = !quoted;
        else if (quoted) continue;
        else if (c == u'\\' || c == u'_' || c == u'*') ++i;   // the next character is shown as is
        else if (c == u'[') bracket = true;
        else if (c == u']') bracket = false;
        else if (bracket) continue;
        else if (c == u'y' || c == u'd') date = true;
        else if (c == u'h' || c == u's') time = true;
        else if (c == u'm' && !time) date = true;
    }
    // Example: "yyyy-mm-dd hh:mm" sets both flags and gives DateTime.
    return date && time ? DateKind::DateTime : date ? DateKind::Date : time ? DateKind::Time : DateKind::None;
}

QString dateText(double serial, bool from1904, DateKind kind) {
    // Negative and out-of-range serials give an empty string, which SheetBuilder::put then drops
    // as an empty cell.
    if (!(serial >= 0 && serial < 2958466)) return {};   // NaN, before 1900 or after 9999-12-31
    qint64 day = qint64(std::floor(serial));
    // The fraction of a day is rounded to whole seconds. A value that rounds up to 86400 moves to
    // the next day's midnight. Example: 45000.5 gives day 45000 and 43200 seconds, "12:00:00".
    qint64 seconds = qint64(std::llround((serial - double(day)) * 86400));
    if (seconds >= 86400) { ++day; seconds -= 86400; }
    QDate date;
    // In the 1900 system every serial from 60 up is lowered by one to skip the nonexistent
    // 1900-02-29. So serial 59 and serial 60 both give 1900-02-28, and 61 gives 1900-03-01.
    if (from1904) date = QDate(1904, 1, 1).addDays(day);
    else date = QDate(1899, 12, 31).addDays(day >= 60 ? day - 1 : day);   // Excel's 1900-02-29
    const QString d = date.toString(QStringLiteral("yyyy-MM-dd"));
    const QString t = QStringLiteral("%1:%2:%3").arg(seconds / 3600, 2, 10, QChar(u'0'))
                          .arg(seconds / 60 % 60, 2, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0'));
    switch (kind) {
    case DateKind::Date: return d;
    case DateKind::Time: return t;
    case DateKind::DateTime: return d + u' ' + t;
    case DateKind::None: break;
    }
    return {};
}

// Holds the workbook globals that readXlsCells needs: the stream the sheet offsets point into, the
// shared strings that cells index, and the XF-to-format table used for dates.
struct XlsBook {
    QByteArray stream;
    QStringList sheetNames;
    QVector<qint64> sheetOffsets;   // -1: not a worksheet
    QStringList strings;
    // The number format of each XF record, in the order read; a cell's XF index selects one.
    QVector<unsigned> xfFormats;
    QHash<unsigned, QString> formats;
    bool from1904 = false;

    // An XF index with no XF record, or a format that is not a date, keeps the number as a number.
    // A date-formatted value becomes text in dateText's layout.
    Cell number(double value, unsigned xf) const {
        if (xf < unsigned(xfFormats.size())) {
            const DateKind kind = dateKindOf(xfFormats[int(xf)], formats);
            if (kind != DateKind::None) return textCell(dateText(value, from1904, kind));
        }
        return numberCell(value);
    }
};

// Releases libgsf objects when a GPtr goes out of scope, so each early return below frees what was
// opened.
struct GObjectUnref {
    void operator()(void* p) const { if (p) g_object_unref(p); }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// The workbook stream of the compound file, through libgsf.
bool workbookStream(const QByteArray& data, QByteArray* out, QString* why) {
    // libgsf is initialised on the first call only, through the static local.
    static const bool initialised = (gsf_init(), true);
    (void)initialised;
    GPtr<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(data.constData()), data.size(), FALSE));
    if (!input) return fail(why, QStringLiteral("无法读取Excel文件"));
    GError* error = nullptr;
    GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &error));
    if (error) g_error_free(error);
    if (!ole) return fail(why, QStringLiteral("无法读取Excel文件"));
    GPtr<GsfInput> stream;
    bool older = false;
    // Takes the first child named "Workbook", ignoring case. A "Book" stream alone marks an older
    // binary format, which gets its own message.
    for (int i = 0, n = gsf_infile_num_children(ole.get()); i < n && !stream; ++i) {
        const char* name = gsf_infile_name_by_index(ole.get(), i);
        if (!name) continue;
        if (qstricmp(name, "Workbook") == 0) stream.reset(gsf_infile_child_by_index(ole.get(), i));
        else if (qstricmp(name, "Book") == 0) older = true;
    }
    if (!stream) {
        return fail(why, older ? QStringLiteral("不支持此版本的Excel文件，请另存为Excel 97-2003工作簿")
                               : QStringLiteral("Excel文件缺少工作簿"));
    }
    // The stream size is checked against MaxFileBytes before the buffer is resized, so an
    // oversized size field cannot force a huge allocation.
    const gsf_off_t size = gsf_input_size(stream.get());
    if (size < 0 || size > MaxFileBytes) return fail(why, QStringLiteral("Excel文件太大"));
    out->resize(qsizetype(size));
    if (size > 0 && !gsf_input_read(stream.get(), size_t(size), reinterpret_cast<guint8*>(out->data())))
        return fail(why, QStringLiteral("无法读取Excel文件"));
    return true;
}

// The workbook globals: sheets, shared strings, cell formats.
bool readXlsBook(const QByteArray& data, XlsBook* book, QString* why) {
    if (!workbookStream(data, &book->stream, why)) return false;
    const Records records(book->stream);
    Record r;
    // The stream must begin with a BOF record of at least 4 bytes. Any version word other than
    // 0x0600 is refused with the "save as 97-2003" message.
    if (!records.at(0, &r) || r.type != RecBof || r.size < 4)
        return fail(why, QStringLiteral("Excel文件的工作簿已损坏"));
    if (u16(r.data) != 0x0600)
        return fail(why, QStringLiteral("不支持此版本的Excel文件，请另存为Excel 97-2003工作簿"));
    // Walks the globals until EOF or until the first record that does not fit. A truncated stream
    // therefore ends the walk quietly instead of failing.
    qint64 at = r.next;
    while (records.at(at, &r) && r.type != RecEof) {
        at = r.next;
        switch (r.type) {
        case RecFilePass:
            // A FILEPASS record means the file is password-protected. The import stops here,
            // because the data after it cannot be read.
            return fail(why, QStringLiteral("Excel文件有密码保护"));
        case RecDateMode:
            if (r.size >= 2) book->from1904 = u16(r.data) != 0;
            break;
        case RecFormat: {
            QString text;
            if (r.size >= 2 && recordString(r, 2, true, &text)) book->formats.insert(u16(r.data), text);
            break;
        }
        case RecXf:
            if (r.size >= 4) book->xfFormats.append(u16(r.data + 2));
            break;
        case RecBoundSheet: {
            QString name;
            if (r.size < 6 || !recordString(r, 6, false, &name))
                return fail(why, QStringLiteral("Excel文件的工作簿已损坏"));
            book->sheetNames.append(name);
            // The low four bytes give the offset of the sheet's BOF. A non-zero type byte at
            // offset 5 stores -1, which readXls reports as not a worksheet.
            book->sheetOffsets.append(r.data[5] == 0 ? qint64(u32(r.data)) : -1);
            break;
        }
        case RecSst: {
            // The SST can span CONTINUE records. Its header holds two 4-byte counts, and the
            // second is the number of strings that follow.
            Pieces sst(records, r);
            quint32 total, unique;
            if (!sst.u32v(&total) || !sst.u32v(&unique)) return fail(why, QStringLiteral("Excel文件的共享字符串已损坏"));
            // Each string takes at least three bytes: the count in the header reserves no more.
            book->strings.reserve(int(std::min<qint64>(unique, book->stream.size() / 3)));
            QString s;
            // Stops at the first string that cannot be read, keeping the strings read so far. A
            // later index past them fails in readXlsCells.
            for (quint32 k = 0; k < unique && sst.string(true, &s); ++k) book->strings.append(s);
            // Resumes after the last CONTINUE of the SST, so its records are not walked again as
            // globals.
            at = sst.end();
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// The cells of the worksheet whose BOF record is at `offset`.
bool readXlsCells(const XlsBook& book, qint64 offset, Sheet* out, QString* why) {
    const Records records(book.stream);
    Record r;
    if (!records.at(offset, &r) || r.type != RecBof || r.size < 4) return fail(why, Damaged);
    SheetBuilder cells(why);
    // Only records at depth 1 belong to this sheet. The sheet's own EOF brings depth to 0 and ends
    // the loop.
    int depth = 1;   // a chart inside the sheet has a BOF and EOF of its own
    qint64 at = r.next;
    // Set by a FORMULA whose result is text. Only the next STRING record fills it, and each
    // FORMULA clears it first, so text never goes to an older formula.
    qint64 pendingRow = -1, pendingCol = -1;   // a formula whose text follows in a STRING record
    while (depth > 0 && records.at(at, &r)) {
        at = r.next;
        if (r.type == RecBof) { ++depth; continue; }
        if (r.type == RecEof) { --depth; continue; }
        if (depth != 1) continue;
        const uchar* d = r.data;
        switch (r.type) {
        case RecNumber:
            // Each cell record starts with a 2-byte row, a 2-byte column and a 2-byte XF index,
            // and the value follows. The size checks keep every read inside the record.
            if (r.size >= 14) cells.put(u16(d), u16(d + 2), book.number(f64(d + 6), u16(d + 4)));
            break;
        case RecRk:
            if (r.size >= 10) cells.put(u16(d), u16(d + 2), book.number(rkValue(u32(d + 6)), u16(d + 4)));
            break;
        // A MULRK holds a row, a first column, 6 bytes per cell (XF then RK) and a closing 2-byte
        // last column. Example: size 18 gives (18 − 2 − 4) / 6 = 2 cells.
        case RecMulRk:
            if (r.size >= 6)
                for (unsigned k = 0; 4 + 6 * (k + 1) <= r.size - 2; ++k)
                    cells.put(u16(d), u16(d + 2) + k, book.number(rkValue(u32(d + 6 + 6 * k)), u16(d + 4 + 6 * k)));
            break;
        case RecLabelSst:
            if (r.size >= 10) {
                const quint32 index = u32(d + 6);
                // An index beyond the SST strings read fails the whole sheet, not just this cell.
                if (index >= quint32(book.strings.size()))
                    return fail(why, QStringLiteral("Excel文件的共享字符串已损坏"));
                cells.put(u16(d), u16(d + 2), textCell(book.strings[int(index)]));
            }
            break;
        case RecLabel:
        case RecRString: {
            QString text;
            if (r.size >= 8 && recordString(r, 6, true, &text)) cells.put(u16(d), u16(d + 2), textCell(text));
            break;
        }
        case RecBoolErr:
            // Byte 7 of zero marks a boolean, stored as the number 1 or 0. Error codes are
            // dropped.
            if (r.size >= 8 && d[7] == 0) cells.put(u16(d), u16(d + 2), numberCell(d[6] ? 1 : 0));
            break;
        case RecFormula:
            // The value the spreadsheet program computed when it saved the file.
            if (r.size < 20) break;
            pendingRow = -1;
            if (u16(d + 12) != 0xFFFF) cells.put(u16(d), u16(d + 2), book.number(f64(d + 6), u16(d + 4)));
            else if (d[6] == 0) pendingRow = u16(d), pendingCol = u16(d + 2);   // text in the next STRING
            else if (d[6] == 1) cells.put(u16(d), u16(d + 2), numberCell(d[8] ? 1 : 0));
            // 2: an error value, 3: an empty text — no value either way
            break;
        case RecString:
            if (pendingRow >= 0) {
                // A STRING may run into CONTINUE records. Reading it through Pieces and resuming
                // at its end keeps those records from being taken as cells.
                Pieces text(records, r);
                QString s;
                if (text.string(true, &s)) cells.put(pendingRow, pendingCol, textCell(s));
                pendingRow = -1;
                at = text.end();
            }
            break;
        default:
            break;
        }
        // The first limit failure in SheetBuilder stops the walk. Its reason is already in `why`.
        if (cells.failed()) return false;
    }
    // Running out of records before the sheet's EOF is not an error: the cells read so far are
    // kept.
    cells.finish(out);
    return true;
}

bool readXls(const QByteArray& data, const QString& wanted, Sheet* out, QString* why) {
    XlsBook book;
    if (!readXlsBook(data, &book, why)) return false;
    for (int i = 0; i < book.sheetNames.size(); ++i) {
        if (!sameSheetName(book.sheetNames[i], wanted)) continue;
        // A matching name whose BOUNDSHEET type byte was not zero is reported as not a worksheet,
        // and no other sheet is tried.
        if (book.sheetOffsets[i] < 0) return fail(why, QStringLiteral("%1不是工作表").arg(wanted));
        return readXlsCells(book, book.sheetOffsets[i], out, why);
    }
    return fail(why, QStringLiteral("没有名为%1的工作表").arg(wanted));
}

// ------------------------------------------------------------------ .xlsx (zip of XML parts)

const QString RelOfficeDocument = QStringLiteral("/officeDocument");
const QString RelSharedStrings = QStringLiteral("/sharedStrings");
const QString RelWorksheet = QStringLiteral("/worksheet");
// Limit for the parts read whole into memory. Shared strings and sheets are streamed under
// MaxPartBytes instead.
constexpr qint64 MaxSmallPartBytes = 16ll << 20;   // relationships, the workbook part

struct Relationship {
    QString type;
    QString target;   // resolved to a path inside the zip
};

// "xl/workbook.xml" + "worksheets/sheet1.xml" -> "xl/worksheets/sheet1.xml"; "/xl/a.xml" is absolute.
QString resolve(const QString& fromPart, const QString& target) {
    // A leading slash makes the target relative to the zip root. Otherwise it is joined to the
    // source part's folder, and cleanPath removes "../" steps.
    if (target.startsWith(u'/')) return target.mid(1);
    const int slash = fromPart.lastIndexOf(u'/');
    const QString dir = slash >= 0 ? fromPart.left(slash + 1) : QString();
    return QDir::cleanPath(dir + target);
}

// The relationships of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
QHash<QString, Relationship> readRels(const ZipArchive& zip, const QString& part) {
    const int slash = part.lastIndexOf(u'/');
    // For the package's root relationships the part is "", which gives "_rels/.rels".
    const QString relsName = (slash >= 0 ? part.left(slash + 1) : QString()) + QStringLiteral("_rels/")
                             + part.mid(slash + 1) + QStringLiteral(".rels");
    QHash<QString, Relationship> rels;
    QByteArray data;
    // A missing, oversized or damaged relationships part gives an empty map. Callers then fall
    // back to defaults or find no sheets.
    if (zip.read(relsName, MaxSmallPartBytes, &data) != ZipArchive::Read::Ok) return rels;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"Relationship") continue;
        const QXmlStreamAttributes a = xml.attributes();
        // External targets point outside the package, so they are left out. The map is keyed by
        // Id, and a repeated Id keeps the last entry.
        if (a.value(QLatin1String("TargetMode")) == u"External") continue;
        rels.insert(a.value(QLatin1String("Id")).toString(),
                    {a.value(QLatin1String("Type")).toString(),
                     resolve(part, a.value(QLatin1String("Target")).toString())});
    }
    return rels;
}

// Excel writes characters that XML cannot carry as "_xHHHH_".
QString unescapeOoxml(QString s) {
    // Example: "a_x000D_b" gives 'a', U+000D and 'b'. Text without "_x" is returned unchanged
    // without running the regex.
    if (!s.contains(QLatin1String("_x"))) return s;
    static const QRegularExpression re(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    int last = 0;
    for (auto it = re.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(s).mid(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(s).mid(last);
    return out;
}

// The text of a string item (<si> or <is>), standing on its start element: plain <t> or
// rich-text runs; phonetic guides (<rPh>) are not part of the value.
QString readStringItem(QXmlStreamReader& xml) {
    QString text;
    // Depth of the <rPh> nesting. <t> text read inside a phonetic guide is discarded.
    int phonetic = 0;
    const QString end = xml.name().toString();
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh") ++phonetic;
            else if (xml.name() == u"t") {
                const QString t = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // Appending stops once the text passes MaxTextLength. That bounds memory, while an
                // over-long text still arrives longer than the limit and is refused by
                // SheetBuilder::put.
                if (phonetic == 0 && text.size() <= MaxTextLength) text += t;
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh") --phonetic;
            else if (xml.name() == end) break;
        }
    }
    return unescapeOoxml(text);
}

// "AB12" -> column 27 (0-based); -1 when the reference has no letters or too many.
int columnOf(QStringView ref) {
    // Letters are read base 26 with A as 1, until the first non-letter. Example: "AB12" gives 1 ×
    // 26 + 2 = 28, minus 1, so column 27.
    int col = 0, letters = 0;
    for (QChar ch : ref) {
        const char16_t c = ch.toUpper().unicode();
        if (c < u'A' || c > u'Z') break;
        col = col * 26 + (c - u'A' + 1);
        // More than three letters returns -1, and the caller then takes the column after the
        // previous cell.
        if (++letters > 3) return -1;
    }
    return letters ? col - 1 : -1;
}

// The reason for a part that could not be read whole.
bool partFailed(ZipArchive::Read r, QString* why, const QString& missing) {
    // Only Ok returns true. The other results set the reason that matches them and return false.
    switch (r) {
    case ZipArchive::Read::Ok: return true;
    case ZipArchive::Read::Missing: return fail(why, missing);
    case ZipArchive::Read::TooLarge: return fail(why, QStringLiteral("Excel文件太大"));
    case ZipArchive::Read::Damaged: break;
    }
    return fail(why, QStringLiteral("Excel文件已损坏"));
}

struct Xlsx {
    ZipArchive zip;
    QString workbookPart;
    QList<QPair<QString, QString>> sheets;   // name, part
    QString sharedStringsPart;

    // Finds the workbook part through the root relationships, or "xl/workbook.xml" if none is of
    // the officeDocument type. It then lists the sheets in workbook order with their parts.
    bool open(const QByteArray& data, QString* why) {
        if (!zip.open(data)) return fail(why, QStringLiteral("无法读取Excel文件"));
        workbookPart = QStringLiteral("xl/workbook.xml");
        // Iterates over a hash, so if several relationships match, the last one visited wins.
        for (const Relationship& r : readRels(zip, QString()))
            if (r.type.endsWith(RelOfficeDocument)) workbookPart = r.target;
        QByteArray book;
        if (!partFailed(zip.read(workbookPart, MaxSmallPartBytes, &book), why, QStringLiteral("Excel文件缺少工作簿")))
            return false;
        const QHash<QString, Relationship> rels = readRels(zip, workbookPart);
        for (const Relationship& r : rels)
            if (r.type.endsWith(RelSharedStrings)) sharedStringsPart = r.target;
        QXmlStreamReader xml(book);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != u"sheet") continue;
            QString name, id;
            // The sheet name is the attribute without a namespace. The relationship id is the
            // namespaced "id"; an unknown id gives an empty relationship and so an empty part.
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                if (a.name() == u"name" && a.namespaceUri().isEmpty()) name = a.value().toString();
                else if (a.name() == u"id" && !a.namespaceUri().isEmpty()) id = a.value().toString();
            }
            const Relationship r = rels.value(id);
            // Chart sheets and dialog sheets hold no cells.
            sheets.append({name, r.type.endsWith(RelWorksheet) ? r.target : QString()});
        }
        if (xml.hasError()) return fail(why, QStringLiteral("Excel文件的工作簿已损坏"));
        return true;
    }

    // Read as it inflates: the part is never held whole.
    bool readSharedStrings(QStringList* strings, QString* why) {
        // A workbook with no shared-strings part is valid. The list stays empty, and an "s" cell
        // in it then fails as damaged.
        if (sharedStringsPart.isEmpty() || !zip.contains(sharedStringsPart)) return true;
        auto part = zip.member(sharedStringsPart, MaxPartBytes);
        if (!part) return fail(why, QStringLiteral("Excel文件已损坏"));
        QXmlStreamReader xml(part.get());
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"si") {
                // The string count is capped at MaxCells, so a part made only of <si> items cannot
                // grow the list without bound.
                if (strings->size() >= MaxCells) return fail(why, QStringLiteral("Excel文件的共享字符串太多"));
                strings->append(readStringItem(xml));
            }
        }
        // Checked after parsing, because hitting the size limit can look to the XML reader like a
        // truncated document.
        if (part->exceeded()) return fail(why, QStringLiteral("Excel文件太大"));
        if (xml.hasError()) return fail(why, QStringLiteral("Excel文件的共享字符串已损坏"));
        return true;
    }

    bool read(const QString& partName, Sheet* out, QString* why) {
        QStringList strings;
        if (!readSharedStrings(&strings, why)) return false;
        if (!zip.contains(partName)) return fail(why, QStringLiteral("Excel文件缺少工作表"));
        auto part = zip.member(partName, MaxPartBytes);
        if (!part) return fail(why, QStringLiteral("Excel文件已损坏"));
        QXmlStreamReader xml(part.get());
        SheetBuilder cells(why);
        // Zero-based. A row without an "r" attribute takes the one after the previous row, and a
        // cell before any <row> is put in row 0.
        qint64 rowIndex = -1;
        qint64 colIndex = -1;
        while (!xml.atEnd() && !cells.failed()) {
            xml.readNext();
            if (!xml.isStartElement()) continue;
            if (xml.name() == u"row") {
                bool ok = false;
                const qint64 n = xml.attributes().value(QLatin1String("r")).toLongLong(&ok);
                // Example: r="5" gives row 4. A missing, unparsable or zero "r" follows on from
                // the previous row.
                rowIndex = ok && n > 0 ? n - 1 : rowIndex + 1;
                colIndex = -1;
            } else if (xml.name() == u"c") {
                const QXmlStreamAttributes attrs = xml.attributes();
                const int c = columnOf(attrs.value(QLatin1String("r")));
                // Each new row resets the column to -1, so a cell without a reference in a row's
                // first position goes to column 0.
                colIndex = c >= 0 ? c : colIndex + 1;
                const QString type = attrs.value(QLatin1String("t")).toString();
                Cell cell;
                QString value;
                bool hasValue = false;
                while (!xml.atEnd()) {
                    xml.readNext();
                    // Reads the cell's children up to its own end tag. Unknown children are
                    // skipped whole so their contents cannot be read as values.
                    if (xml.isEndElement() && xml.name() == u"c") break;
                    if (!xml.isStartElement()) continue;
                    if (xml.name() == u"v") {
                        value = xml.readElementText();
                        hasValue = true;
                    } else if (xml.name() == u"is") {
                        cell = textCell(readStringItem(xml));
                    } else {
                        xml.skipCurrentElement();   // <f>, <extLst>
                    }
                }
                if (hasValue) {
                    // "s" indexes the shared strings, and an index outside them fails the sheet.
                    // "str" (formula text) and "d" are kept as text. "e" has no value.
                    if (type == u"s") {
                        bool ok = false;
                        const int i = value.toInt(&ok);
                        if (!ok || i < 0 || i >= strings.size())
                            return fail(why, QStringLiteral("Excel文件的共享字符串已损坏"));
                        cell = textCell(strings[i]);
                    } else if (type == u"str" || type == u"d") {
                        cell = textCell(unescapeOoxml(value));
                    } else if (type == u"e") {
                        // An error value (#N/A, #DIV/0!) reads as no value.
                    } else if (!value.isEmpty()) {
                        // Other types, including numbers and "b" booleans, are parsed as a double.
                        // Text that is not a number stays text.
                        bool ok = false;
                        const double d = value.toDouble(&ok);
                        cell = ok ? numberCell(d) : textCell(value);
                    }
                }
                // Cells without a value are still passed in, as Empty, so the limits apply to
                // their position before put drops them.
                cells.put(rowIndex < 0 ? 0 : rowIndex, colIndex, std::move(cell));
            }
        }
        // A SheetBuilder failure is tested first, since it ended the loop early and `why` already
        // holds its reason.
        if (cells.failed()) return false;
        if (part->exceeded()) return fail(why, QStringLiteral("Excel文件太大"));
        if (xml.hasError()) return fail(why, Damaged);
        cells.finish(out);
        return true;
    }
};

// The reason given whenever formatOf finds neither known signature.
bool unknownFormat(QString* why) { return fail(why, QStringLiteral("不是Excel文件")); }

// The file's bytes, refused beyond the size limit.
bool fileBytes(const QString& path, QByteArray* out, QString* why) {
    QFile f(path);
    // Missing, unreadable and oversized files each get their own reason. The size is checked
    // before readAll so nothing too large is loaded.
    if (!f.exists()) return fail(why, QStringLiteral("文件不存在"));
    if (!f.open(QIODevice::ReadOnly)) return fail(why, QStringLiteral("文件不可读"));
    if (f.size() > MaxFileBytes) return fail(why, QStringLiteral("Excel文件太大"));
    *out = f.readAll();
    return true;
}

} // namespace

Format formatOf(const QByteArray& data) {
    // Only the first eight bytes decide the format: the compound-file signature means the binary
    // workbook, and the zip local-header signature means the XML one. Anything else is Unknown.
    if (data.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"))) return Format::Xls;
    if (data.startsWith("PK\x03\x04")) return Format::Xlsx;
    return Format::Unknown;
}

Format formatOf(const QString& path) {
    QFile f(path);
    // A file that cannot be opened counts as Unknown, and callers then report it as not an Excel
    // file.
    if (!f.open(QIODevice::ReadOnly)) return Format::Unknown;
    return formatOf(f.read(8));
}

bool sheetNamesOf(const QByteArray& data, QStringList* names, QString* why) {
    // Cleared first, so a failure always leaves an empty list.
    names->clear();
    switch (formatOf(data)) {
    case Format::Xls: {
        XlsBook book;
        if (!readXlsBook(data, &book, why)) return false;
        *names = book.sheetNames;
        return true;
    }
    case Format::Xlsx: {
        Xlsx x;
        if (!x.open(data, why)) return false;
        for (const auto& s : x.sheets) names->append(s.first);
        return true;
    }
    case Format::Unknown:
        break;
    }
    return unknownFormat(why);
}

bool readSheetOf(const QByteArray& data, const QString& name, Sheet* out, QString* why) {
    // Cleared first, so a failure leaves no rows, even from an earlier read.
    out->rows.clear();
    switch (formatOf(data)) {
    case Format::Xls:
        return readXls(data, name, out, why);
    case Format::Xlsx: {
        Xlsx x;
        if (!x.open(data, why)) return false;
        // Takes the first case-insensitive name match. A chart or dialog sheet has no part and is
        // refused, and no later sheet is tried.
        for (const auto& s : x.sheets) {
            if (!sameSheetName(s.first, name)) continue;
            if (s.second.isEmpty()) return fail(why, QStringLiteral("%1不是工作表").arg(name));
            return x.read(s.second, out, why);
        }
        return fail(why, QStringLiteral("没有名为%1的工作表").arg(name));
    }
    case Format::Unknown:
        break;
    }
    return unknownFormat(why);
}

bool sheetNames(const QString& path, QStringList* names, QString* why) {
    names->clear();
    QByteArray data;
    // The file's bytes are read only once, and on failure the reason comes from whichever step
    // failed first.
    return fileBytes(path, &data, why) && sheetNamesOf(data, names, why);
}

bool readSheet(const QString& path, const QString& name, Sheet* out, QString* why) {
    out->rows.clear();
    QByteArray data;
    return fileBytes(path, &data, why) && readSheetOf(data, name, out, why);
}

} // namespace Import
