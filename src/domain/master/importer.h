#pragma once
// The spreadsheet import of goods, suppliers, customers and employees: the sheet "Sheet1",
// headings in its first row matched by name, one table column per heading, all rows added
// in one transaction or none, with the import's line in the operation journal.
#include "data/sql.h"
#include "domain/master/importreader.h"

#include <QString>
#include <QVector>
#include <functional>

namespace Import {

inline const QString SheetName = QStringLiteral("Sheet1");

struct Column {
    // What the column holds, checked as the editor checks its box.
    enum Kind {
        Text,       // trimmed
        Name,       // trimmed; a supplier, customer or employee without one is skipped
        Required,   // trimmed, not empty
        Code,       // the goods code: trimmed; empty takes the pinyin initials of the name
        Number,     // fixed point, not negative, rounded to two decimals (INTEGER ten-thousandths)
        StockValue, // a Number; empty takes stock quantity × stock unit price
        Postcode,   // digits only, at most six
        IdNumber,   // digits only
        Flag,       // 是/否, 1/0, √ or empty (no); INTEGER 1 or 0
        Plu,        // a PLU number 1–999999 that no other goods has, or empty (none: 0)
        Mobile,     // digits only; one member's at most, or empty
        Date,       // a date (a date cell, or text such as 1990-05-01 or 1990/5/1) as "yyyy-mm-dd", or empty
        Level,      // a member level that exists; empty takes the first level
    };
    QString heading;   // the sheet's column title
    QString field;     // the table column
    Kind kind = Text;
    bool optional = false;   // a sheet without this heading leaves the column at its default
    bool decimal() const { return kind == Number || kind == StockValue; }
};

struct Target {
    QString table;          // "sp", "ghs", "kh", "yg"
    QString caption;        // "导入商品资料": the import window's caption, the journal's name for it
    QString templateFile;   // in the template folder of the program folder
    // Rows whose key is already in the table (compared as `collate nocase`) are skipped:
    // the name of a supplier, customer or employee, the code, name and unit of goods.
    QStringList keyFields;
    QVector<Column> columns;
    // Columns no sheet has, filled from the row's values (in column order) when it is added.
    QStringList derivedFields = {};
    std::function<QVariantList(const QVariantList& values)> derive = {};
};

// The targets (goods, suppliers, customers, employees, members); nullptr for any other word.
const Target* target(const QString& table);
const QVector<Target>& targets();

// The template of a target: program folder + "数据导入模版" + file, in native separators.
QString templatePath(const Target& t);

struct Result {
    bool ok = false;
    bool cancelled = false;   // stopped through the progress callback; nothing added
    int added = 0;
    int skipped = 0;          // already in the table, and nameless suppliers, customers, employees
    QString error;            // why it failed: file, sheet, heading, or row, column and reason
};

// Called now and then with the rows done and the rows in the sheet; false stops the import.
using Progress = std::function<bool(int done, int total)>;

// Reads the file's "Sheet1" and adds its rows to the target's table.
Result importFile(const Target& t, const QString& path, const Progress& progress = {});
// The same for a sheet already read.
Result importSheet(const Target& t, const Sheet& sheet, const Progress& progress = {});

// The table as its list shows it after an import: in the order entered, so the new rows
// come last. `table` is a target's table.
Sql::Select reloadQuery(const QString& table);

// A number as a text column receives it: 12 -> "12", 12.5 -> "12.5", 13800138000 -> "13800138000".
QString numberText(double d);

} // namespace Import
