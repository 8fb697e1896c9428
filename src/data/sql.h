#pragma once
// Statements as lines with their bound values, in the shapes the lists have always used
// ("where … like ? escape '\'", "and …"), so that the same rows are selected; a typed value
// never becomes SQL text.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace Sql {

// LIKE pattern that finds `typed` anywhere; a typed "%", "_" or "\" is taken literally.
// Use with LikeEscape.
QString contains(const QString& typed);
inline const QString LikeEscape = QStringLiteral(" like ? escape '\\'");

// Text columns are NOT NULL: an empty box is stored as ''.
inline QString stored(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

struct Line {
    QString text;
    QVariantList values;
};

// Both days included; stored as "yyyy-mm-dd".
struct DateRange {
    QDate from, to;
};

// Condition lines: the first starts "where ", the others "and " (or "or ").
class Where {
public:
    Where& add(const QString& condition, const QVariantList& values = {});
    Where& addOr(const QString& condition, const QVariantList& values = {});
    // `column like '%typed%'`, also for an empty box (it then selects every row).
    Where& like(const QString& column, const QString& typed);
    // The same, but an empty box adds no line.
    Where& likeIfTyped(const QString& column, const QString& typed);
    // "column>=? and column<=?" when there is a range.
    Where& within(const QString& column, const std::optional<DateRange>& range);
    // The lines of `more` after these (its "where" becomes "and").
    Where& then(const Where& more);

    const QList<Line>& lines() const { return lines_; }
    bool isEmpty() const { return lines_.isEmpty(); }

private:
    Where& append(const QString& joint, const QString& condition, const QVariantList& values);
    QList<Line> lines_;
};

// A whole statement: lines in order, with their values.
struct Select {
    Select() = default;
    Select(const QString& line, const QVariantList& values = {}) { add(line, values); }
    Select& add(const QString& line, const QVariantList& values = {});
    Select& add(const Where& where);
    QString text() const;
    QVariantList values() const;

    QList<Line> lines;
    // Read with these schemas first (Db::Reading: head office reading a shop's books or the
    // whole chain's); empty: the connection's own.
    QStringList schemas;
};

} // namespace Sql
