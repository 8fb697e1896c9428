/*
 * Turns one sheet of a workbook into rows of the sp, ghs, kh or yg table. Each Target pairs a
 * table with its template file, its name field and its Columns, and each Column maps a sheet
 * heading to a field and marks it as text or decimal. importFile reads the sheet named SheetName
 * and passes it to importSheet. importSheet maps the headings to columns, converts each cell and
 * skips blank or already-known names. It inserts through one prepared statement inside one
 * transaction and commits only when every row and the last progress report succeed.
 */
#include "master/importer.h"

#include "data/db.h"
#include "data/decimal.h"

#include <QDir>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace Import {
namespace {

Column text(const char* heading, const char* field) {
    return {QString::fromUtf8(heading), QString::fromLatin1(field), false};
}
Column number(const char* heading, const char* field) {
    return {QString::fromUtf8(heading), QString::fromLatin1(field), true};
}

QVector<Column> companyColumns() {
    return {text("名称", "mc"),     text("联系人", "lxr"),   text("联系电话", "lxdh"),
            text("传真号码", "lxcz"), text("联系地址", "lxdz"), text("邮政编码", "yb"),
            text("开户银行", "yhmc"), text("银行帐号", "yhzh"), text("备注", "bz")};
}

QVector<Target> makeTargets() {
    QVector<Target> t;
    // Goods have an empty name field, so no column matches it in importSheet and goods rows are
    // never checked for duplicate names.
    t.append({"sp", "导入商品资料", "商品资料.xls", "AQsp1", "",
              {text("类别", "lb"), text("编码", "txm"), text("商品名称", "ppgg"), text("单位", "dw"),
               number("采购单价", "jj"), number("批发单价", "xjpf"), number("零售单价", "xjls"),
               number("库存数量", "kcsl"), number("库存单价", "kcjg"), number("库存金额", "kcje"),
               number("数量提成", "slt"), number("金额提成", "jet"), text("商品描述", "ms"), text("备注", "bz")}});
    t.append({"ghs", "导入厂商资料", "厂商资料.xls", "AQghs1", "mc", companyColumns()});
    t.append({"kh", "导入客户资料", "客户资料.xls", "AQkh1", "mc", companyColumns()});
    t.append({"yg", "导入员工资料", "员工资料.xls", "AQyg1", "xm",
              {text("姓名", "xm"), text("性别", "xb"), text("职务", "zw"), text("部门", "bm"),
               text("联系电话", "dh"), text("住址", "dz"), number("基本工资", "jbgz"),
               text("身份证编号", "sfz"), text("备注", "bz")}});
    return t;
}

// What `collate nocase` compares: only the Latin letters A–Z fold.
QString nocaseKey(const QString& s) {
    QString k = s;
    for (QChar& c : k)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return k;
}

constexpr int ProgressStep = 200;   // rows between two progress reports

struct Failure {
    QString text;
};
struct Cancelled {};

} // namespace

const QVector<Target>& targets() {
    // Built once on first use, so the pointers that target() hands out stay valid for the rest of
    // the run.
    static const QVector<Target> t = makeTargets();
    return t;
}

const Target* target(const QString& table) {
    for (const Target& t : targets())
        if (t.table == table) return &t;
    return nullptr;
}

QString templatePath(const Target& t) {
    return QDir::toNativeSeparators(QDir(Db::templateFolder()).filePath(t.templateFile));
}

// For example, 13800138000.0 gives "13800138000" and 0.25 gives "0.25". For 1e-7, 'g' would print
// "1e-07", so it is redone with ten decimals as "0.0000001000" and trimmed to "0.0000001". NaN and
// infinities give an empty string.
QString numberText(double d) {
    if (!std::isfinite(d)) return {};
    // Whole numbers up to sixteen digits (codes, telephone numbers) come out digit for digit.
    if (d == std::floor(d) && std::fabs(d) < 1e16) return QString::number(static_cast<qint64>(d));
    // Otherwise what the spreadsheet shows: fifteen significant digits.
    QString s = QString::number(d, 'g', 15);
    if (s.contains(u'e')) {
        s = QString::number(d, 'f', 10);
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    return s;
}

Result importFile(const Target& t, const QString& path, const Progress& progress) {
    Result r;
    Sheet sheet;
    if (!readSheet(path, SheetName, &sheet, &r.error)) return r;
    return importSheet(t, sheet, progress);
}

Result importSheet(const Target& t, const Sheet& sheet, const Progress& progress) {
    Result r;
    // Each column takes the first sheet column with its heading.
    QVector<int> source;
    source.reserve(t.columns.size());
    const Row heads = sheet.rows.value(0);
    for (const Column& c : t.columns) {
        int found = -1;
        for (int i = 0; i < heads.size() && found < 0; ++i) {
            const Cell& h = heads[i];
            // A numeric heading cell is compared by its numberText form. Spaces around the heading
            // are ignored on the sheet side only.
            const QString title = h.kind == Cell::Number ? numberText(h.number) : h.text;
            if (title.trimmed() == c.heading) found = i;
        }
        if (found < 0) {
            r.error = QStringLiteral("工作表%1缺少列“%2”").arg(SheetName, c.heading);
            return r;
        }
        source.append(found);
    }
    int nameCol = -1;
    // If the target's name field is among its columns, nameCol is that column's position;
    // otherwise it is -1 and names go unchecked.
    for (int i = 0; i < t.columns.size(); ++i)
        if (t.columns[i].field == t.nameField) nameCol = i;

    // The heading row is not counted, so a sheet of 451 rows reports 450 to progress.
    const int total = std::max(0, int(sheet.rows.size()) - 1);
    try {
        QStringList fields, marks;
        for (const Column& c : t.columns) {
            fields.append(c.field);
            marks.append(QStringLiteral("?"));
        }
        Db::Transaction tx;
        QSqlQuery insert(Db::connection());
        if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(t.table, fields.join(u','), marks.join(u','))))
            throw Db::Error(insert.lastError().text());

        // Names already in the table, and those this sheet adds, compared as `collate nocase`.
        QSet<QString> names;
        if (nameCol >= 0) {
            QSqlQuery q(Db::connection());
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("select %1 from %2").arg(t.nameField, t.table)))
                throw Db::Error(q.lastError().text());
            while (q.next()) names.insert(nocaseKey(q.value(0).toString()));
        }

        QVariantList values(t.columns.size());
        for (int row = 1; row < sheet.rows.size(); ++row) {
            // Progress is asked at data rows 0, 200, 400 and so on, before that row is read.
            // Returning false throws Cancelled, so the transaction is never committed, even for
            // rows already inserted.
            if (progress && (row - 1) % ProgressStep == 0 && !progress(row - 1, total)) throw Cancelled{};
            bool any = false;
            for (int i = 0; i < t.columns.size(); ++i) {
                const Column& col = t.columns[i];
                const Cell& cell = sheet.at(row, source[i]);
                // Only the mapped columns decide whether a row is blank; text in an unmapped
                // column does not keep the row.
                any = any || cell.kind != Cell::Empty;
                if (!col.decimal) {
                    // An empty cell is an empty text: the text columns take no nulls.
                    values[i] = cell.kind == Cell::Number ? numberText(cell.number)
                                : cell.text.isNull()      ? QStringLiteral("")
                                                          : cell.text;
                    continue;
                }
                // A decimal column takes an empty or whitespace-only cell as a default Decimal. A
                // number goes through its numberText form, so 12.5 is parsed from "12.5".
                std::optional<Decimal> d;
                QString shown;
                if (cell.kind == Cell::Empty) d = Decimal();
                else if (cell.kind == Cell::Number) d = Decimal::parse(shown = numberText(cell.number));
                else if ((shown = cell.text).trimmed().isEmpty()) d = Decimal();
                else d = Decimal::parse(shown);
                // The message gives the spreadsheet's own row number: row index 3 is row 4 as the
                // sheet counts it, because index 0 is its heading row 1.
                if (!d)
                    throw Failure{QStringLiteral("第%1行“%2”列的值“%3”不是可用的数字")
                                      .arg(row + 1)
                                      .arg(col.heading, shown)};
                values[i] = QVariant::fromValue<qint64>(d->raw());
            }
            if (!any) continue;   // an empty line between rows adds nothing
            if (nameCol >= 0) {
                const QString name = values[nameCol].toString();
                const QString key = nocaseKey(name);
                // Blank names count as skipped, as do names already seen in the table or earlier
                // in this sheet. A kept name joins the set, so an "abc ltd" after "ABC Ltd" is
                // skipped.
                if (name.trimmed().isEmpty() || names.contains(key)) {
                    ++r.skipped;
                    continue;
                }
                names.insert(key);
            }
            for (int i = 0; i < values.size(); ++i) insert.bindValue(i, values[i]);
            if (!insert.exec()) throw Db::Error(insert.lastError().text());
            ++r.added;
        }
        // A final report of total out of total lets the caller show completion and still cancel
        // before the commit.
        if (progress && !progress(total, total)) throw Cancelled{};
        insert.finish();
        tx.commit();
        r.ok = true;
    } catch (const Cancelled&) {
        r.cancelled = true;
    } catch (const Failure& f) {
        r.error = f.text;
    } catch (const Db::Error& e) {
        r.error = e.text();
    }
    // On a cancel or an error the counts are reset, so a caller never reports rows that were not
    // committed.
    if (!r.ok) {
        r.added = 0;
        r.skipped = 0;
    }
    return r;
}

} // namespace Import
