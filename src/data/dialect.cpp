#include "data/dialect.h"
#include "data/sql.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>

namespace Db::Dialect {
namespace {

struct Rewrite {
    QString from, to;
};

const QList<Rewrite>& rewrites(Engine e) {
    static const QList<Rewrite> pg{{Sql::LikeEscape, QStringLiteral(" ilike ? escape '\\'")},
                                   {QStringLiteral(" NOT INDEXED"), QString()}};
    static const QList<Rewrite> sqlite{{QStringLiteral(" for update"), QString()}, {QStringLiteral(" for share"), QString()}};
    return e == Engine::Postgres ? pg : sqlite;
}

// Applies the rewrites to the text between string literals; a literal (which may hold any of
// the words) is copied as it is.
QString rewrite(const QString& sql, const QList<Rewrite>& list) {
    QString out;
    out.reserve(sql.size() + 8);
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        if (sql[i] == u'\'') {
            qsizetype j = i + 1;
            while (j < n && sql[j] != u'\'') ++j;   // '' inside a literal: two literals, same text
            out += QStringView(sql).mid(i, std::min(n, j + 1) - i);
            i = j + 1;
            continue;
        }
        bool done = false;
        for (const Rewrite& r : list) {
            // The literal of the like rewrite starts inside it: match the whole fragment here.
            if (QStringView(sql).mid(i).startsWith(r.from)) {
                out += r.to;
                i += r.from.size();
                done = true;
                break;
            }
        }
        if (!done) out += sql[i++];
    }
    return out;
}

// Each top-level item of the first select list that is an aggregate call without a name gets
// its own text as its name: "sum(je)" as "sum(je)".
QString nameAggregates(const QString& sql) {
    static const QRegularExpression head(QStringLiteral("^\\s*select\\s"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression call(QStringLiteral("^(sum|total|min|max|avg)\\s*\\("), QRegularExpression::CaseInsensitiveOption);
    const auto h = head.match(sql);
    if (!h.hasMatch()) return sql;
    QList<std::pair<qsizetype, qsizetype>> items;   // [begin, end) of each item
    qsizetype begin = h.capturedEnd(), i = begin;
    int depth = 0;
    const qsizetype n = sql.size();
    for (; i < n; ++i) {
        const QChar c = sql[i];
        if (c == u'\'') {
            while (++i < n && sql[i] != u'\'') {}
            continue;
        }
        if (c == u'(') ++depth;
        else if (c == u')') --depth;
        else if (depth == 0 && c == u',') {
            items << std::make_pair(begin, i);
            begin = i + 1;
        } else if (depth == 0 && (c == u'f' || c == u'F') && sql.mid(i, 4).compare(QLatin1String("from"), Qt::CaseInsensitive) == 0
                   && (i == 0 || !sql[i - 1].isLetterOrNumber()) && (i + 4 >= n || !sql[i + 4].isLetterOrNumber())) {
            break;
        }
    }
    if (i >= n) return sql;
    items << std::make_pair(begin, i);
    QString out = sql;
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        const QString item = sql.mid(it->first, it->second - it->first).trimmed();
        if (!call.match(item).hasMatch() || !item.endsWith(u')') || item.contains(u'"') || item.contains(u'?')) continue;
        // The call's own parenthesis must be the one that ends the item: not "sum(a)-sum(b)".
        int d = 0;
        qsizetype close = -1;
        for (qsizetype k = item.indexOf(u'('); k < item.size(); ++k) {
            if (item[k] == u'(') ++d;
            else if (item[k] == u')' && --d == 0) { close = k; break; }
        }
        if (close != item.size() - 1) continue;
        const qsizetype end = sql.lastIndexOf(u')', it->second - 1) + 1;
        out.insert(end, QStringLiteral(" as \"%1\"").arg(item));
    }
    return out;
}

} // namespace

Engine of(const QSqlDatabase& db) {
    return db.driverName() == QLatin1String("QPSQL") ? Engine::Postgres : Engine::Sqlite;
}

QString statement(const QString& sql, Engine e) {
    QString out = sql;
    for (const Rewrite& r : rewrites(e))
        if (sql.contains(r.from)) {
            out = rewrite(sql, rewrites(e));
            break;
        }
    return e == Engine::Postgres ? nameAggregates(out) : out;
}

QString insertReturningId(const QString& sql, Engine e) {
    return e == Engine::Postgres ? sql + QStringLiteral(" returning id") : sql;
}

QVariant value(const QVariant& v, int pgType) {
    // text, varchar, bpchar, char, name
    static const QList<int> texts{25, 1043, 1042, 18, 19};
    if (v.typeId() != QMetaType::QString || texts.contains(pgType)) return v;
    bool ok = false;
    const qlonglong n = v.toString().toLongLong(&ok);
    return ok ? QVariant(n) : v;
}

QString errorText(const QSqlError& e) {
    static const QRegularExpression severity(QStringLiteral("^(ERROR|FATAL|PANIC):\\s*"));
    QString t = e.databaseText().trimmed().section(u'\n', 0, 0).trimmed();
    if (!severity.match(t).hasMatch()) return e.text();
    t.remove(severity);
    return t.isEmpty() ? e.text() : t;
}

bool isUniqueViolation(const QSqlError& e) {
    const QString code = e.nativeErrorCode();
    if (code == QLatin1String("23505")) return true;
    // SQLite: SQLITE_CONSTRAINT, or its extended codes for UNIQUE and PRIMARY KEY.
    return (code == QLatin1String("19") || code == QLatin1String("2067") || code == QLatin1String("1555"))
           && e.databaseText().contains(QLatin1String("UNIQUE"));
}

bool isConflict(const QSqlError& e) {
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("40P01") || code == QLatin1String("40001");
}

} // namespace Db::Dialect
