#pragma once
// Reading one sheet of a workbook for the import: Excel 97–2003 (.xls, through FreeXL) or
// Excel 2007 and later (.xlsx, a zip of XML parts). Knows nothing of the database.
#include <QString>
#include <QStringList>
#include <QVector>

namespace Import {

struct Cell {
    enum Kind { Empty, Number, Text };
    Kind kind = Empty;
    double number = 0;   // Number
    QString text;        // Text (dates come as their text, "yyyy-mm-dd")
};
using Row = QVector<Cell>;

// rows[0] is the sheet's first row. Rows may differ in length; a missing cell is empty.
// Trailing empty rows are not kept.
struct Sheet {
    QVector<Row> rows;
    const Cell& at(int row, int col) const;
};

enum class Format { Unknown, Xls, Xlsx };
// Told by the file's first bytes, so a renamed file is still read for what it is.
Format formatOf(const QString& path);

// The names of the workbook's sheets, in workbook order; false with a reason when the file
// cannot be read.
bool sheetNames(const QString& path, QStringList* names, QString* why = nullptr);

// Reads the sheet named `name` (Latin letters compared ignoring case: "sheet1" is Sheet1).
// False with a reason when the file cannot be read or has no such sheet.
bool readSheet(const QString& path, const QString& name, Sheet* out, QString* why = nullptr);

} // namespace Import
