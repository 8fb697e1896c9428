// Spreadsheet import of goods, suppliers, customers and employees: workbooks written by the
// test itself (.xls through Perl's Spreadsheet::WriteExcel, .xlsx through libxlsxwriter, with
// shared and with inline strings), imported through the reader and through the window.
#include "master/import.h"
#include "master/importer.h"
#include "master/goods.h"
#include "master/partywindows.h"

#include "data/db.h"
#include "data/dm.h"
#include "records/export.h"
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

namespace {

enum class Book { Xls, XlsxShared, XlsxInline };

// A sheet of cells: QString is a text cell, a number is a number cell, an invalid QVariant or
// an empty text no cell.
using Cells = QList<QVariantList>;
struct SheetCells {
    QString name;
    Cells cells;
};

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
    return !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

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
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        if (c.unicode() < 128 && c.isLetterOrNumber()) out += c;
        else out += QStringLiteral("\\x{%1}").arg(c.unicode(), 0, 16);
    }
    return out + u'"';
}

bool writeXls(const QString& path, const QList<SheetCells>& sheets) {
    QString script = QStringLiteral("use strict; use Spreadsheet::WriteExcel;\n"
                                    "my $b = Spreadsheet::WriteExcel->new($ARGV[0]) or die;\n");
    for (const SheetCells& s : sheets) {
        script += QStringLiteral("{ my $s = $b->add_worksheet(%1);\n").arg(perlString(s.name));
        for (int r = 0; r < s.cells.size(); ++r)
            for (int c = 0; c < s.cells[r].size(); ++c) {
                const QVariant& v = s.cells[r][c];
                if (isNoCell(v)) continue;
                if (v.typeId() == QMetaType::QString)
                    script += QStringLiteral("$s->write_string(%1,%2,%3);\n").arg(r).arg(c).arg(perlString(v.toString()));
                else
                    script += QStringLiteral("$s->write_number(%1,%2,%3);\n").arg(r).arg(c).arg(v.toDouble(), 0, 'g', 17);
            }
        script += QStringLiteral("}\n");
    }
    script += QStringLiteral("$b->close() or die;\n");
    const QString scriptPath = path + QStringLiteral(".pl");
    QFile f(scriptPath);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(script.toUtf8());
    f.close();
    QProcess p;
    p.start(QStringLiteral("perl"), {scriptPath, path});
    return p.waitForFinished(30000) && p.exitCode() == 0 && QFile::exists(path);
}

bool writeXlsx(const QString& path, const QList<SheetCells>& sheets, bool inlineStrings) {
    lxw_workbook_options options{};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;   // constant memory writes inline strings
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book) return false;
    for (const SheetCells& s : sheets) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, s.name.toUtf8().constData());
        for (int r = 0; r < s.cells.size(); ++r)
            for (int c = 0; c < s.cells[r].size(); ++c) {
                const QVariant& v = s.cells[r][c];
                if (isNoCell(v)) continue;
                if (v.typeId() == QMetaType::QString)
                    worksheet_write_string(sheet, r, c, v.toString().toUtf8().constData(), nullptr);
                else
                    worksheet_write_number(sheet, r, c, v.toDouble(), nullptr);
            }
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

// Writes a workbook of the kind into the folder; "" when .xls cannot be written here.
QString writeBook(Book kind, const QString& folder, const QString& stem, const QList<SheetCells>& sheets) {
    const QString path = QDir(folder).filePath(stem + (kind == Book::Xls ? QStringLiteral(".xls") : QStringLiteral(".xlsx")));
    bool ok = false;
    if (kind == Book::Xls) ok = perlWriterAvailable() && writeXls(path, sheets);
    else ok = writeXlsx(path, sheets, kind == Book::XlsxInline);
    return ok ? path : QString();
}

#define WRITE_BOOK(var, kind, folder, stem, sheets)                                        \
    const QString var = writeBook(kind, folder, stem, sheets);                             \
    if (var.isEmpty()) {                                                                   \
        if ((kind) == Book::Xls && !perlWriterAvailable())                                 \
            QSKIP("perl with Spreadsheet::WriteExcel is needed for .xls fixtures");        \
        QFAIL("the fixture workbook could not be written");                                \
    }

const Import::Target& targetOf(const QString& table) { return *Import::target(table); }

QVariantList headings(const QString& table) {
    QVariantList h;
    for (const Import::Column& c : targetOf(table).columns) h << c.heading;
    return h;
}

// A full row for a target: the name, "<heading><n>" in the other text columns, n.5 in the numbers.
QVariantList sampleRow(const QString& table, const QString& name, int n) {
    QVariantList row;
    for (const Import::Column& c : targetOf(table).columns) {
        if (c.field == targetOf(table).nameField) row << name;
        else if (c.decimal) row << n + 0.5;
        else row << c.heading + QString::number(n);
    }
    return row;
}

// Every stored row of a table in entry order, without the id; decimals as shortest text.
QList<QStringList> storedRows(const QString& table) {
    QList<QStringList> rows;
    QSqlQuery q(Db::connection());
    q.exec(QStringLiteral("select * from ") + table + QStringLiteral(" order by id"));
    while (q.next()) {
        QStringList r;
        for (int i = 1; i < q.record().count(); ++i)
            r << (Dataset::isDecimalName(q.record().fieldName(i)) ? Decimal::fromRaw(q.value(i).toLongLong()).toString()
                                                                   : q.value(i).toString());
        rows << r;
    }
    return rows;
}

void addBookColumn() {
    QTest::addColumn<Book>("book");
}

void showAndFocus(TFdr1& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    w.sourceBox()->setFocus();
}

// Scoped hooks, so a failing case leaves the next one clean.
struct Hooks {
    ~Hooks() {
        Import::setFileChooser(nullptr);
        Import::setTemplateOpener(nullptr);
        Import::setModalRunner(nullptr);
    }
};

} // namespace

Q_DECLARE_METATYPE(Book)

class TestImport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void partiesSkipNamesAlreadyThere_data();
    void partiesSkipNamesAlreadyThere();
    void goodsAppendEveryRow_data();
    void goodsAppendEveryRow();
    void valuesConvertToColumnKinds_data();
    void valuesConvertToColumnKinds();
    void badSourceFailsAndAddsNothing_data();
    void badSourceFailsAndAddsNothing();
    void xlsAndXlsxGiveSameRows();
    void emptySourceIsRefused();
    void enterInSourceBox();
    void windowPerTable_data();
    void windowPerTable();
    void importFromEveryList_data();
    void importFromEveryList();
    void templatesImport_data();
    void templatesImport();
};

void TestImport::initTestCase() {
    // The grid export carries the zipOpen that keeps libxlsxwriter off QuaZip's copy of
    // minizip; referring to it links it in, as it is in the program.
    QVERIFY(!GridExport::folder().isEmpty());
}

// ------------------------------------------------------------------ name filter and mapping

void TestImport::partiesSkipNamesAlreadyThere_data() {
    QTest::addColumn<QString>("table");
    addBookColumn();
    for (const char* t : {"ghs", "kh", "yg"})
        for (Book b : {Book::Xls, Book::XlsxShared}) QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(t, bookName(b)))) << QString(t) << b;
}

void TestImport::partiesSkipNamesAlreadyThere() {
    QFETCH(QString, table);
    QFETCH(Book, book);
    TestDb db;
    QTemporaryDir dir;
    const QString nameField = targetOf(table).nameField;
    TestDb::exec(QStringLiteral("insert into %1 (%2) values (?)").arg(table, nameField), {QStringLiteral("Ab老店")});
    // The existing name in other letter case, two new names, a row without a name, a name twice.
    QVariantList nameless = sampleRow(table, QString(), 4);
    Cells cells = {headings(table), sampleRow(table, QStringLiteral("aB老店"), 1),
                   sampleRow(table, QStringLiteral("新甲"), 2), nameless,
                   sampleRow(table, QStringLiteral("新乙"), 3), sampleRow(table, QStringLiteral("新甲"), 5)};
    WRITE_BOOK(path, book, dir.path(), QStringLiteral("book"), (QList<SheetCells>{{"Sheet1", cells}}));

    Import::Result r = Import::importFile(targetOf(table), path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.added, 2);
    const QList<QStringList> rows = storedRows(table);
    QCOMPARE(rows.size(), 3);
    // Every column lands in its field, in table order after the existing row.
    QStringList expected;
    for (const Import::Column& c : targetOf(table).columns)
        expected << (c.field == nameField ? QStringLiteral("新甲") : c.decimal ? QStringLiteral("2.5") : c.heading + u'2');
    QCOMPARE(rows[1], expected);
    QCOMPARE(rows[2].first(), QStringLiteral("新乙"));
    QCOMPARE(rows[0].first(), QStringLiteral("Ab老店"));

    r = Import::importFile(targetOf(table), path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.added, 0);
    QCOMPARE(TestDb::count(table), 3);
}

void TestImport::goodsAppendEveryRow_data() {
    addBookColumn();
    QTest::newRow("xls") << Book::Xls;
    QTest::newRow("xlsx") << Book::XlsxShared;
}

void TestImport::goodsAppendEveryRow() {
    QFETCH(Book, book);
    TestDb db;
    QTemporaryDir dir;
    // The stock value is the sheet's, not quantity × cost; an empty price reads as 0.
    Cells cells = {headings("sp"),
                   {"饮料", "KL", "可乐", "瓶", 2.5, 3, 3.5, 3, 2, 7, 0.1, 0.02, "罐装", "备注一"},
                   {"饮料", "KL", "可乐", "箱", QVariant(), 30, 36, 1, 2.5, 2.5, 0, 0, QVariant(), QVariant()}};
    WRITE_BOOK(path, book, dir.path(), QStringLiteral("goods"), (QList<SheetCells>{{"Sheet1", cells}}));

    for (int round = 1; round <= 2; ++round) {
        const Import::Result r = Import::importFile(targetOf("sp"), path);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.added, 2);
    }
    const QStringList first = {"饮料", "KL", "可乐", "瓶", "2.5", "3", "3.5", "3", "2", "7", "0.1", "0.02", "罐装", "备注一"};
    const QStringList second = {"饮料", "KL", "可乐", "箱", "0", "30", "36", "1", "2.5", "2.5", "0", "0", "", ""};
    QCOMPARE(storedRows("sp"), (QList<QStringList>{first, second, first, second}));
    QCOMPARE(TestDb::scalar("select jj from sp where dw='瓶'").toLongLong(), 25000);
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
    const QList<Case> cases = {
        {"code 12 as number", "编码", 12, QStringLiteral("12")},
        {"code 12.5 as number", "编码", 12.5, QStringLiteral("12.5")},
        {"code 0.1 as number", "编码", 0.1, QStringLiteral("0.1")},
        {"telephone as number", "编码", 13800138000.0, QStringLiteral("13800138000")},
        {"negative code", "编码", -7, QStringLiteral("-7")},
        {"text kept as typed", "编码", QStringLiteral(" 007 "), QStringLiteral(" 007 ")},
        {"price number", "采购单价", 12.5, qint64(125000)},
        {"price with five decimals, half to even", "采购单价", 1.23475, qint64(12348)},
        {"price typed as text", "采购单价", QStringLiteral(" 8.25 "), qint64(82500)},
        {"negative stock", "库存数量", -3, qint64(-30000)},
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
    QVariantList row = {"类", "C", "名", "个"};
    while (row.size() < headings("sp").size()) row << QVariant();
    const int col = headings("sp").indexOf(heading);
    row[col] = cell;
    if (!cell.isValid()) row[13] = QStringLiteral("有备注");   // keeps the row from being empty
    WRITE_BOOK(path, book, dir.path(), QStringLiteral("values"), (QList<SheetCells>{{"Sheet1", {headings("sp"), row}}}));

    const Import::Result r = Import::importFile(targetOf("sp"), path);
    QVERIFY2(r.ok, qPrintable(r.error));
    const QVariant v = TestDb::scalar(QStringLiteral("select %1 from sp").arg(targetOf("sp").columns[col].field));
    if (stored.typeId() == QMetaType::QString) QCOMPARE(v.toString(), stored.toString());
    else QCOMPARE(v.toLongLong(), stored.toLongLong());
}

// ------------------------------------------------------------------ failures

void TestImport::badSourceFailsAndAddsNothing_data() {
    addBookColumn();
    QTest::addColumn<QString>("fault");
    for (Book b : {Book::Xls, Book::XlsxShared})
        for (const char* f : {"no Sheet1", "missing heading", "text in a number column", "number too large"})
            QTest::newRow(qPrintable(bookName(b) + u' ' + QString::fromLatin1(f))) << b << QString::fromLatin1(f);
    QTest::newRow("not a workbook") << Book::XlsxShared << QStringLiteral("not a workbook");
    QTest::newRow("no such file") << Book::XlsxShared << QStringLiteral("no such file");
}

void TestImport::badSourceFailsAndAddsNothing() {
    QFETCH(Book, book);
    QFETCH(QString, fault);
    TestDb db;
    MsgScript msgs;
    QTemporaryDir dir;
    TestDb::exec("insert into sp (txm, ppgg, dw) values ('OLD', '旧货', '个')");
    // A good row first: a fault further down must take it back out.
    QVariantList heads = headings("sp");
    QVariantList good = {"饮料", "KL", "可乐", "瓶", 2.5, 3, 3.5, 3, 2, 7, 0, 0, "", ""};
    QVariantList bad = good;
    QString sheetName = QStringLiteral("Sheet1");
    if (fault == "no Sheet1") sheetName = QStringLiteral("商品");
    if (fault == "missing heading") heads[3] = QStringLiteral("计量单位");
    if (fault == "text in a number column") bad[5] = QStringLiteral("三元");
    if (fault == "number too large") bad[7] = 1e18;
    QString path;
    if (fault == "not a workbook" || fault == "no such file") {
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

    TFdr1 w("sp");
    showAndFocus(w);
    w.sourceBox()->setText(path);
    w.importButton()->click();
    QCOMPARE(msgs.last(), QStringLiteral("批量导入失败!"));
    QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
    QVERIFY(w.isVisible());   // stays open for another file
    QCOMPARE(w.added(), 0);
    QCOMPARE(TestDb::count("sp"), 1);
    QVERIFY2(!Import::importFile(targetOf("sp"), path).error.isEmpty(), "a failure says why");
}

// ------------------------------------------------------------------ both formats

void TestImport::xlsAndXlsxGiveSameRows() {
    TestDb db;
    QTemporaryDir dir;
    // Headings in another order with an extra column, an empty line, text and number cells.
    QVariantList heads = headings("sp");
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
            if (!c) row << QStringLiteral("广州");
            else if (c->decimal) row << (i % 2 ? QVariant(i * 1.25) : QVariant(QString::number(i * 10)));
            else if (c->field == "txm") row << (i % 2 ? QVariant(690000 + i) : QVariant(QStringLiteral("A%1").arg(i)));
            else if (c->field == "ms" && i == 2) row << QVariant();
            else row << QStringLiteral("%1“值”%2 & <x>").arg(t).arg(i);
        }
        cells << row;
        if (i == 1) cells << QVariantList{};
    }
    const QList<SheetCells> sheets = {{QStringLiteral("封面"), {{"说明"}}}, {QStringLiteral("sheet1"), cells}};

    QList<QList<QStringList>> imported;
    for (Book b : {Book::Xls, Book::XlsxShared, Book::XlsxInline}) {
        WRITE_BOOK(path, b, dir.path(), bookName(b), sheets);
        TestDb::exec("delete from sp");
        const Import::Result r = Import::importFile(targetOf("sp"), path);
        QVERIFY2(r.ok, qPrintable(bookName(b) + u' ' + r.error));
        QCOMPARE(r.added, 5);
        imported << storedRows("sp");
    }
    QCOMPARE(imported[1], imported[0]);
    QCOMPARE(imported[2], imported[0]);
    QCOMPARE(imported[0][1][1], QStringLiteral("690001"));
    QCOMPARE(imported[0][1][4], QStringLiteral("1.25"));
    QCOMPARE(imported[0][2][2], QStringLiteral("商品名称“值”2 & <x>"));
}

// ------------------------------------------------------------------ the window

void TestImport::emptySourceIsRefused() {
    TestDb db;
    MsgScript msgs;
    TFdr1 w("ghs");
    showAndFocus(w);
    w.sourceBox()->setText(QStringLiteral("   "));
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
    Hooks hooks;
    QTemporaryDir dir;
    WRITE_BOOK(path, Book::XlsxShared, dir.path(), QStringLiteral("ghs"),
               (QList<SheetCells>{{"Sheet1", {headings("ghs"), sampleRow("ghs", "甲厂", 1), sampleRow("ghs", "乙厂", 2)}}}));
    int asked = 0;
    QString answer;
    Import::setFileChooser([&](QWidget*) { ++asked; return answer; });

    TFdr1 w("ghs");
    showAndFocus(w);
    // Cancelled dialog: the box stays empty, nothing else happens.
    pressKey(w.sourceBox(), Qt::Key_Return);
    QCOMPARE(asked, 1);
    QVERIFY(w.sourceBox()->text().isEmpty());
    QVERIFY(msgs.texts().isEmpty());

    answer = path;
    pressKey(w.sourceBox(), Qt::Key_Return);
    QCOMPARE(asked, 2);
    QCOMPARE(QDir::fromNativeSeparators(w.sourceBox()->text()), path);
    QCOMPARE(QApplication::focusWidget(), w.sourceBox());
    QCOMPARE(TestDb::count("ghs"), 0);

    // With a path, Enter imports and the window closes.
    pressKey(w.sourceBox(), Qt::Key_Return);
    QCOMPARE(asked, 2);
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("批量导入成功!")});
    QCOMPARE(msgs.lastKind(), Msg::Kind::Info);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(w.added(), 2);
    QCOMPARE(TestDb::count("ghs"), 2);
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
    Hooks hooks;
    QStringList opened;
    Import::setTemplateOpener([&](const QString& p) { opened << p; return true; });

    TFdr1 w(table);
    QCOMPARE(w.objectName(), QStringLiteral("TFdr1"));
    QCOMPARE(w.windowTitle(), caption);
    QCOMPARE(w.table(), table);
    const QString expected = QDir::toNativeSeparators(db.folder() + QStringLiteral("/数据导入模版/") + file);
    QCOMPARE(w.templateBox()->text(), expected);
    QVERIFY(w.templateBox()->isReadOnly());
    w.sourceBox()->setText(QStringLiteral("left over"));
    showAndFocus(w);
    QVERIFY(w.sourceBox()->text().isEmpty());   // emptied on show
    w.openTemplateButton()->click();
    QCOMPARE(opened, QStringList{expected});
}

void TestImport::importFromEveryList_data() {
    QTest::addColumn<QString>("table");
    for (const char* t : {"sp", "ghs", "kh", "yg"}) QTest::newRow(t) << QString(t);
}

void TestImport::importFromEveryList() {
    QFETCH(QString, table);
    TestDb db;
    MsgScript msgs;
    Hooks hooks;
    QTemporaryDir dir;
    const Import::Target& t = targetOf(table);
    const QString nameField = table == "sp" ? QStringLiteral("ppgg") : t.nameField;
    TestDb::exec(QStringLiteral("insert into %1 (%2) values ('中华老店')").arg(table, nameField));
    QVariantList fresh = sampleRow(table, QStringLiteral("新店"), 1);
    if (table == "sp") fresh[2] = QStringLiteral("新店");
    WRITE_BOOK(path, Book::Xls, dir.path(), table, (QList<SheetCells>{{"Sheet1", {headings(table), fresh}}}));

    std::unique_ptr<ListWindow> list;
    if (table == "sp") list = std::make_unique<TFsp1>();
    else if (table == "ghs") list = std::make_unique<TFghs1>();
    else if (table == "kh") list = std::make_unique<TFkh1>();
    else list = std::make_unique<TFyg1>();
    list->show();
    QApplication::setActiveWindow(list.get());
    auto count = [&] { return list->countLabel()->text(); };
    QCOMPARE(count(), QStringLiteral("记录数：1"));

    QString caption;
    Import::setModalRunner([&](TFdr1& w) {
        caption = w.windowTitle();
        showAndFocus(w);
        w.sourceBox()->setText(path);
        w.importButton()->click();
        return w.result();
    });
    list->button("daoru")->click();
    QCOMPARE(caption, t.caption);
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("批量导入成功!")});
    QCOMPARE(count(), QStringLiteral("记录数：2"));
    // Table order, not pinyin order ("新" would come before "中").
    Dataset* ds = dm()->dataset(t.dataset);
    QCOMPARE(ds->textAt(0, nameField), QStringLiteral("中华老店"));
    QCOMPARE(ds->textAt(1, nameField), QStringLiteral("新店"));

    // A failed import reloads and counts as well.
    msgs.clear();
    Import::setModalRunner([&](TFdr1& w) {
        showAndFocus(w);
        w.sourceBox()->setText(dir.path() + "/missing.xls");
        w.importButton()->click();
        w.cancelButton()->click();
        return w.result();
    });
    TestDb::exec(QStringLiteral("insert into %1 (%2) values ('另加')").arg(table, nameField));
    list->button("daoru")->click();
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("批量导入失败!")});
    QCOMPARE(count(), QStringLiteral("记录数：3"));
}

// ------------------------------------------------------------------ the delivered templates

void TestImport::templatesImport_data() {
    QTest::addColumn<QString>("table");
    for (const Import::Target& t : Import::targets()) QTest::newRow(qPrintable(t.table)) << t.table;
}

void TestImport::templatesImport() {
    QFETCH(QString, table);
    TestDb db;
    const Import::Target& t = targetOf(table);
    const QString path = QStringLiteral(KXR_SOURCE_DIR "/resources/templates/") + t.templateFile;
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QStringList names;
    QVERIFY(Import::sheetNames(path, &names));
    QCOMPARE(names, QStringList{QStringLiteral("Sheet1")});
    Import::Sheet sheet;
    QVERIFY(Import::readSheet(path, Import::SheetName, &sheet));
    QStringList titles;
    for (const Import::Cell& c : sheet.rows.value(0)) titles << c.text;
    QStringList expected;
    for (const QVariant& h : headings(table)) expected << h.toString();
    QCOMPARE(titles, expected);   // in the order of the table's columns
    const Import::Result r = Import::importSheet(t, sheet);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.added, 1);
}

QTEST_MAIN(TestImport)
#include "tst_import.moc"
