/*
 * Judges a candidate database, given as a file on disk or as bytes in memory, against the
 * program's schema. Both entry points first check the 16-byte SQLite header, then open a read-only
 * SQLite connection (the bytes through sqlite3_deserialize) and hand it to check. check tests the
 * application id, then the schema version against a reference schema built from schemaSql in a
 * throwaway in-memory database, then integrity, and last compares both schemas table by table and
 * column by column. Connection and Statement release their SQLite handles when they leave scope,
 * so every early return frees them.
 */
#include "data/backupcheck.h"
#include "data/db.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <sqlite3.h>

#include <cstring>

namespace BackupCheck {
namespace {

// Sets the reason only when the caller asked for one and gives Refused, so each failure path is a
// single return.
Result refuse(QString* why, const QString& text) {
    if (why) *why = text;
    return Result::Refused;
}

struct Connection {
    sqlite3* h = nullptr;
    ~Connection() { sqlite3_close(h); }
};

struct Statement {
    sqlite3_stmt* s = nullptr;
    // A failed prepare leaves s null; row() then reports no row and rc stays SQLITE_ERROR, so
    // finished() is false.
    Statement(sqlite3* h, const char* sql) { sqlite3_prepare_v2(h, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    int rc = SQLITE_ERROR;
    // Keeps the last step's code, so after a loop finished() tells a clean end (SQLITE_DONE) from
    // an error.
    bool row() { return s && (rc = sqlite3_step(s)) == SQLITE_ROW; }
    bool finished() const { return rc == SQLITE_DONE; }
    QString text(int i) const {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
    }
    sqlite3_int64 integer(int i) const { return sqlite3_column_int64(s, i); }
};

// A schema as it matters to the program: each table with its columns (name, declared type,
// not null, default, key), and the names of triggers and views.
using Schema = QMap<QString, QStringList>;

// Fills out with every object except indexes; false when any statement fails or a table yields no
// columns.
bool readSchema(sqlite3* h, Schema* out) {
    Statement objects(h, "select type, name from sqlite_master where name not like 'sqlite\\_%' escape '\\'");
    if (!objects.s) return false;
    while (objects.row()) {
        const QString type = objects.text(0), name = objects.text(1);
        if (type == QLatin1String("index")) continue;   // speed, not content
        if (type != QLatin1String("table")) {
            // Triggers and views count by name alone, with an empty column list; one the reference
            // lacks makes the maps differ in check.
            out->insert(type + u' ' + name, {});
            continue;
        }
        Statement columns(h, "select name, type, \"notnull\", dflt_value, pk from pragma_table_info(?1)");
        if (!columns.s) return false;
        const QByteArray n = name.toUtf8();
        // The table name is bound as a value rather than spliced into the SQL text.
        sqlite3_bind_text(columns.s, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        QStringList cols;
        while (columns.row())
            cols << QStringList{columns.text(0), columns.text(1), columns.text(2), columns.text(3), columns.text(4)}
                        .join(QChar(0x1F));
        if (!columns.finished() || cols.isEmpty()) return false;   // a table that cannot be read
        // Table names are lowered because SQLite matches them without regard to case; column names
        // keep their case.
        out->insert(QStringLiteral("table ") + name.toLower(), cols);
    }
    // True only if the object listing ran through to SQLITE_DONE rather than stopping on an error.
    return objects.finished();
}

// Reads the first column of the first row as an integer; false when the statement yields no row.
bool pragmaInt(sqlite3* h, const char* sql, sqlite3_int64* v) {
    Statement st(h, sql);
    if (!st.row()) return false;
    *v = st.integer(0);
    return true;
}

// The program's schema, built in memory; its version in `version`.
bool referenceSchema(const QString& schemaSql, Schema* out, sqlite3_int64* version) {
    // A fresh in-memory database, closed by Connection on return, so the reference never touches a
    // file.
    Connection ref;
    if (sqlite3_open_v2(":memory:", &ref.h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK)
        return false;
    const QByteArray sql = schemaSql.toUtf8();
    // Runs all of schemaSql at once; the version is whatever user_version the script leaves, for
    // example 7 if it ends by setting user_version = 7.
    return sqlite3_exec(ref.h, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK
           && pragmaInt(ref.h, "PRAGMA user_version", version) && readSchema(ref.h, out);
}

Result check(sqlite3* h, const QString& schemaSql, QString* why) {
    // A crafted file gets no say in what runs: no functions from its schema, cells checked.
    sqlite3_exec(h, "PRAGMA trusted_schema=OFF; PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);
    sqlite3_int64 appId = 0, version = 0, current = 0;
    if (!pragmaInt(h, "PRAGMA application_id", &appId)) return refuse(why, QStringLiteral("不是数据库文件"));
    // Another SQLite file with a different id is refused before its version or contents are looked
    // at.
    if (appId != Db::ApplicationId) return refuse(why, QStringLiteral("不是本软件的数据库"));
    Schema reference, file;
    // The reference is built before the version check because its version is the upper bound: with
    // current 7, files of version 1 to 7 pass, and 0 or 8 are refused.
    if (!referenceSchema(schemaSql, &reference, &current)) return refuse(why, QStringLiteral("缺少数据库结构"));
    // The program opens its own version and older ones (after their upgrade), no newer.
    if (!pragmaInt(h, "PRAGMA user_version", &version) || version < 1 || version > current)
        return refuse(why, QStringLiteral("数据库版本不符"));
    {
        // Stops at the first problem found; a sound database answers with the single row "ok".
        Statement st(h, "PRAGMA integrity_check(1)");
        if (!st.row() || st.text(0) != QLatin1String("ok")) return refuse(why, QStringLiteral("数据库文件已损坏"));
    }
    // An older file is compared after its upgrade, against the schema it then has.
    if (version < current) return Result::Older;
    // Only a file at the current version gets here, so both schemas come from the same script and
    // must match exactly.
    if (!readSchema(h, &file)) return refuse(why, QStringLiteral("数据库文件已损坏"));
    // QMap compares keys and column lists in order, so an extra, missing, renamed or retyped table
    // or column, or a stray trigger or view, refuses the file.
    if (file != reference) return refuse(why, QStringLiteral("数据库的表或列与本软件不符"));
    return Result::Ok;
}

// The fixed 16-byte header, its trailing NUL included, is checked before SQLite is given the data.
bool hasSqliteHeader(const QByteArray& head) { return head.startsWith(QByteArray("SQLite format 3\0", 16)); }

} // namespace

Result checkFile(const QString& path, const QString& schemaSql, QString* why) {
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile()) return refuse(why, QStringLiteral("文件不存在"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return refuse(why, QStringLiteral("文件不可读"));
    // The header is read by hand first, so a file of another kind is refused without SQLite
    // parsing it.
    if (!hasSqliteHeader(f.read(16))) return refuse(why, QStringLiteral("不是数据库文件"));
    // Closed before SQLite opens the same path.
    f.close();
    Connection c;
    // Read-only, so checking never writes to or creates the file.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &c.h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return refuse(why, QStringLiteral("文件不可读"));
    return check(c.h, schemaSql, why);
}

Result checkBytes(const QByteArray& bytes, const QString& schemaSql, QString* why) {
    if (!hasSqliteHeader(bytes)) return refuse(why, QStringLiteral("不是数据库文件"));
    Connection c;
    if (sqlite3_open_v2(":memory:", &c.h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK)
        return refuse(why, QStringLiteral("文件不可读"));
    // Allocated with sqlite3_malloc64 because the deserialize below hands the buffer to SQLite to
    // release; the caller's bytes are left as they were.
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(bytes.size())));
    if (!copy) return refuse(why, QStringLiteral("文件不可读"));
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    // SQLite owns and frees the copy.
    if (sqlite3_deserialize(c.h, "main", copy, bytes.size(), bytes.size(),
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY)
        != SQLITE_OK)
        return refuse(why, QStringLiteral("文件不可读"));
    return check(c.h, schemaSql, why);
}

} // namespace BackupCheck
