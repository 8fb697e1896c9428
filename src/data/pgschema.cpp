/*
 * Translates the SQLite dialect of the shop's schema scripts into PostgreSQL statements. lex cuts
 * a script into statements of tokens and keeps each token's offsets, so the original text of any
 * token range can be copied out unchanged. Translator sends each statement, by its leading words,
 * to a handler that appends at most one output statement to a shared list or returns a reason.
 * translate stops at the first refused statement and hands back nothing partial. schemaStatements
 * builds a whole server schema: the prelude's objects, the translated base script, then each
 * translated upgrade followed by its version bump.
 */
#include "data/pgschema.h"
#include "data/schema.h"

#include <QList>
#include <optional>

namespace Pg {
namespace {

// Its kind is decided by the token's first character in lex; begin and end are offsets into the
// script, and upper() folds only words, so string literals and symbols keep their case.
struct Token {
    enum Kind { Word, Number, String, Symbol } kind;
    QString text;
    qsizetype begin, end;   // in the script
    QString upper() const { return kind == Word ? text.toUpper() : text; }
};

struct Statement {
    QList<Token> tokens;
    // Copies the script from the first token's start to the last token's end, so spacing, case and
    // literals survive as written. Example: "a" at 10–11, "," at 11–12, "b" at 13–14; the range
    // [0, 3) gives mid(10, 4) = "a, b".
    QString text(const QString& script, qsizetype from, qsizetype to) const {   // tokens [from, to)
        return from >= to ? QString() : script.mid(tokens[from].begin, tokens[to - 1].end - tokens[from].begin);
    }
};

QString head(const QString& script, const Statement& st) {
    // Whitespace runs collapse to one space and the text is cut to 60 characters; it only names
    // the refused statement inside the reason.
    return st.text(script, 0, st.tokens.size()).simplified().left(60);
}

// Splits the script into statements of tokens; comments go, strings stay whole.
bool lex(const QString& s, QList<Statement>* out, QString* why) {
    // Tokens gather here until a ';' closes the statement.
    Statement cur;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = s[i];
        if (c.isSpace()) { ++i; continue; }
        // A line comment runs to the newline, which the next turn skips as whitespace.
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n') ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            // An unterminated block comment fails the whole script.
            const qsizetype e = s.indexOf(QStringLiteral("*/"), i + 2);
            if (e < 0) { *why = QStringLiteral("注释没有结束"); return false; }
            i = e + 2;
            continue;
        }
        if (c == u';') {
            // Empty statements, as in ";;", are dropped, so every statement handed on has at least
            // one token.
            if (!cur.tokens.isEmpty()) out->append(cur);
            cur.tokens.clear();
            ++i;
            continue;
        }
        const qsizetype b = i;
        // Two quotes in a row are an escaped quote, and the token keeps the outer quotes and the
        // doubling: 'it''s' is one String token of 7 characters.
        if (c == u'\'') {
            for (++i;; ++i) {
                if (i >= n) { *why = QStringLiteral("字符串没有结束"); return false; }
                if (s[i] == u'\'') {
                    if (i + 1 < n && s[i + 1] == u'\'') { ++i; continue; }
                    ++i;
                    break;
                }
            }
            cur.tokens.append({Token::String, s.mid(b, i - b), b, i});
        } else if (c == u'"' || c == u'`' || c == u'[') {
            // SQLite reads "x" as a name or as a string, PostgreSQL only as a name.
            *why = QStringLiteral("不支持带引号的名称：") + s.mid(i, 20);
            return false;
        } else if (c.isLetter() || c == u'_') {
            while (i < n && (s[i].isLetterOrNumber() || s[i] == u'_')) ++i;
            cur.tokens.append({Token::Word, s.mid(b, i - b), b, i});
        } else if (c.isDigit()) {
            while (i < n && (s[i].isDigit() || s[i] == u'.')) ++i;
            cur.tokens.append({Token::Number, s.mid(b, i - b), b, i});
        } else {
            // Every other character is a one-character Symbol: parentheses, commas, '=', '-'.
            ++i;
            cur.tokens.append({Token::Symbol, s.mid(b, 1), b, i});
        }
    }
    // A last statement without a closing ';' still counts.
    if (!cur.tokens.isEmpty()) out->append(cur);
    return true;
}

bool isConstraintWord(const QString& upper) {
    // The first of these words ends a column's type; everything from it on is the constraint text.
    static const QStringList words = {"CONSTRAINT", "PRIMARY", "NOT", "NULL", "UNIQUE", "CHECK", "DEFAULT",
                                      "COLLATE", "REFERENCES", "GENERATED", "AS"};
    return words.contains(upper);
}

class Translator {
public:
    // Keeps a reference to the script, which must outlive the translator; every accepted statement
    // is appended to out_.
    Translator(const QString& script, QStringList* out) : s_(script), out_(out) {}

    // One statement; a reason when it is outside the dialect.
    std::optional<QString> statement(const Statement& st) {
        const auto& t = st.tokens;
        // lex never yields an empty statement, so t[0] exists.
        const QString first = t[0].upper();
        const QString second = t.size() > 1 ? t[1].upper() : QString();
        if (first == u"PRAGMA") return pragma(st);
        if (first == u"CREATE" && second == u"TABLE") return createTable(st);
        if (first == u"CREATE" && (second == u"INDEX" || (second == u"UNIQUE" && t.size() > 2 && t[2].upper() == u"INDEX")))
            return keep(st);
        if (first == u"ALTER" && second == u"TABLE") return alterTable(st);
        // This test must come before the plain INSERT/UPDATE case below, or the SQLite-only form
        // would be kept verbatim.
        if ((first == u"INSERT" || first == u"UPDATE") && second == u"OR")
            return QStringLiteral("INSERT OR / UPDATE OR 只有 SQLite 有");
        if (first == u"INSERT" || first == u"UPDATE" || first == u"DELETE") return keep(st);
        if (first == u"DROP" && (second == u"TABLE" || second == u"INDEX")) return keep(st);
        return QStringLiteral("不支持的语句");
    }

private:
    std::optional<QString> keep(const Statement& st) {
        out_->append(st.text(s_, 0, st.tokens.size()));
        return std::nullopt;
    }

    std::optional<QString> pragma(const Statement& st) {
        const auto& t = st.tokens;
        // PRAGMA name = [-]number
        const bool negative = t.size() == 5 && t[3].text == u"-";
        if (t.size() != 4 + (negative ? 1 : 0) || t[1].kind != Token::Word || t[2].text != u"="
            || t.last().kind != Token::Number)
            return QStringLiteral("PRAGMA 的写法不对");
        const QString value = (negative ? QStringLiteral("-") : QString()) + t.last().text;
        const QString name = t[1].text.toLower();
        if (name == u"application_id")
            out_->append(QStringLiteral("insert into %1 (application_id, user_version) values (%2, 0)").arg(VersionTable, value));
        else if (name == u"user_version")
            out_->append(QStringLiteral("update %1 set user_version = %2").arg(VersionTable, value));
        else
            return QStringLiteral("只转换 application_id 与 user_version");
        return std::nullopt;
    }

    // A column definition [from, to): name, type words, constraints.
    std::optional<QString> column(const Statement& st, qsizetype from, qsizetype to, QString* def) {
        const auto& t = st.tokens;
        if (t[from].kind != Token::Word) return QStringLiteral("列定义的写法不对");
        qsizetype i = from + 1;
        QStringList type;
        while (i < to && t[i].kind == Token::Word && !isConstraintWord(t[i].upper())) type << t[i++].upper();
        QStringList rest;
        for (qsizetype k = i; k < to; ++k) rest << t[k].upper();
        const QString name = t[from].text;
        const QString typeText = type.join(u' ');
        const bool key = rest.mid(0, 2) == QStringList{"PRIMARY", "KEY"};
        // Example: "id INTEGER PRIMARY KEY AUTOINCREMENT" gives rest = [PRIMARY, KEY,
        // AUTOINCREMENT] of size 3 and becomes an identity column; "generated by default" still
        // accepts explicit ids, as the copy of a shop file inserts.
        if (typeText == u"INTEGER" && key) {
            if (rest.size() > 3 || (rest.size() == 3 && rest[2] != u"AUTOINCREMENT"))
                return QStringLiteral("主键列只可写 INTEGER PRIMARY KEY AUTOINCREMENT");
            *def = name + QStringLiteral(" bigint generated by default as identity primary key");
            return std::nullopt;
        }
        if (rest.contains(QStringLiteral("AUTOINCREMENT"))) return QStringLiteral("AUTOINCREMENT 只用于 INTEGER 主键");
        // A nocase column would refuse LIKE on PostgreSQL: collations belong in indexes and queries.
        if (rest.contains(QStringLiteral("COLLATE"))) return QStringLiteral("列上不可写 COLLATE：") + name;
        QString mapped;
        // fixed4 is the domain the prelude creates.
        if (typeText == u"FIXED4 INTEGER") mapped = QStringLiteral("fixed4");
        else if (typeText == u"INTEGER") mapped = QStringLiteral("bigint");
        // Byte order, as SQLite's BINARY, whatever the server's locale; ILIKE then folds A–Z
        // only, as SQLite's LIKE.
        else if (typeText == u"TEXT") mapped = QStringLiteral("text collate \"C\"");
        else if (typeText == u"BLOB") mapped = QStringLiteral("bytea");
        else return QStringLiteral("列类型不能转换：%1 %2").arg(name, typeText.isEmpty() ? QStringLiteral("（无类型）") : typeText);
        *def = name + u' ' + mapped;
        // Constraints such as "NOT NULL DEFAULT 0" are copied as written in the script.
        if (i < to) *def += u' ' + st.text(s_, i, to);
        return std::nullopt;
    }

    // Splits the definitions at commas of depth 0, from token 4 to the closing parenthesis; inner
    // parentheses, as in CHECK (a in (1, 2)), raise the depth, so their commas do not split. At i
    // == last the pending definition is closed. Definitions that open with a table-constraint word
    // are kept verbatim, the others go through column. Example: "CREATE TABLE t (id INTEGER
    // PRIMARY KEY, n TEXT NOT NULL)" yields two definitions.
    std::optional<QString> createTable(const Statement& st) {
        const auto& t = st.tokens;
        // CREATE TABLE name ( def {, def} )
        if (t.size() < 6 || t[2].kind != Token::Word || t[3].text != u"(" || t.last().text != u")")
            return QStringLiteral("CREATE TABLE 的写法不对");
        QStringList defs;
        int depth = 0;
        qsizetype start = 4;
        const qsizetype last = t.size() - 1;   // the closing parenthesis
        for (qsizetype i = 4; i <= last; ++i) {
            if (i < last && t[i].text == u"(") ++depth;
            else if (i < last && t[i].text == u")") --depth;
            if (i < last && !(depth == 0 && t[i].text == u",")) continue;
            // Catches ",," and a comma right before the closing parenthesis.
            if (start == i) return QStringLiteral("列定义为空");
            const QString lead = t[start].upper();
            if (lead == u"PRIMARY" || lead == u"UNIQUE" || lead == u"CHECK" || lead == u"FOREIGN" || lead == u"CONSTRAINT") {
                defs << st.text(s_, start, i);
            } else {
                QString def;
                if (auto r = column(st, start, i, &def)) return QStringLiteral("%1（表 %2）").arg(*r, t[2].text);
                defs << def;
            }
            start = i + 1;
        }
        out_->append(QStringLiteral("create table %1 (%2)").arg(t[2].text, defs.join(QStringLiteral(", "))));
        return std::nullopt;
    }

    // Emits exactly the lower-case form "alter table X add column …" that followShopSchemas in
    // postgres.cpp matches with its pattern.
    std::optional<QString> alterTable(const Statement& st) {
        const auto& t = st.tokens;
        if (t.size() < 4 || t[2].kind != Token::Word) return QStringLiteral("ALTER TABLE 的写法不对");
        if (t[3].upper() == u"RENAME") return keep(st);
        if (t[3].upper() != u"ADD") return QStringLiteral("ALTER TABLE 只转换 ADD COLUMN 与 RENAME");
        const qsizetype from = t.size() > 4 && t[4].upper() == u"COLUMN" ? 5 : 4;
        if (from >= t.size()) return QStringLiteral("ALTER TABLE 的写法不对");
        QString def;
        if (auto r = column(st, from, t.size(), &def)) return QStringLiteral("%1（表 %2）").arg(*r, t[2].text);
        out_->append(QStringLiteral("alter table %1 add column %2").arg(t[2].text, def));
        return std::nullopt;
    }

    const QString& s_;
    QStringList* out_;
};

} // namespace

// Lex errors and refusals both end up in reason, and its being non-empty means failure; statements
// is assigned only on success, and why may be null.
bool translate(const QString& script, QStringList* statements, QString* why) {
    QList<Statement> parsed;
    QString reason;
    QStringList out;
    if (lex(script, &parsed, &reason)) {
        Translator tr(script, &out);
        for (const Statement& st : parsed) {
            if (auto r = tr.statement(st)) {
                reason = QStringLiteral("%1：%2").arg(*r, head(script, st));
                break;
            }
        }
    }
    if (!reason.isEmpty()) {
        if (why) *why = QStringLiteral("数据库结构文件不能用于 PostgreSQL：") + reason;
        return false;
    }
    *statements = out;
    return true;
}

// Objects every translated script may rely on: the collations indexes and queries name, the fixed4
// domain, dmul and the version table. dmul example: 3 × 5000 gives p = 15000, q = 1, r = 10000
// with q odd, so the result is 2; 1 × 5000 stays 0.
QStringList prelude() {
    return {
        // Equality that ignores case (ICU secondary strength); it also takes full-width Latin
        // letters and digits for their plain forms, which SQLite's NOCASE does not.
        QStringLiteral("create collation nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false)"),
        // The order of Collation::compare (ICU zh_CN, numbers by value, case ignored): the same rules.
        QStringLiteral("create collation pinyin (provider = icu, locale = 'zh-u-kn-ks-level2')"),
        QStringLiteral("create domain fixed4 as bigint"),
        // a × b of two ten-thousandth counts, rounded half to even, as the SQLite function.
        QStringLiteral(R"(create function dmul(a bigint, b bigint) returns bigint
language plpgsql immutable strict parallel safe as $$
declare
  p numeric := a::numeric * b;
  q numeric := div(p, 10000);
  r numeric := abs(mod(p, 10000)) * 2;
begin
  if r > 10000 or (r = 10000 and mod(q, 2) <> 0) then q := q + sign(p); end if;
  if q > 9223372036854775807 or q < -9223372036854775808 then raise exception '数值超出范围！'; end if;
  return q;
end $$)"),
        QStringLiteral("create table %1 (application_id integer not null, user_version integer not null)").arg(VersionTable),
    };
}

bool schemaStatements(QStringList* statements, QString* why) {
    QStringList upgrades;
    // The upgrades are read first, so a bad upgrade list fails before any translation is done.
    if (!Db::Schema::upgrades(&upgrades, why)) return false;
    QStringList out = prelude();
    QStringList part;
    if (!translate(Db::Schema::baseScript(), &part, why)) return false;
    out += part;
    for (qsizetype i = 0; i < upgrades.size(); ++i) {
        if (!translate(upgrades[i], &part, why)) return false;
        out += part;
        // Upgrade i (counting from 0) leaves the schema at version i + 2; this matches upgrade()
        // in postgres.cpp, which applies steps[v - 2] to reach version v.
        out << QStringLiteral("update %1 set user_version = %2").arg(VersionTable).arg(i + 2);
    }
    *statements = out;
    return true;
}

} // namespace Pg
