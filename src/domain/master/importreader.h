#pragma once
// Reading one sheet of a workbook for the import: Excel 97–2003 (.xls: the compound file
// through libgsf, its BIFF8 records walked here) or Excel 2007 and later (.xlsx: a zip of
// XML parts through libzip). Knows nothing of the database.
//
// What a file can make the readers allocate is bounded by what it really holds: only cells
// with a value are kept, and a file beyond the limits below is refused with a reason.
#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Import {

struct Cell {
    enum Kind { Empty, Number, Text };
    Kind kind = Empty;
    double number = 0;   // Number
    QString text;        // Text, never empty (dates of .xls come as their text, "yyyy-mm-dd")
};

// One row of a sheet: the cells that hold a value, in column order.
struct Row {
    int number = 0;                    // 0-based row of the sheet
    QVector<QPair<int, Cell>> cells;   // (0-based column, cell)
    const Cell& at(int column) const;  // an empty cell where there is none
};

// The rows that hold a value, in sheet order.
struct Sheet {
    QVector<Row> rows;
    const Row* row(int number) const;  // nullptr when the row is empty
};

inline constexpr int MaxRows = 1048576;        // the most Excel has
inline constexpr int MaxColumns = 16384;       // XFD, the last column Excel has
inline constexpr int MaxCells = 2000000;       // far beyond any shop's list
inline constexpr int MaxTextLength = 32767;    // the most a cell of Excel holds
inline constexpr qint64 MaxFileBytes = 256ll << 20;
inline constexpr qint64 MaxPartBytes = 256ll << 20;   // an inflated part of an .xlsx

enum class Format { Unknown, Xls, Xlsx };
// Told by the first bytes, so a renamed file is still read for what it is.
Format formatOf(const QString& path);
Format formatOf(const QByteArray& data);

// The names of the workbook's sheets, in workbook order; false with a reason when the file
// cannot be read.
bool sheetNames(const QString& path, QStringList* names, QString* why = nullptr);
bool sheetNamesOf(const QByteArray& data, QStringList* names, QString* why = nullptr);

// Reads the sheet named `name` (Latin letters compared ignoring case: "sheet1" is Sheet1).
// False with a reason when the file cannot be read or has no such sheet.
bool readSheet(const QString& path, const QString& name, Sheet* out, QString* why = nullptr);
bool readSheetOf(const QByteArray& data, const QString& name, Sheet* out, QString* why = nullptr);

} // namespace Import
