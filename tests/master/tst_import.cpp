// Spreadsheet import of goods, suppliers, customers, employees and members: workbooks written by the
// test itself (.xls through Perl's Spreadsheet::WriteExcel, .xlsx through libxlsxwriter, with
// shared and with inline strings, or as raw XML parts zipped by libzip), imported through the
// reader and through the window.
#include "ui/master/import.h"
#include "domain/master/importer.h"
#include "ui/master/goods.h"
#include "ui/master/partywindows.h"

#include "data/collation.h"
#include "data/db.h"
#include "data/engine.h"
#include "data/dm.h"
#include "support/testkit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <xlsxwriter.h>
#include <zip.h>

namespace {

// Tests the spreadsheet import of master data from end to end. Each fixture workbook is described
// as lists of cell values and written into a temporary folder in one of three formats. It is then
// fed to Import::importFile, Import::readSheet or the TFdr1 window, and the stored rows are read
// back in table order and compared. A cell is a QString, a number, a Formula (formula text with
// its saved result), an EmptyText, or an invalid QVariant for no cell; writeBook sends the cells
// to a generated Perl script for .xls or to libxlsxwriter for .xlsx, while writeRawXlsx zips
// hand-written XML for cases neither writer produces. Each test opens its own TestDb and
// QTemporaryDir, so rows and files live only for that test.
enum class Book { Xls, XlsxShared, XlsxInline };

// A formula cell with the value the spreadsheet program saved with it (a number or a text).
struct Formula {
    // The formula source as it goes into the cell, for example "=H2*I2+0.5", passed unchanged to
    // the writer.
    QString text;
    QVariant value;
};
// A text cell that holds the empty string, as "paste values" and some writers leave them.
struct EmptyText {};

} // namespace
// These declarations must sit at global scope, so the anonymous namespace is closed around them;
// they let both cell structs travel inside a QVariant and be told apart by qMetaTypeId in the
// writers.
Q_DECLARE_METATYPE(Formula)
Q_DECLARE_METATYPE(EmptyText)
namespace {

QVariant formula(const char* text, const QVariant& value) { return QVariant::fromValue(Formula{text, value}); }
// Builds a cell that holds a real empty string, unlike QString(), which isNoCell treats as no cell
// at all.
QVariant emptyText() { return QVariant::fromValue(EmptyText{}); }

// A sheet of cells: QString is a text cell, a number is a number cell, an invalid QVariant or
// an empty text no cell.
using Cells = QList<QVariantList>;
// One worksheet of a fixture: name becomes the tab name, and the writers add the sheets in list
// order, so a cover sheet can be put before Sheet1.
struct SheetCells {
    QString name;
    Cells cells;
};

// Serves both as the tag in data-row names and as the file stem in xlsAndXlsxGiveSameRows, where
// the three kinds must land in distinct files within one folder.
QString bookName(Book b) {
    switch (b) {
    case Book::Xls: return QStringLiteral("xls");
    case Book::XlsxShared: return QStringLiteral("xlsx");
    case Book::XlsxInline: return QStringLiteral("xlsx-inline");
    }
    return {};
}

// An empty text is no cell: spreadsheets do not keep empty strings (and FreeXL gives up
// on a workbook whose string table has one).
bool isNoCell(const QVariant& v) {
    // Both an invalid variant and an empty QString count as no cell; an EmptyText has its own
    // type, so this test does not catch it and each writer handles it separately.
    return !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// The lambda runs once per process and caches its answer, so only the first .xls case spends up to
// 20 seconds starting perl to load the module.
bool perlWriterAvailable() {
    static const bool ok = [] {
        QProcess p;
        p.start(QStringLiteral("perl"), {QStringLiteral("-MSpreadsheet::WriteExcel"), QStringLiteral("-e1")});
        return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return ok;
}

// A Perl string literal that carries any text: every character but letters and digits as \x{…}.
QString perlString(const QString& s) {
    // Every character that is not an ASCII letter or digit is escaped by its UTF-16 code in hex,
    // so quotes, blanks and Chinese text cannot break the script; for example "A-1" becomes
    // "A\x{2d}1".
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        if (c.unicode() < 128 && c.isLetterOrNumber()) out += c;
        else out += QStringLiteral("\\x{%1}").arg(c.unicode(), 0, 16);
    }
    return out + u'"';
}

// Generates a whole Perl script with one block per sheet, writes it beside the workbook, and runs
// it; rows and columns are zero-based, as Spreadsheet::WriteExcel takes them.
bool writeXls(const QString& path, const QList<SheetCells>& sheets) {
    QString script = QStringLiteral("use strict; use Spreadsheet::WriteExcel;\n"
                                    "my $b = Spreadsheet::WriteExcel->new($ARGV[0]) or die;\n");
    for (const SheetCells& s : sheets) {
        // The braces give each sheet its own $s, so the blocks for several sheets do not clash.
        script += QStringLiteral("{ my $s = $b->add_worksheet(%1);\n").arg(perlString(s.name));
        for (int r = 0; r < s.cells.size(); ++r)
            for (int c = 0; c < s.cells[r].size(); ++c) {
                const QVariant& v = s.cells[r][c];
                // No-cell values are skipped, which leaves gaps in a row and whole empty rows
                // truly empty in the file.
                if (isNoCell(v)) continue;
                if (v.typeId() == qMetaTypeId<Formula>()) {
                    const Formula f = v.value<Formula>();
                    // Numbers are printed with 17 significant digits so that the double survives
                    // the trip through text; a value such as 1.225 therefore reaches the file with
                    // the same binary value it had here.
                    const QString value = f.value.typeId() == QMetaType::QString ? perlString(f.value.toString())
                                                                                 : QString::number(f.value.toDouble(), 'g', 17);
                    // write_formula takes the row, the column, the formula, a format (undef for
                    // none) and the value saved with the formula, which is what the reader is
                    // expected to return.
                    script += QStringLiteral("$s->write_formula(%1,%2,%3,undef,%4);\n")
                                  .arg(r).arg(c).arg(perlString(f.text), value);
                } else if (v.typeId() == qMetaTypeId<EmptyText>())
                    script += QStringLiteral("$s->write_string(%1,%2,\"\");\n").arg(r).arg(c);
                else if (v.typeId() == QMetaType::QString)
                    script += QStringLiteral("$s->write_string(%1,%2,%3);\n").arg(r).arg(c).arg(perlString(v.toString()));
                else
                    script += QStringLiteral("$s->write_number(%1,%2,%3);\n").arg(r).arg(c).arg(v.toDouble(), 0, 'g', 17);
            }
        // This closes the block opened for the sheet.
        script += QStringLiteral("}\n");
    }
    // The close call must succeed, or the script dies and ends with a non-zero exit code that
    // writeXls reports as a failure.
    script += QStringLiteral("$b->close() or die;\n");
    // The script sits in the same temporary folder as the workbook, so it is removed along with
    // the folder.
    const QString scriptPath = path + QStringLiteral(".pl");
    QFile f(scriptPath);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(script.toUtf8());
    f.close();
    QProcess p;
    p.start(QStringLiteral("perl"), {scriptPath, path});
    // Success needs perl to finish within 30 seconds with exit code 0 and the workbook to exist
    // afterwards.
    return p.waitForFinished(30000) && p.exitCode() == 0 && QFile::exists(path);
}

bool writeXlsx(const QString& path, const QList<SheetCells>& sheets, bool inlineStrings) {
    lxw_workbook_options options{};
    // Writing the same sheets once with shared strings and once with inline strings exercises both
    // of the reader's string paths.
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;   // constant memory writes inline strings
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book) return false;
    for (const SheetCells& s : sheets) {
        // Sheets are added in list order under their UTF-8 names, matching the order that writeXls
        // produces.
        lxw_worksheet* sheet = workbook_add_worksheet(book, s.name.toUtf8().constData());
        for (int r = 0; r < s.cells.size(); ++r)
            for (int c = 0; c < s.cells[r].size(); ++c) {
                const QVariant& v = s.cells[r][c];
                if (isNoCell(v) || v.typeId() == qMetaTypeId<EmptyText>()) continue;   // see writeRawXlsx
                if (v.typeId() == qMetaTypeId<Formula>()) {
                    const Formula f = v.value<Formula>();
                    const QByteArray text = f.text.toUtf8();
                    // Text results go through worksheet_write_formula_str and numeric results
                    // through worksheet_write_formula_num; nullptr selects the default format in
                    // both.
                    if (f.value.typeId() == QMetaType::QString)
                        worksheet_write_formula_str(sheet, r, c, text.constData(), nullptr,
                                                    f.value.toString().toUtf8().constData());
                    else
                        worksheet_write_formula_num(sheet, r, c, text.constData(), nullptr, f.value.toDouble());
                } else if (v.typeId() == QMetaType::QString)
                    worksheet_write_string(sheet, r, c, v.toString().toUtf8().constData(), nullptr);
                else
                    worksheet_write_number(sheet, r, c, v.toDouble(), nullptr);
            }
    }
    // The workbook is written to disk only at close, so this return value is the only sign of
    // whether the file was produced.
    return workbook_close(book) == LXW_NO_ERROR;
}

// An .xlsx whose parts are written as given: "xl/worksheets/sheet1.xml" (the sheet "Sheet1",
// `sheetData` inside its <sheetData>) and the shared strings (<si> items), zipped by libzip.
bool writeRawXlsx(const QString& path, const QString& sheetData, const QString& sharedItems = {}) {
    // This is the common prefix of every namespace and relationship-type URI in the parts below.
    const QString ns = QStringLiteral("http://schemas.openxmlformats.org/");
    // There are five parts: the package relationships, a workbook with the single sheet "Sheet1",
    // the workbook relationships that point at the sheet and the shared strings, the sheet itself,
    // and the string table; rId1 appears in both relationship files, each in its own scope.
    const QList<QPair<QString, QString>> parts = {
        {"_rels/.rels",
         "<Relationships xmlns=\"" + ns + "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns
             + "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"" + ns + "spreadsheetml/2006/main\" xmlns:r=\"" + ns
             + "officeDocument/2006/relationships\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"
               "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"" + ns + "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns
             + "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\""
             + ns + "officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet xmlns=\"" + ns + "spreadsheetml/2006/main\"><sheetData>" + sheetData + "</sheetData></worksheet>"},
        {"xl/sharedStrings.xml", "<sst xmlns=\"" + ns + "spreadsheetml/2006/main\">" + sharedItems + "</sst>"},
    };
    int error = 0;
    // ZIP_TRUNCATE replaces any file already at the path instead of adding to it.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return false;
    // Each byte array is appended before its source is made, and the list lives until zip_close
    // has read them all.
    QList<QByteArray> keep;   // libzip reads the buffers when it closes the archive
    for (const auto& [name, text] : parts) {
        keep << text.toUtf8();
        // The last argument 0 tells libzip not to free the buffer, which keep still owns.
        zip_source_t* src = zip_source_buffer(z, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        // On any failure the archive is discarded, so no partial workbook is left behind for a
        // test to read.
        if (!src || zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    // The archive is written at zip_close, and 0 is its only success value.
    return zip_close(z) == 0;
}

// Writes a workbook of the kind into the folder; "" when .xls cannot be written here.
QString writeBook(Book kind, const QString& folder, const QString& stem, const QList<SheetCells>& sheets) {
    // Both xlsx kinds get the .xlsx extension; only the stem tells them apart in one folder.
    const QString path = QDir(folder).filePath(stem + (kind == Book::Xls ? QStringLiteral(".xls") : QStringLiteral(".xlsx")));
    bool ok = false;
    // The && stops writeXls from running when perl or its module is missing, which leaves ok false
    // and the path empty.
    if (kind == Book::Xls) ok = perlWriterAvailable() && writeXls(path, sheets);
    else ok = writeXlsx(path, sheets, kind == Book::XlsxInline);
    return ok ? path : QString();
}

// This has to be a macro because QSKIP and QFAIL return from the calling test function. It
// declares var in the caller's scope, so a second book in one test needs another name. A missing
// Perl writer skips the test, while any other failure fails it. Callers put the sheet list in
// parentheses because its braces contain commas.
#define WRITE_BOOK(var, kind, folder, stem, sheets)                                        \
    const QString var = writeBook(kind, folder, stem, sheets);                             \
    if (var.isEmpty()) {                                                                   \
        if ((kind) == Book::Xls && !perlWriterAvailable())                                 \
            QSKIP("perl with Spreadsheet::WriteExcel is needed for .xls fixtures");        \
        QFAIL("the fixture workbook could not be written");                                \
    }

// The pointer from Import::target is dereferenced unchecked, so every caller must pass a table
// that Import::target knows.
const Import::Target& targetOf(const QString& table) { return *Import::target(table); }

// The column that names a row: the key of suppliers, customers and employees; the goods name.
QString nameFieldOf(const QString& table) {
    // For "sp" the naming column is ppgg; for the other tables it is the first key field of the
    // target.
    return table == "sp" ? QStringLiteral("ppgg") : targetOf(table).keyFields.first();
}

// The headings come in the target's column order and form row 1 of every fixture sheet.
QVariantList headings(const QString& table) {
    QVariantList h;
    for (const Import::Column& c : targetOf(table).columns) h << c.heading;
    return h;
}

// A full row for a target: the name, "<heading><n>" in the other text columns ("5100<n>" where
// only digits go), n.5 in the numbers.
QVariantList sampleRow(const QString& table, const QString& name, int n) {
    // Example for n = 2: a decimal column gets 2.5, a postcode or identity number gets "51002", a
    // flag gets "是", a PLU gets "2", and any other text column gets its heading followed by "2".
    QVariantList row;
    for (const Import::Column& c : targetOf(table).columns) {
        // The naming column always gets the name argument, so passing QString() yields a row with
        // no name cell, which partiesSkipNamesAlreadyThere expects to be skipped.
        if (c.field == nameFieldOf(table)) row << name;
        else if (c.decimal()) row << n + 0.5;
        else if (c.kind == Import::Column::Postcode || c.kind == Import::Column::IdNumber) row << QStringLiteral("5100%1").arg(n);
        else if (c.kind == Import::Column::Flag) row << QStringLiteral("是");
        else if (c.kind == Import::Column::Plu) row << QString::number(n);
        else row << c.heading + QString::number(n);
    }
    return row;
}

// Every stored row of a table in entry order, without the id; decimals as shortest text.
// The columns the import fills, in the target's order, of every row as entered.
QList<QStringList> storedRows(const QString& table) {
    // The result lists one row per stored record, with only the columns the target fills, in the
    // target's order.
    QList<QStringList> rows;
    QStringList fields;
    for (const Import::Column& c : targetOf(table).columns) fields << c.field;
    QSqlQuery q(Db::connection());
    // Ordering by id gives the order of insertion, so pre-existing rows come first and imported
    // rows follow in sheet order.
    q.exec(QStringLiteral("select %1 from %2 order by id").arg(fields.join(u','), table));
    while (q.next()) {
        QStringList r;
        // Decimal fields hold raw integers and go through Decimal::fromRaw;
        // valuesConvertToColumnKinds shows raw 125000 standing for 12.5, which is read back here
        // as "12.5".
        for (int i = 0; i < q.record().count(); ++i)
            r << (Dataset::isDecimalName(q.record().fieldName(i)) ? Decimal::fromRaw(q.value(i).toLongLong()).toString()
                                                                   : q.value(i).toString());
        rows << r;
    }
    return rows;
}

void addBookColumn() {
    QTest::addColumn<Book>("book");
}

// One case per format: .xls and .xlsx.
void addBothBooks() {
    // XlsxInline is left out of these per-format cases; xlsAndXlsxGiveSameRows covers it against
    // the other two formats.
    addBookColumn();
    QTest::newRow("xls") << Book::Xls;
    QTest::newRow("xlsx") << Book::XlsxShared;
}

// The window is shown, made active, and given focus in its source box, so key presses and focus
// checks behave as they would for a user.
void showAndFocus(TFdr1& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    w.sourceBox()->setFocus();
}

} // namespace

// Book is registered as a metatype so that QTest data columns can carry it.
Q_DECLARE_METATYPE(Book)

class TestImport : public QObject {
    Q_OBJECT
private slots:
    void partiesSkipNamesAlreadyThere_data();
    void partiesSkipNamesAlreadyThere();
    void goodsSkipThoseAlreadyThere_data();
    void goodsSkipThoseAlreadyThere();
    void keysCompareAsTheEngineDoes_data();
    void keysCompareAsTheEngineDoes();
    void valuesConvertToColumnKinds_data();
    void valuesConvertToColumnKinds();
    void formulaCellsGiveTheirSavedValues_data();
    void formulaCellsGiveTheirSavedValues();
    void savedBySpreadsheetProgram_data();
    void savedBySpreadsheetProgram();
    void emptyStringsAreEmptyCells_data();
    void emptyStringsAreEmptyCells();
    void badSourceFailsAndSaysWhere_data();
    void badSourceFailsAndSaysWhere();
    void partyValuesCheckedAsTheEditor_data();
    void partyValuesCheckedAsTheEditor();
    void membersImported_data();
    void membersImported();
    void readersBoundedByContent_data();
    void readersBoundedByContent();
    void xlsAndXlsxGiveSameRows();
    void emptySourceIsRefused();
    void enterInSourceBox();
    void windowPerTable_data();
    void windowPerTable();
    void importFromEveryList_data();
    void importFromEveryList();
    void templatesHoldHeadingsOnly_data();
    void templatesHoldHeadingsOnly();
};

// ------------------------------------------------------------------ what is already there

void TestImport::partiesSkipNamesAlreadyThere_data() {
    // The cases cover three tables times two formats, named for example "kh xlsx".
    QTest::addColumn<QString>("table");
    addBookColumn();
    for (const char* t : {"ghs", "kh", "yg"})
        for (Book b : {Book::Xls, Book::XlsxShared}) QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(t, bookName(b)))) << QString(t) << b;
}

// Names are compared after trimming and without regard to letter case. Rows without a name, or
// with a name seen earlier in the same sheet, are skipped and counted.
void TestImport::partiesSkipNamesAlreadyThere() {
    QFETCH(QString, table);
    QFETCH(Book, book);
    TestDb db;
    QTemporaryDir dir;
    const QString nameField = nameFieldOf(table);
    // The existing row has only its naming field set; the import must treat it as already there.
    TestDb::exec(QStringLiteral("insert into %1 (%2) values (?)").arg(table, nameField), {QStringLiteral("Ab老店")});
    // The existing name in other letter case and with blanks, two new names, a row without a
    // name, a name twice.
    QVariantList nameless = sampleRow(table, QString(), 4);
    // Trace: " aB老店 " matches Ab老店 once trimmed and case-folded, so it is skipped; 新甲 is added;
    // the nameless row is skipped; 新乙 is added; the second 新甲 is skipped. That gives 2 added and 3
    // skipped.
    Cells cells = {headings(table), sampleRow(table, QStringLiteral(" aB老店 "), 1),
                   sampleRow(table, QStringLiteral("新甲"), 2), nameless,
                   sampleRow(table, QStringLiteral("新乙"), 3), sampleRow(table, QStringLiteral("新甲"), 5)};
    WRITE_BOOK(path, book, dir.path(), QStringLiteral("book"), (QList<SheetCells>{{"Sheet1", cells}}));

    Import::Result r = Import::importFile(targetOf(table), path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.added, 2);
    QCOMPARE(r.skipped, 3);
    const QList<QStringList> rows = storedRows(table);
    QCOMPARE(rows.size(), 3);
    // Every column lands in its field, in table order after the existing row.
    QStringList expected;
    // The expected row is rebuilt from the same sampleRow call, which checks every column value in
    // target order against what was written.
    for (const QVariant& v : sampleRow(table, QStringLiteral("新甲"), 2)) expected << v.toString();
    QCOMPARE(rows[1], expected);
    QCOMPARE(rows[2].first(), QStringLiteral("新乙"));
    QCOMPARE(rows[0].first(), QStringLiteral("Ab老店"));

    // Importing the same file again skips all five rows, including the nameless one, and the row
    // count stays at 3.
    r = Import::importFile(targetOf(table), path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.added, 0);
    QCOMPARE(r.skipped, 5);
    QCOMPARE(TestDb::count(table), 3);
}

void TestImport::goodsSkipThoseAlreadyThere_data() {
    addBothBooks();
}

void TestImport::goodsSkipThoseAlreadyThere() {
    QFETCH(Book, book);
    TestDb db;
    QTemporaryDir dir;
    // The row inserted by SQL gives code XB, name 雪碧 and unit 瓶 in upper case, for the sheet to
    // meet in lower case.
    TestDb::exec("insert into sp (lb, txm, ppgg, dw) values ('饮料', 'XB', '雪碧', '瓶')");
    // Blanks around values; an empty code takes the name's initials; an empty stock value is
    // quantity × unit price; the same code, name and unit in other letter case is already there.
    Cells cells = {headings("sp"),
                   {"饮料", " KL ", " 可乐 ", "瓶", 2.5, 3, 3.5, 3, 2, 7, 0.1, 0.02, " 罐装 ", "备注一"},
                   {"饮料", QVariant(), "可乐", "箱", QVariant(), 30, 36, 1.5, 2.5, QVariant(), 0, 0, QVariant(), QVariant()},
                   {"饮料", "xb", "雪碧", "瓶", 2, 2, 3, 0, 0, 0, 0, 0, QVariant(), QVariant()},
                   {"饮料", "kl", "可乐", "瓶", 9, 9, 9, 9, 9, 81, 0, 0, QVariant(), QVariant()}};
    WRITE_BOOK(path, book, dir.path(), QStringLiteral("goods"), (QList<SheetCells>{{"Sheet1", cells}}));

    // Trace: KL 可乐 瓶 is added; the row with an empty code becomes KL 可乐 箱 and is added because its
    // unit differs; xb 雪碧 瓶 and kl 可乐 瓶 match rows already there, so 2 are added and 2 skipped.
    Import::Result r = Import::importFile(targetOf("sp"), path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.added, 2);
    QCOMPARE(r.skipped, 2);
    r = Import::importFile(targetOf("sp"), path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.added, 0);
    QCOMPARE(r.skipped, 4);
    // Neither weighed nor with a PLU (jz, plu) nor limits (kcxx, kcsx): the sheet has no such cells.
    const QStringList first = {"饮料", "KL", "可乐", "瓶", "2.5", "3", "3.5", "3", "2", "7", "0.1", "0.02", "罐装", "备注一", "0", "0", "0", "0", "0"};
    // The code KL comes from the initials of the name, and the stock value 3.75 is the quantity
    // 1.5 times the unit price 2.5, because the sheet left that cell empty; values from the first
    // row arrive trimmed.
    const QStringList second = {"饮料", "KL", "可乐", "箱", "0", "30", "36", "1.5", "2.5", "3.75", "0", "0", "", "", "0", "0", "0", "0", "0"};
    // mid(1) drops the row inserted by SQL, leaving only the two imported rows.
    QCOMPARE(storedRows("sp").mid(1), (QList<QStringList>{first, second}));
    // Imported names come with their sort keys (the row SQL wrote above has none).
    for (Db::Rows q = Db::query("select ppgg, pypx from sp where id > (select min(id) from sp)"); q.next();)
        QCOMPARE(q.value(1).toByteArray(), Collation::key(q.text(0)));
}

// What is "already there" is the engine's own equality: SQLite's nocase folds A–Z only, the
// server's also other letters' case and full-width forms. Never two rows the engine holds equal.
void TestImport::keysCompareAsTheEngineDoes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("newOnSqlite");
    QTest::addColumn<bool>("newOnServer");
    // Trace for this case: aB老店 matches Ab老店 on both engines, and its lower-case copy ab老店 does
    // too, so both rows are skipped (0 added, 2 skipped).
    QTest::newRow("Latin letters in other case") << QStringLiteral("aB老店") << false << false;
    QTest::newRow("full-width letters") << QStringLiteral("ＡＢ老店") << true << false;
    QTest::newRow("accented letter in other case") << QStringLiteral("ÉCLAIR店") << true << false;
    QTest::newRow("another accent") << QStringLiteral("Èclair店") << true << true;
}

void TestImport::keysCompareAsTheEngineDoes() {
    QFETCH(QString, name);
    QFETCH(bool, newOnSqlite);
    QFETCH(bool, newOnServer);
    TestDb db;
    QTemporaryDir dir;
    // Two rows exist beforehand, one with Latin letters and one with an accented letter, for the
    // sheet names to meet.
    TestDb::exec("insert into kh (mc) values ('Ab老店'), ('éclair店')");
    // The name, then itself in lower case (A–Z only): the second is the first on either engine.
    QString lower = name;
    // Only A–Z are lowered; for example "ÉCLAIR店" becomes "Éclair店", which the engine must still
    // see as the first row.
    for (QChar& c : lower)
        if (c >= u'A' && c <= u'Z') c = c.toLower();
    WRITE_BOOK(path, Book::XlsxShared, dir.path(), QStringLiteral("book"),
               (QList<SheetCells>{{"Sheet1", {headings("kh"), sampleRow("kh", name, 1), sampleRow("kh", lower, 2)}}}));
    // testOnServer chooses the expected outcome for the engine in use.
    const bool added = testOnServer() ? newOnServer : newOnSqlite;
    const Import::Result r = Import::importFile(targetOf("kh"), path);
    QVERIFY2(r.ok, qPrintable(r.error));
    // When the name is new, the first row is added and the second equals it on the engine, so it
    // is skipped as a repeat within the sheet.
    QCOMPARE(r.added, added ? 1 : 0);
    QCOMPARE(r.skipped, added ? 1 : 2);
    // The self-join counts pairs of rows that are equal under nocase; the import must never create
    // one.
    QCOMPARE(TestDb::scalar("select count(*) from kh a join kh b on a.id<b.id and a.mc=b.mc collate nocase").toInt(), 0);
}

// ------------------------------------------------------------------ conversion of values

void TestImport::valuesConvertToColumnKinds_data() {
    addBookColumn();
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<QVariant>("stored");
    struct Case {
        const char* name;
        const char* heading;
        QVariant cell;
        QVariant stored;
    };
    // Worked values: a price of 12.5 is stored raw as 125000; 1.225 comes out as 1.22, stored as
    // 12200; an empty price is stored as 0; the number 13800138000 becomes the code "13800138000",
    // without a fraction or exponent.
    const QList<Case> cases = {
        {"code 12 as number", "编码", 12, QStringLiteral("12")},
        {"code 12.5 as number", "编码", 12.5, QStringLiteral("12.5")},
        {"code 0.1 as number", "编码", 0.1, QStringLiteral("0.1")},
        {"telephone as number", "编码", 13800138000.0, QStringLiteral("13800138000")},
        {"negative code", "编码", -7, QStringLiteral("-7")},
        {"text trimmed", "编码", QStringLiteral(" 007 "), QStringLiteral("007")},
        {"empty code takes the name's initials", "编码", QVariant(), QStringLiteral("M")},
        {"price number", "采购单价", 12.5, qint64(125000)},
        {"price with three decimals, half to even", "采购单价", 1.225, qint64(12200)},
        {"price typed as text", "采购单价", QStringLiteral(" 8.25 "), qint64(82500)},
        {"empty price", "采购单价", QVariant(), qint64(0)},
    };
    for (Book b : {Book::Xls, Book::XlsxShared})
        for (const Case& c : cases)
            QTest::newRow(qPrintable(bookName(b) + u' ' + QString::fromUtf8(c.name)))
                << b << QString::fromUtf8(c.heading) << c.cell << c.stored;
}

void TestImport::valuesConvertToColumnKinds() {
    QFETCH(Book, book);
    QFETCH(QString, heading);
    QFETCH(QVariant, cell);
    QFETCH(QVariant, stored);
    TestDb db;
    QTemporaryDir dir;
    // The minimal row gives the category, code, name and unit; the rest is padded with no-cell
    // values up to the heading count.
    QVariantList row = {"类", "C", "名", "个"};
    while (row.size() < headings("sp").size()) row << QVariant();
    // Headings follow the target's column order, so this index also selects the matching entry of
    // targetOf("sp").columns.
    const int col = headings("sp").indexOf(heading);
    row[col] = cell;
    WRITE_BOOK(path, book, dir.path(), QStringLiteral("values"), (QList<SheetCells>{{"Sheet1", {headings("sp"), row}}}));

    const Import::Result r = Import::importFile(targetOf("sp"), path);
    QVERIFY2(r.ok, qPrintable(r.error));
    // The sheet has a single data row, so the table holds one row and scalar reads the converted
    // field from it.
    const QVariant v = TestDb::scalar(QStringLiteral("select %1 from sp").arg(targetOf("sp").columns[col].field));
    // Text columns compare as strings; decimal columns compare as the raw integers stored.
    if (stored.typeId() == QMetaType::QString) QCOMPARE(v.toString(), stored.toString());
    else QCOMPARE(v.toLongLong(), stored.toLongLong());
}

// A sheet saved by a spreadsheet program keeps the value of each formula beside it.
void TestImport::formulaCellsGiveTheirSavedValues_data() {
    addBothBooks();
}

void TestImport::formulaCellsGiveTheirSavedValues() {
    QFETCH(Book, book);
    TestDb db;
    QTemporaryDir dir;
    // 库存金额 computed by the sheet (not quantity × price: the sheet's value is taken), the
    // name joined by a formula (in Latin letters: the Perl writer stores other texts of
    // formulas in the wrong byte order), a remark whose formula gives the empty text.
    QVariantList row = {"饮料", "KL", formula("=\"Co\"&\"la\"", QStringLiteral("Cola")), "瓶", 2.5, 3, 3.5, 4, 2,
                        formula("=H2*I2+0.5", 8.5), 0, 0, QVariant(), formula("=\"\"", QString())};
    WRITE_BOOK(path, book, dir.path(), QStringLiteral("formulas"), (QList<SheetCells>{{"Sheet1", {headings("sp"), row}}}));

    const Import::Result r = Import::importFile(targetOf("sp"), path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(storedRows("sp"),
             (QList<QStringList>{{"饮料", "KL", "Cola", "瓶", "2.5", "3", "3.5", "4", "2", "8.5", "0", "0", "", "", "0", "0", "0", "0", "0"}}));
}

// A goods sheet as LibreOffice Calc saves it (made from a CSV file named Sheet1.csv with
// `soffice --headless --convert-to xls`, and xlsx): 库存金额 by a formula, a code left to
// the name's initials, a remark with blanks around it.
void TestImport::savedBySpreadsheetProgram_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("xls") << "goods-libreoffice.xls";
    QTest::newRow("xlsx") << "goods-libreoffice.xlsx";
}

void TestImport::savedBySpreadsheetProgram() {
    QFETCH(QString, file);
    TestDb db;
    // The fixtures are read straight from the test data folder; nothing is written for this case.
    const Import::Result r = Import::importFile(targetOf("sp"), QStringLiteral(KXR_TEST_DATA_DIR "/master/fixtures/") + file);
    QVERIFY2(r.ok, qPrintable(r.error));
    // In the second row, 486 is the value the sheet computed, which equals 12 × 40.5.
    QCOMPARE(storedRows("sp"),
             (QList<QStringList>{{"饮料", "KL", "可乐", "瓶", "2.5", "3", "3.5", "4", "2", "8", "0", "0", "", "", "0", "0", "0", "0", "0"},
                                 {"饮料", "CCGH", "长城干红", "瓶", "40", "45", "58", "12", "40.5", "486", "0", "0", "750ml", "整箱12瓶",
                                  "0", "0", "0", "0", "0"}}));
}

void TestImport::emptyStringsAreEmptyCells_data() {
    addBothBooks();
}

void TestImport::emptyStringsAreEmptyCells() {
    QFETCH(Book, book);
    TestDb db;
    QTemporaryDir dir;
    QString path;
    // The two formats put empty strings in different places, so each format builds its own file.
    if (book == Book::Xls) {
        // Empty strings in the shared string table: blank cells of a supplier, and a line of them.
        QVariantList row = sampleRow("ghs", QStringLiteral("甲厂"), 1);
        row[1] = emptyText();
        row[8] = emptyText();
        QVariantList blanks;
        // This line holds only empty texts, so it must not count as a row at all, and r.added
        // stays 1.
        for (int i = 0; i < row.size(); ++i) blanks << emptyText();
        WRITE_BOOK(written, book, dir.path(), QStringLiteral("empty"),
                   (QList<SheetCells>{{"Sheet1", {headings("ghs"), row, blanks}}}));
        path = written;
    } else {
        // An empty shared string, an empty inline string and an empty formula text.
        QString heads, shared;
        const QVariantList h = headings("ghs");
        for (int i = 0; i < h.size(); ++i) {
            // The cell reference is 'A' plus the column index, which holds while the headings fit
            // in A–Z; each heading cell refers by index to the i-th <si> item.
            heads += QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(QChar(u'A' + i) + QStringLiteral("1")).arg(i);
            shared += QStringLiteral("<si><t>%1</t></si>").arg(h[i].toString());
        }
        // Index h.size() holds the name, and index h.size() + 1 holds the empty string.
        shared += QStringLiteral("<si><t>甲厂</t></si><si><t></t></si>");
        // Row 2 has the name, an empty shared string in B2, an empty inline string in C2 and a
        // formula with an empty text result in I2; row 3 has only an empty shared string and must
        // be taken as an empty line.
        const QString row = QStringLiteral("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>%1</v></c><c r=\"B2\" t=\"s\"><v>%2</v></c>"
                                           "<c r=\"C2\" t=\"inlineStr\"><is><t/></is></c><c r=\"I2\" t=\"str\"><f>\"\"</f><v></v></c></row>"
                                           "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>%2</v></c></row>")
                                .arg(h.size()).arg(h.size() + 1);
        path = dir.filePath("empty.xlsx");
        QVERIFY(writeRawXlsx(path, QStringLiteral("<row r=\"1\">") + heads + QStringLiteral("</row>") + row, shared));
    }
    const Import::Result r = Import::importFile(targetOf("ghs"), path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.added, 1);
    // Using value() instead of [] keeps the comparisons from crashing if the row was not stored.
    const QStringList stored = storedRows("ghs").value(0);
    QCOMPARE(stored.value(0), QStringLiteral("甲厂"));
    QCOMPARE(stored.value(1), QString());
    QCOMPARE(stored.value(8), QString());
}

// ------------------------------------------------------------------ failures

void TestImport::badSourceFailsAndSaysWhere_data() {
    addBookColumn();
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");   // the second line of the message
    struct Fault {
        const char* fault;
        const char* reason;
    };
    const QList<Fault> faults = {
        {"no Sheet1", "没有名为Sheet1的工作表"},
        {"missing heading", "工作表Sheet1缺少列“单位”"},
        {"text in a number column", "第3行“批发单价”列：“三元”不是可用的数字"},
        {"number too large", "第3行“库存数量”列：“1000000000000000000”不是可用的数字"},
        {"negative price", "第3行“采购单价”列：不可为负数"},
        {"empty unit", "第3行“单位”列：不可为空"},
        {"empty name and code", "第3行“商品名称”列：不可为空"},
    };
    for (Book b : {Book::Xls, Book::XlsxShared})
        for (const Fault& f : faults)
            QTest::newRow(qPrintable(bookName(b) + u' ' + QString::fromLatin1(f.fault)))
                << b << QString::fromLatin1(f.fault) << QString::fromUtf8(f.reason);
    // These two faults occur before any workbook is read, so one case each is enough instead of
    // one per format.
    QTest::newRow("not a workbook") << Book::XlsxShared << QStringLiteral("not a workbook") << QStringLiteral("不是Excel文件");
    QTest::newRow("no such file") << Book::XlsxShared << QStringLiteral("no such file") << QStringLiteral("文件不存在");
}

void TestImport::badSourceFailsAndSaysWhere() {
    QFETCH(Book, book);
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    TestDb db;
    MsgScript msgs;
    QTemporaryDir dir;
    // This existing row must survive every failure, which is why the count must end at 1.
    TestDb::exec("insert into sp (txm, ppgg, dw) values ('OLD', '旧货', '个')");
    // A good row first: a fault further down must take it back out.
    QVariantList heads = headings("sp");
    // The good row sits at sheet row 2 and the bad one at row 3, which is the row each reason
    // names.
    QVariantList good = {"饮料", "KL", "可乐", "瓶", 2.5, 3, 3.5, 3, 2, 7, 0, 0, "", ""};
    QVariantList bad = good;
    // The bad row gets a different name so that it cannot be skipped as a repeat of the good row
    // and must be checked.
    bad[2] = QStringLiteral("雪碧");
    QString sheetName = QStringLiteral("Sheet1");
    if (fault == "no Sheet1") sheetName = QStringLiteral("商品");
    if (fault == "missing heading") heads[3] = QStringLiteral("计量单位");
    if (fault == "text in a number column") bad[5] = QStringLiteral("三元");
    // 1e18 is read as a number but rejected as too large for the column.
    if (fault == "number too large") bad[7] = 1e18;
    if (fault == "negative price") bad[4] = -2.5;
    if (fault == "empty unit") bad[3] = QStringLiteral("  ");
    if (fault == "empty name and code") bad[1] = bad[2] = QVariant();
    QString path;
    if (fault == "not a workbook" || fault == "no such file") {
        // The path ends in .xls, but the file holds tab-separated text or nothing at all, so the
        // file's content, not its name, must decide the error.
        path = dir.filePath(QStringLiteral("坏文件.xls"));
        if (fault == "not a workbook") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("类别\t编码\n饮料\tKL\n");
        }
    } else {
        WRITE_BOOK(written, book, dir.path(), QStringLiteral("bad"),
                   (QList<SheetCells>{{QStringLiteral("说明"), {{"见Sheet1"}}}, {sheetName, {heads, good, bad}}}));
        path = written;
    }

    // The failure is driven through the window, so the message box text and kind are checked as a
    // user would see them.
    TFdr1 w("sp");
    showAndFocus(w);
    w.sourceBox()->setText(path);
    w.importButton()->click();
    // The message is a fixed first line followed by the reason from the data row.
    QCOMPARE(msgs.last(), QStringLiteral("批量导入失败!\n") + reason);
    QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
    QVERIFY(w.isVisible());   // stays open for another file
    // The window added nothing, and the good row from row 2 was taken back out as well.
    QCOMPARE(w.added(), 0);
    QCOMPARE(TestDb::count("sp"), 1);
}

void TestImport::partyValuesCheckedAsTheEditor_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<QString>("reason");   // empty: accepted
    QTest::newRow("postcode of six digits") << "ghs" << "邮政编码" << QVariant(510000) << "";
    QTest::newRow("postcode of seven digits") << "ghs" << "邮政编码" << QVariant("5100001") << "只能是数字，最多6位";
    QTest::newRow("postcode with a letter") << "kh" << "邮政编码" << QVariant("51000A") << "只能是数字，最多6位";
    QTest::newRow("identity number of digits") << "yg" << "身份证编号" << QVariant("110101199001011234") << "";
    QTest::newRow("identity number with a letter") << "yg" << "身份证编号" << QVariant("11010119900101123X") << "只能是数字";
    QTest::newRow("empty sex") << "yg" << "性别" << QVariant() << "不可为空";
    QTest::newRow("negative salary") << "yg" << "基本工资" << QVariant(-100) << "不可为负数";
    // The salary 2000.125 is accepted and rounded to 2000.12, stored raw as 20001200.
    QTest::newRow("salary with three decimals") << "yg" << "基本工资" << QVariant(2000.125) << "";
}

void TestImport::partyValuesCheckedAsTheEditor() {
    QFETCH(QString, table);
    QFETCH(QString, heading);
    QFETCH(QVariant, cell);
    QFETCH(QString, reason);
    TestDb db;
    QTemporaryDir dir;
    QVariantList row = sampleRow(table, QStringLiteral("王五"), 1);
    // yg rows get "男" in their second column, as importFromEveryList gives them "女", before the
    // cell under test is replaced.
    if (table == "yg") row[1] = QStringLiteral("男");
    row[headings(table).indexOf(heading)] = cell;
    WRITE_BOOK(path, Book::XlsxShared, dir.path(), table, (QList<SheetCells>{{"Sheet1", {headings(table), row}}}));
    const Import::Result r = Import::importFile(targetOf(table), path);
    if (reason.isEmpty()) {
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(TestDb::count(table), 1);
        if (heading == "基本工资") QCOMPARE(TestDb::scalar("select jbgz from yg").toLongLong(), 20001200);
    } else {
        QVERIFY(!r.ok);
        // The sheet has one data row, so every reason names row 2.
        QCOMPARE(r.error, QStringLiteral("第2行“%1”列：%2").arg(heading, reason));
        QCOMPARE(TestDb::count(table), 0);
    }
}

// Members from either format: the card the key (one already there, case aside, skipped), the
// level by name (empty: the first), the birthday from text or a date, the pinyin initials and
// the day joined filled in. One bad cell in the second row: said where and why, none added.
void TestImport::membersImported_data() {
    QTest::addColumn<Book>("book");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<QString>("reason");   // empty: the rows land
    QTest::newRow("xls") << Book::Xls << "" << QVariant() << "";
    QTest::newRow("xlsx") << Book::XlsxShared << "" << QVariant() << "";
    QTest::newRow("no card") << Book::Xls << "卡号" << QVariant() << "不可为空";
    QTest::newRow("unknown level") << Book::Xls << "等级" << QVariant("钻石卡") << "没有等级“钻石卡”";
    QTest::newRow("mobile with a letter") << Book::XlsxShared << "手机号" << QVariant("1380000000a") << "只能是数字";
    QTest::newRow("mobile of another member") << Book::Xls << "手机号" << QVariant("13800000009") << "手机号13800000009已有会员使用";
    QTest::newRow("no date") << Book::XlsxShared << "生日" << QVariant("下周一") << "“下周一”不是日期";
}

void TestImport::membersImported() {
    QFETCH(Book, book);
    QFETCH(QString, heading);
    QFETCH(QVariant, cell);
    QFETCH(QString, reason);
    TestDb db;
    // The clock is fixed so that the day joined, filled in by the import, is 2024-03-11.
    Clock::Fixed day(QDate(2024, 3, 11));
    // A level named 金卡 exists, for the sheet to name.
    TestDb::exec("insert into hydj (mc, zk, yhyj) values ('金卡', ?, 0)", {R("0.85")});
    // Member C0 exists with mobile 13800000009, which the "mobile of another member" case reuses,
    // and which the sheet's row c0 must meet when letter case is ignored.
    TestDb::exec("insert into hy (hykh, sj, xm, pym, dj) values ('C0', '13800000009', '张三', 'ZS', '普通会员')");
    QTemporaryDir dir;
    // C1 is a full row; C2 gives its mobile as a number and leaves the level, birthday and remark
    // empty; c0 matches C0 apart from letter case and is skipped.
    QList<QVariantList> rows{{"C1", "13800000001", "李小红", "金卡", "1990/5/1", "老顾客"},
                             {"C2", 13800000002.0, "王金", QVariant(), QVariant(), QVariant()},
                             {"c0", "13800000010", "张三丰", "金卡", QVariant(), QVariant()}};
    // The faulty cell goes into the second data row, so the reason names row 3 while C1 in row 2
    // was already valid.
    if (!heading.isEmpty()) rows[1][headings("hy").indexOf(heading)] = cell;
    WRITE_BOOK(path, book, dir.path(), "members",
               (QList<SheetCells>{{"Sheet1", {headings("hy"), rows[0], rows[1], rows[2]}}}));
    const Import::Result r = Import::importFile(targetOf("hy"), path);
    if (!reason.isEmpty()) {
        QVERIFY(!r.ok);
        QCOMPARE(r.error, QStringLiteral("第3行“%1”列：%2").arg(heading, reason));
        // Only C0 remains: the valid C1 row from before the fault is not kept.
        QCOMPARE(TestDb::count("hy"), 1);
        return;
    }
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.added, 2);
    QCOMPARE(r.skipped, 1);
    QStringList stored;
    // C0 holds id 1, so the two added members are ids 2 and 3.
    for (qint64 id = 2; id <= 3; ++id)
        stored << TestDb::scalar("select hykh||'|'||sj||'|'||xm||'|'||dj||'|'||sr||'|'||bz||'|'||pym||'|'||rq from hy where id=?", {id})
                      .toString();
    // Trace: 1990/5/1 becomes 1990-05-01; the initials are LXH and WJ; C2's empty level takes
    // 普通会员; the mobile 13800000002.0 is stored as digits only; empty fields show as nothing
    // between the bars.
    QCOMPARE(stored, (QStringList{"C1|13800000001|李小红|金卡|1990-05-01|老顾客|LXH|2024-03-11",
                                  "C2|13800000002|王金|普通会员|||WJ|2024-03-11"}));
}

// What a file makes the reader hold is what it has, not what its row and column numbers say.
void TestImport::readersBoundedByContent_data() {
    QTest::addColumn<QString>("sheetData");
    QTest::addColumn<QString>("refusal");   // empty: read
    QTest::addColumn<int>("rows");
    // Row 1 holds one inline-string heading, so every case has at least a heading row.
    const QString heading = QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>名称</t></is></c></row>");
    // Trace: a cell in row 1000000000 is refused with nothing read; an empty row at that number is
    // ignored, leaving only the heading; XFD1048576 is exactly at the limit and read as a second
    // row; XFE is one column past it and refused.
    QTest::newRow("row a billion") << heading + "<row r=\"1000000000\"><c r=\"A1000000000\"><v>1</v></c></row>"
                                   << "工作表超过1048576行" << 0;
    QTest::newRow("empty row a billion") << heading + "<row r=\"1000000000\"/>" << "" << 1;
    QTest::newRow("last cell of Excel") << heading + "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>" << "" << 2;
    QTest::newRow("column past XFD") << heading + "<row r=\"2\"><c r=\"XFE2\"><v>1</v></c></row>" << "工作表超过16384列" << 0;
}

void TestImport::readersBoundedByContent() {
    QFETCH(QString, sheetData);
    QFETCH(QString, refusal);
    QFETCH(int, rows);
    QTemporaryDir dir;
    const QString path = dir.filePath("big.xlsx");
    QVERIFY(writeRawXlsx(path, sheetData));
    Import::Sheet sheet;
    QString why;
    // readSheet puts its reason for refusing into why and leaves it empty on success.
    const bool read = Import::readSheet(path, Import::SheetName, &sheet, &why);
    QCOMPARE(read, refusal.isEmpty());
    QCOMPARE(why, refusal);
    QCOMPARE(int(sheet.rows.size()), rows);
    // Every row read keeps only the one cell it has, whatever its column letter says.
    for (const Import::Row& r : sheet.rows) QCOMPARE(r.cells.size(), 1);
}

// ------------------------------------------------------------------ both formats

void TestImport::xlsAndXlsxGiveSameRows() {
    TestDb db;
    QTemporaryDir dir;
    // Headings in another order with an extra column, an empty line, text and number cells.
    QVariantList heads = headings("sp");
    // The headings are reversed and an unknown heading 产地 is added, so the import must match
    // columns by heading text and ignore the unknown one.
    std::reverse(heads.begin(), heads.end());
    heads.insert(3, QStringLiteral("产地"));
    Cells cells = {heads};
    for (int i = 0; i < 5; ++i) {
        QVariantList row;
        for (const QVariant& h : heads) {
            const QString t = h.toString();
            const Import::Column* c = nullptr;
            for (const Import::Column& col : targetOf("sp").columns)
                if (col.heading == t) c = &col;
            // The unknown column gets a filler value that must not reach any field.
            if (!c) row << QStringLiteral("广州");
            else if (c->decimal()) row << (i % 2 ? QVariant(i * 1.25) : QVariant(QString::number(i * 10)));
            else if (c->field == "txm") row << (i % 2 ? QVariant(690000 + i) : QVariant(QStringLiteral("A%1").arg(i)));
            else if (c->field == "ms" && i == 2) row << QVariant();
            else if (c->kind == Import::Column::Flag) row << (i % 2 ? QStringLiteral("是") : QStringLiteral("否"));
            else if (c->kind == Import::Column::Plu) row << (i % 2 ? QVariant(i + 1) : QVariant(QString::number(i + 1)));
            else row << QStringLiteral("%1“值”%2 & <x>").arg(t).arg(i);
        }
        cells << row;
        // An empty line follows the second row, and it must not count toward the five rows added.
        if (i == 1) cells << QVariantList{};
    }
    // A cover sheet comes first and the data sheet is named "sheet1" in lower case, and the import
    // must still find it.
    const QList<SheetCells> sheets = {{QStringLiteral("封面"), {{"说明"}}}, {QStringLiteral("sheet1"), cells}};

    QList<QList<QStringList>> imported;
    for (Book b : {Book::Xls, Book::XlsxShared, Book::XlsxInline}) {
        WRITE_BOOK(path, b, dir.path(), bookName(b), sheets);
        // The table is emptied before each format, so each import adds only its own five rows.
        TestDb::exec("delete from sp");
        const Import::Result r = Import::importFile(targetOf("sp"), path);
        QVERIFY2(r.ok, qPrintable(bookName(b) + u' ' + r.error));
        QCOMPARE(r.added, 5);
        imported << storedRows("sp");
    }
    QCOMPARE(imported[1], imported[0]);
    QCOMPARE(imported[2], imported[0]);
    // Trace: row 1 has the code written as the number 690001, which must come out without a
    // fraction, and its first decimal column holds 1 × 1.25.
    QCOMPARE(imported[0][1][1], QStringLiteral("690001"));
    QCOMPARE(imported[0][1][4], QStringLiteral("1.25"));
    // Row 2's name holds quotes, an ampersand and angle brackets, which the writers must escape
    // and the reader must restore.
    QCOMPARE(imported[0][2][2], QStringLiteral("商品名称“值”2 & <x>"));
}

// ------------------------------------------------------------------ the window

void TestImport::emptySourceIsRefused() {
    TestDb db;
    MsgScript msgs;
    TFdr1 w("ghs");
    showAndFocus(w);
    // A source that holds only blanks counts as empty.
    w.sourceBox()->setText(QStringLiteral("   "));
    // Focus is put on the button first, so the focus check afterwards shows that the window moved
    // it back to the source box.
    w.importButton()->setFocus();
    w.importButton()->click();
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("导入源文件不可为空！")});
    QCOMPARE(msgs.lastKind(), Msg::Kind::Info);
    QCOMPARE(QApplication::focusWidget(), w.sourceBox());
    QVERIFY(w.isVisible());
}

void TestImport::enterInSourceBox() {
    TestDb db;
    MsgScript msgs;
    DialogScript dialogs;
    QTemporaryDir dir;
    TestDb::exec("insert into ghs (mc) values ('丙厂')");
    WRITE_BOOK(path, Book::XlsxShared, dir.path(), QStringLiteral("ghs"),
               (QList<SheetCells>{{"Sheet1", {headings("ghs"), sampleRow("ghs", "甲厂", 1), sampleRow("ghs", "乙厂", 2),
                                              sampleRow("ghs", "丙厂", 3)}}}));
    int asked = 0;
    QString answer;
    // Each file request is counted and answered with answer; an empty answer acts as a cancelled
    // dialog.
    dialogs.answerFiles([&](const Dialogs::FileRequest&) { ++asked; return answer; });

    TFdr1 w("ghs");
    showAndFocus(w);
    // Cancelled dialog: the box stays empty, nothing else happens.
    pressKey(w.sourceBox(), Qt::Key_Return);
    QCOMPARE(asked, 1);
    QVERIFY(w.sourceBox()->text().isEmpty());
    QVERIFY(msgs.texts().isEmpty());

    answer = path;
    // This time the dialog returns the path, which fills the box, and focus stays there; nothing
    // is imported yet.
    pressKey(w.sourceBox(), Qt::Key_Return);
    QCOMPARE(asked, 2);
    QCOMPARE(QDir::fromNativeSeparators(w.sourceBox()->text()), path);
    QCOMPARE(QApplication::focusWidget(), w.sourceBox());
    QCOMPARE(TestDb::count("ghs"), 1);

    // With a path, Enter imports and the window closes, telling what was added and skipped.
    pressKey(w.sourceBox(), Qt::Key_Return);
    // The count of requests stays at 2: once the box holds a path, Enter imports instead of
    // asking.
    QCOMPARE(asked, 2);
    // 甲厂 and 乙厂 are added, and 丙厂, already there, is skipped.
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("批量导入成功!\n新增2条，跳过1条")});
    QCOMPARE(msgs.lastKind(), Msg::Kind::Info);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(w.added(), 2);
    QCOMPARE(TestDb::count("ghs"), 3);
}

void TestImport::windowPerTable_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("file");
    QTest::newRow("sp") << "sp" << "导入商品资料" << "商品资料.xls";
    QTest::newRow("ghs") << "ghs" << "导入厂商资料" << "厂商资料.xls";
    QTest::newRow("kh") << "kh" << "导入客户资料" << "客户资料.xls";
    QTest::newRow("yg") << "yg" << "导入员工资料" << "员工资料.xls";
}

void TestImport::windowPerTable() {
    QFETCH(QString, table);
    QFETCH(QString, caption);
    QFETCH(QString, file);
    TestDb db;
    DialogScript dialogs;
    QStringList opened, folders;
    // The folder of each file request is recorded, and the empty answer cancels the dialog.
    dialogs.answerFiles([&](const Dialogs::FileRequest& r) { folders << r.folder; return QString(); });

    TFdr1 w(table);
    QCOMPARE(w.objectName(), QStringLiteral("TFdr1"));
    QCOMPARE(w.windowTitle(), caption);
    QCOMPARE(w.table(), table);
    // The template path is the database folder, then the templates folder, then the file named for
    // the table, shown with native separators.
    const QString expected = QDir::toNativeSeparators(db.folder() + QStringLiteral("/数据导入模版/") + file);
    QCOMPARE(w.templateBox()->text(), expected);
    QVERIFY(w.templateBox()->isReadOnly());
    // Text is set before the window is shown, so the check below shows that showing empties it.
    w.sourceBox()->setText(QStringLiteral("left over"));
    showAndFocus(w);
    QVERIFY(w.sourceBox()->text().isEmpty());   // emptied on show
    w.openTemplateButton()->click();
    // The dialog script records the files the window asked to open.
    for (const QString& f : dialogs.openedFiles()) opened << QDir::toNativeSeparators(f);
    QCOMPARE(opened, QStringList{expected});
    // The file dialog opens where the templates are.
    w.chooseButton()->click();
    QCOMPARE(folders, QStringList{QDir(db.folder()).filePath(QStringLiteral("数据导入模版"))});
}

void TestImport::importFromEveryList_data() {
    QTest::addColumn<QString>("table");
    for (const char* t : {"sp", "ghs", "kh", "yg"}) QTest::newRow(t) << QString(t);
}

void TestImport::importFromEveryList() {
    QFETCH(QString, table);
    TestDb db;
    MsgScript msgs;
    DialogScript dialogs;
    QTemporaryDir dir;
    const Import::Target& t = targetOf(table);
    const QString nameField = nameFieldOf(table);
    // One row exists beforehand, inserted by SQL, so the list starts with a count of 1.
    TestDb::exec(QStringLiteral("insert into %1 (%2) values ('中华老店')").arg(table, nameField));
    QVariantList fresh = sampleRow(table, QStringLiteral("新店"), 1);
    if (table == "sp") fresh[2] = QStringLiteral("新店");
    if (table == "yg") fresh[1] = QStringLiteral("女");
    WRITE_BOOK(path, Book::Xls, dir.path(), table, (QList<SheetCells>{{"Sheet1", {headings(table), fresh}}}));

    std::unique_ptr<ListWindow> list;
    // Each table has its own list window, and the import is reached from it.
    if (table == "sp") list = std::make_unique<TFsp1>();
    else if (table == "ghs") list = std::make_unique<TFghs1>();
    else if (table == "kh") list = std::make_unique<TFkh1>();
    else list = std::make_unique<TFyg1>();
    list->show();
    QApplication::setActiveWindow(list.get());
    auto count = [&] { return list->countLabel()->text(); };
    QCOMPARE(count(), QStringLiteral("记录数：1"));

    QString caption;
    // The hook runs when the list opens its TFdr1 and drives it like a user.
    dialogs.on<TFdr1>([&](TFdr1& w) {
        caption = w.windowTitle();
        showAndFocus(w);
        w.sourceBox()->setText(path);
        w.importButton()->click();
    });
    // The "daoru" button opens the import window from the list.
    list->button("daoru")->click();
    QCOMPARE(caption, t.caption);
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("批量导入成功!\n新增1条，跳过0条")});
    QCOMPARE(count(), QStringLiteral("记录数：2"));
    // Table order, not pinyin order ("新" would come before "中").
    Dataset* ds = list->grid()->dataset();
    // The grid shows table order after the reload; pinyin order would put the new row first.
    QCOMPARE(ds->textAt(0, nameField), QStringLiteral("中华老店"));
    QCOMPARE(ds->textAt(1, nameField), QStringLiteral("新店"));

    // "取消" on its progress: nothing written, nothing said.
    msgs.clear();
    QVariantList later = sampleRow(table, QStringLiteral("后来店"), 2);
    if (table == "sp") later[2] = QStringLiteral("后来店");
    if (table == "yg") later[1] = QStringLiteral("女");
    WRITE_BOOK(path2, Book::Xls, dir.path(), table + "2", (QList<SheetCells>{{"Sheet1", {headings(table), later}}}));
    dialogs.on<TFdr1>([&](TFdr1& w) {
        showAndFocus(w);
        w.sourceBox()->setText(path2);
        // cancelNextWork makes the progress of the import about to start report a cancel.
        dialogs.cancelNextWork();
        w.importButton()->click();
        w.cancelButton()->click();
    });
    list->button("daoru")->click();
    QCOMPARE(msgs.texts(), QStringList{});
    // Nothing was written, so the count stays at 2 in both the table and the label.
    QCOMPARE(TestDb::scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(), 2);
    QCOMPARE(count(), QStringLiteral("记录数：2"));

    // A failed import reloads and counts as well.
    msgs.clear();
    dialogs.on<TFdr1>([&](TFdr1& w) {
        showAndFocus(w);
        // No file exists at this path, so the import must fail with the "file does not exist"
        // reason.
        w.sourceBox()->setText(dir.path() + "/missing.xls");
        w.importButton()->click();
        w.cancelButton()->click();
    });
    // This row is inserted behind the list's back, so a count of 3 shows that the list reloaded
    // after the failed import.
    TestDb::exec(QStringLiteral("insert into %1 (%2) values ('另加')").arg(table, nameField));
    list->button("daoru")->click();
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("批量导入失败!\n文件不存在")});
    QCOMPARE(count(), QStringLiteral("记录数：3"));
}

// ------------------------------------------------------------------ the delivered templates

void TestImport::templatesHoldHeadingsOnly_data() {
    QTest::addColumn<QString>("table");
    // There is one case per import target, named after its table.
    for (const Import::Target& t : Import::targets()) QTest::newRow(qPrintable(t.table)) << t.table;
}

void TestImport::templatesHoldHeadingsOnly() {
    QFETCH(QString, table);
    TestDb db;
    const Import::Target& t = targetOf(table);
    // The delivered templates are read from the source tree, not from a copy.
    const QString path = QStringLiteral(KXR_SOURCE_DIR "/resources/templates/") + t.templateFile;
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QStringList names;
    QVERIFY(Import::sheetNames(path, &names));
    // Each template holds exactly one sheet, named Sheet1.
    QCOMPARE(names, QStringList{QStringLiteral("Sheet1")});
    Import::Sheet sheet;
    QVERIFY(Import::readSheet(path, Import::SheetName, &sheet));
    // Exactly one row, the headings, with no sample data.
    QCOMPARE(sheet.rows.size(), 1);
    QStringList titles;
    // The text of each cell in the heading row is collected in column order.
    for (const auto& c : sheet.rows[0].cells) titles << c.second.text;
    QStringList expected;
    for (const QVariant& h : headings(table)) expected << h.toString();
    QCOMPARE(titles, expected);   // in the order of the table's columns
    // A sheet holding only headings imports successfully and adds nothing.
    const Import::Result r = Import::importSheet(t, sheet);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.added, 0);
}

// QTEST_MAIN creates the application object that the window tests need and runs every private slot
// in order.
QTEST_MAIN(TestImport)
#include "tst_import.moc"
