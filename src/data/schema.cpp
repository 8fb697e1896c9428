/*
 * Finds the schema scripts (a base, numbered upgrades from a folder that can be swapped, a seed),
 * runs them on SQLite handles and learns facts about the newest schema from them. upgrades()
 * checks the chain of upgrade files and feeds runUpgrades, currentScript, upgradeFile,
 * schemaVersion and readDecimalColumns. runUpgrades expects the caller's open transaction;
 * upgradeFile opens its own with BEGIN IMMEDIATE and rolls back on any failure. Decimal column
 * names come from a scratch in-memory database built from the scripts, cached once per upgrade
 * folder.
 */
#include "data/schema.h"
#include "data/collation.h"
#include "data/db.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>

namespace Db {
namespace {

// Set by setUpgradeFolder; isDecimalColumn keys its cache by this value, so a switched folder gets
// its own column list.
QString g_upgradeFolder;   // "" = the delivered upgrades

QString upgradeFolder() { return g_upgradeFolder.isEmpty() ? QStringLiteral(":/db/upgrades") : g_upgradeFolder; }

bool readText(const QString& path, QString* text) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    *text = QString::fromUtf8(f.readAll());
    return true;
}

// The resource's text, or an empty string when it cannot be opened.
QString builtIn(const QString& resource) {
    QString s;
    readText(resource, &s);
    return s;
}

// sqlite3_exec runs every statement of the script in turn; the reason is exec's own message, or
// sqlite3_errmsg when exec gave none, and err is freed either way (sqlite3_free accepts null).
bool runScript(sqlite3* h, const QString& sql, QString* why) {
    char* err = nullptr;
    const int rc = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK && why) *why = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_free(err);
    return rc == SQLITE_OK;
}

// The declared type that marks a decimal column (ten-thousandth counts; INTEGER affinity).
bool isDecimalType(const char* declared) {
    // simplified() collapses inner whitespace, so "fixed4   integer" matches too; a column with no
    // declared type gives null here and is not decimal.
    return declared && QString::fromUtf8(declared).simplified().compare(QLatin1String("FIXED4 INTEGER"),
                                                                          Qt::CaseInsensitive) == 0;
}

// The decimal column names of the newest schema, read from a scratch database built from the
// scripts: the declaration in the schema is the only list.
QSet<QString> readDecimalColumns() {
    QSet<QString> names;
    QStringList steps;
    // A broken upgrade chain leaves the set empty, so no column then counts as decimal.
    if (!Schema::upgrades(&steps)) return names;
    sqlite3* h = nullptr;
    // The base script brings the scratch database to version 1, then runUpgrades from 1 applies
    // every step, giving the newest schema without touching the real file.
    if (sqlite3_open_v2(":memory:", &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && runScript(h, Schema::baseScript(), nullptr) && Schema::runUpgrades(h, 1, steps, nullptr)) {
        sqlite3_stmt* st = nullptr;
        const char* sql = "select p.name, p.type from sqlite_schema m, pragma_table_info(m.name) p "
                          "where m.type = 'table'";
        if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                if (isDecimalType(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))))
                    names.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower());
        // Reached also when prepare or open failed; sqlite3_finalize and sqlite3_close do nothing
        // with a null pointer.
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return names;
}

void pinyinKeyFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // NULL stays NULL; other values are read as text with their byte length, and SQLITE_TRANSIENT
    // makes SQLite copy the key before k is destroyed.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const QByteArray k = Collation::key(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                                          sqlite3_value_bytes(argv[0])));
    sqlite3_result_blob(ctx, k.constData(), int(k.size()), SQLITE_TRANSIENT);
}

// The goods' stored sort keys for the rows without one (the upgrade that made the column),
// in the upgrade's transaction; nothing when the schema has no such column.
bool fillPinyinKeys(sqlite3* h, QString* why) {
    sqlite3_stmt* st = nullptr;
    bool has = false;
    if (sqlite3_prepare_v2(h, "select 1 from pragma_table_info('sp') where name = 'pypx'", -1, &st, nullptr) == SQLITE_OK)
        has = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    // Without a pypx column in sp there is nothing to fill, and that counts as success so older
    // schemas pass.
    if (!has) return true;
    sqlite3_create_function_v2(h, "kxr_pinyin_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, pinyinKeyFunc,
                               nullptr, nullptr, nullptr);
    const bool ok = runScript(h, QStringLiteral("update sp set pypx = kxr_pinyin_key(ppgg) where pypx is null"), why);
    // Registering the name again with null callbacks removes the function, so it lives on the
    // handle only for this update.
    sqlite3_create_function_v2(h, "kxr_pinyin_key", 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    return ok;
}

} // namespace

namespace Schema {

QString baseScript() { return builtIn(QStringLiteral(":/db/schema.sql")); }
QString seedScript() { return builtIn(QStringLiteral(":/db/seed.sql")); }

bool upgrades(QStringList* scripts, QString* why) {
    static const QRegularExpression name(QStringLiteral("^(\\d{4})-.+\\.sql$"));
    const QDir dir(upgradeFolder());
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    scripts->clear();
    // Files come in name order and their four digits must count up from 0002 without a gap:
    // 0002-a.sql, 0003-b.sql pass, but 0002 then 0004 fails at the second file since 4 is not 1 +
    // 2.
    for (const QString& f : files) {
        const auto m = name.match(f);
        // Each file raises the version by one: the n-th brings n+1 to n+2.
        if (!m.hasMatch() || m.captured(1).toInt() != scripts->size() + 2) {
            if (why) *why = QStringLiteral("数据库升级文件不连续：") + f;
            return false;
        }
        QString text;
        if (!readText(dir.filePath(f), &text)) {
            if (why) *why = QStringLiteral("无法读取数据库升级文件：") + f;
            return false;
        }
        scripts->append(text);
    }
    return true;
}

bool runUpgrades(sqlite3* handle, int from, const QStringList& scripts, QString* why) {
    // Runs scripts[v-2] for each version after `from`, up to the newest (count + 1), each followed
    // by its user_version; e.g. from = 2 with three scripts runs scripts[1] and scripts[2] and
    // ends at 4, while from = 4 runs nothing.
    for (int v = from + 1; v <= scripts.size() + 1; ++v)
        if (!runScript(handle, scripts[v - 2] + QStringLiteral("\n;\nPRAGMA user_version = %1;").arg(v), why))
            return false;
    // The sort-key fill runs only when at least one upgrade was applied, that is when `from` is
    // below the newest version.
    return from > scripts.size() || fillPinyinKeys(handle, why);
}

QString currentScript() {
    QStringList steps;
    // A broken chain gives an empty script.
    if (!upgrades(&steps)) return {};
    QString script = baseScript();
    for (int i = 0; i < steps.size(); ++i)
        script += QStringLiteral("\n;\n") + steps[i] + QStringLiteral("\n;\nPRAGMA user_version = %1;").arg(i + 2);
    return script;
}

bool upgradeFile(const QString& path, QString* why) {
    QStringList steps;
    if (!upgrades(&steps, why)) return false;
    sqlite3* h = nullptr;
    bool ok = sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    int version = 0;
    // A file that cannot be opened or read keeps version 0 and then fails the version check below.
    if (ok && sqlite3_prepare_v2(h, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    // BEGIN IMMEDIATE takes the write lock at once, so every upgrade and the key fill commit
    // together or are all rolled back.
    ok = ok && version >= 1 && runScript(h, QStringLiteral("BEGIN IMMEDIATE"), why);
    if (ok && !(runUpgrades(h, version, steps, why) && runScript(h, QStringLiteral("COMMIT"), why))) {
        runScript(h, QStringLiteral("ROLLBACK"), nullptr);
        ok = false;
    }
    // A failure without an engine text (a file that would not open, or a version below 1) gets
    // this general reason.
    if (!ok && why && why->isEmpty()) *why = QStringLiteral("数据库版本不符");
    sqlite3_close(h);
    return ok;
}

} // namespace Schema

// The base is version 1 and each upgrade adds one; -1 when the chain is broken.
int schemaVersion() {
    QStringList scripts;
    return Schema::upgrades(&scripts) ? int(scripts.size()) + 1 : -1;
}

void setUpgradeFolder(const QString& folder) { g_upgradeFolder = folder; }

bool isDecimalColumn(const QString& name) {
    // The first call for a folder builds a scratch database; later calls for that folder only look
    // up the set.
    static QHash<QString, QSet<QString>> byFolder;   // tests switch the upgrade folder
    auto it = byFolder.find(g_upgradeFolder);
    if (it == byFolder.end()) it = byFolder.insert(g_upgradeFolder, readDecimalColumns());
    return it->contains(name.toLower());
}

} // namespace Db
