// The goods import over 10,000 rows, .xlsx and .xls, beside the reference measured in the same
// run: the same rows put in by bare prepared inserts in one transaction (what any import must pay
// to the database). Not part of the test suite: cmake --build build --target benchmarks, then
// build/bench/import_bench.
// Measured here: bare inserts 0.11 s; .xlsx 0.22 s reading + 0.10 s; .xls 0.01 s + 0.12 s.
#include "data/db.h"
#include "data/engine.h"
#include "domain/master/importer.h"
#include "support/testkit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

#include <xlsxwriter.h>

namespace {

// Data rows below the heading row; the two files and the bare inserts all carry this many.
constexpr int Rows = 10000;

// Columns 0 to 3 take a fixed word with the row number appended, so text(5, 1) is "KL5"; any later
// text column takes "描述" and the row.
QString text(int row, int col) {
    static const char* words[] = {"饮料", "KL", "可口可乐罐装330ml", "瓶"};
    return col < 4 ? QString::fromUtf8(words[col]) + QString::number(row) : QStringLiteral("描述%1").arg(row);
}
// Example: row 98, column 5 gives (98 % 97) * 1.25 + 5 = 6.25.
double number(int row, int col) { return (row % 97) * 1.25 + col; }
// Columns 4 to 11 are numbers and the rest text; the Perl script's branches (c < 4, c >= 12) must
// stay in step with this.
bool isText(int col) { return col < 4 || col >= 12; }

bool writeXlsx(const QString& path, const QStringList& heads) {
    lxw_workbook_options o{};
    // Constant-memory mode streams each row out as it is written, so the cells go in row by row,
    // left to right.
    o.constant_memory = LXW_TRUE;
    lxw_workbook* b = workbook_new_opt(QFile::encodeName(path).constData(), &o);
    lxw_worksheet* s = workbook_add_worksheet(b, "Sheet1");
    for (int c = 0; c < heads.size(); ++c) worksheet_write_string(s, 0, c, heads[c].toUtf8().constData(), nullptr);
    for (int r = 1; r <= Rows; ++r)
        for (int c = 0; c < heads.size(); ++c) {
            if (isText(c)) worksheet_write_string(s, r, c, text(r, c).toUtf8().constData(), nullptr);
            else worksheet_write_number(s, r, c, number(r, c), nullptr);
        }
    // The file is only complete after the close, so its result decides whether the sheet is
    // measured.
    return workbook_close(b) == LXW_NO_ERROR;
}

bool writeXls(const QString& path, const QStringList& heads) {
    // The same cells through Perl's Spreadsheet::WriteExcel, computed there.
    QString script = QStringLiteral("use strict; use utf8; use Spreadsheet::WriteExcel;\n"
                                    "my $b = Spreadsheet::WriteExcel->new($ARGV[0]) or die;\n"
                                    "my $s = $b->add_worksheet('Sheet1');\n"
                                    "my @h = qw(%1);\n"
                                    "my @w = ('饮料', 'KL', '可口可乐罐装330ml', '瓶');\n"
                                    "$s->write_string(0, $_, $h[$_]) for 0..$#h;\n"
                                    "for my $r (1..%2) { for my $c (0..$#h) {\n"
                                    "  if ($c < 4) { $s->write_string($r, $c, $w[$c] . $r) }\n"
                                    "  elsif ($c >= 12) { $s->write_string($r, $c, '描述' . $r) }\n"
                                    "  else { $s->write_number($r, $c, ($r %% 97) * 1.25 + $c) } } }\n"
                                    "$b->close() or die;\n")
                             .arg(heads.join(u' '))
                             .arg(Rows);
    // After the arg substitutions, the doubled sign becomes Perl's single modulus operator.
    script.replace(QStringLiteral("%%"), QStringLiteral("%"));
    QFile f(path + QStringLiteral(".pl"));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(script.toUtf8());
    f.close();
    QProcess p;
    // The script gets the output path as $ARGV[0]; a missing perl or module, a non-zero exit or
    // more than two minutes all give false.
    p.start(QStringLiteral("perl"), {f.fileName(), path});
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

// The bare cost of the same rows: one prepared insert over the target's fields, in the target's
// column order, so bind index c is the column that isText(c) describes.
double referenceMs(const Import::Target& t) {
    QStringList fields, marks;
    for (const Import::Column& c : t.columns) fields << c.field, marks << QStringLiteral("?");
    QElapsedTimer timer;
    timer.start();
    Db::Transaction tx;
    QSqlQuery q(Db::connection());
    q.prepare(QStringLiteral("INSERT INTO sp (%1) VALUES (%2)").arg(fields.join(u','), marks.join(u',')));
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 0; c < t.columns.size(); ++c)
            q.bindValue(c, isText(c) ? QVariant(text(r, c)) : QVariant(qint64(number(r, c) * 10000)));
        q.exec();
    }
    tx.commit();
    return timer.nsecsElapsed() / 1e6;
}

// Reading the file and converting plus inserting are timed apart, so the file format's share shows
// on its own.
void measure(const char* label, const QString& path, const Import::Target& t) {
    QElapsedTimer timer;
    timer.start();
    Import::Sheet sheet;
    QString why;
    if (!Import::readSheet(path, Import::SheetName, &sheet, &why)) {
        std::printf("%s: %s\n", label, qPrintable(why));
        return;
    }
    const double readMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    int reports = 0;
    // The progress callback only counts its calls and always returns true.
    const Import::Result r = Import::importSheet(t, sheet, [&](int, int) { ++reports; return true; });
    const double insertMs = timer.nsecsElapsed() / 1e6;
    std::printf("%-6s read %7.1f ms, convert and insert %7.1f ms, %d rows, %d progress reports%s\n", label, readMs,
                insertMs, r.added, reports, r.ok ? "" : qPrintable(QStringLiteral(" FAILED: ") + r.error));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestDb db;
    QTemporaryDir dir;
    // The sheet's headings are the target's column headings, so every column of the written file
    // matches a target column.
    const Import::Target& t = *Import::target(QStringLiteral("sp"));
    QStringList heads;
    for (const Import::Column& c : t.columns) heads << c.heading;

    std::printf("bare prepared inserts: %7.1f ms for %d rows\n", referenceMs(t), Rows);
    // The reference rows are removed so the .xlsx import starts on an empty goods table, as the
    // .xls one does after the next delete.
    TestDb::exec(QStringLiteral("delete from sp"));
    const QString xlsx = QDir(dir.path()).filePath(QStringLiteral("goods.xlsx"));
    if (writeXlsx(xlsx, heads)) measure("xlsx", xlsx, t);
    TestDb::exec(QStringLiteral("delete from sp"));   // else every row is already there
    const QString xls = QDir(dir.path()).filePath(QStringLiteral("goods.xls"));
    if (writeXls(xls, heads)) measure("xls", xls, t);
    else std::printf("xls: perl with Spreadsheet::WriteExcel is needed\n");
    return 0;
}
