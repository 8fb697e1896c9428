/*
 * Builds parameterised SQL: Where collects condition lines with their bound values, Select joins
 * lines and Where blocks into one text and a value list in the same order, and contains() turns
 * typed text into a LIKE pattern.
 */
#include "data/sql.h"

namespace Sql {

QString contains(const QString& typed) {
    QString p;
    p.reserve(typed.size() + 4);
    p += u'%';
    for (QChar c : typed) {
        // Each of these characters gets one backslash before it; e.g. "5%_a" becomes "%5\%\_a%".
        if (c == u'%' || c == u'_' || c == u'\\') p += u'\\';
        p += c;
    }
    p += u'%';
    return p;
}

Where& Where::append(const QString& joint, const QString& condition, const QVariantList& values) {
    // Only the first line gets "where "; later lines take the joint, so the first call's joint is
    // dropped.
    lines_ << Line{(lines_.isEmpty() ? QStringLiteral("where ") : joint) + condition, values};
    return *this;
}

Where& Where::add(const QString& condition, const QVariantList& values) {
    return append(QStringLiteral("and "), condition, values);
}

Where& Where::addOr(const QString& condition, const QVariantList& values) {
    return append(QStringLiteral("or "), condition, values);
}

Where& Where::like(const QString& column, const QString& typed) { return add(column + LikeEscape, {contains(typed)}); }

Where& Where::likeIfTyped(const QString& column, const QString& typed) {
    return typed.isEmpty() ? *this : like(column, typed);
}

Where& Where::within(const QString& column, const std::optional<DateRange>& range) {
    if (!range) return *this;
    return add(QStringLiteral("%1>=? and %1<=?").arg(column),
               {range->from.toString(Qt::ISODate), range->to.toString(Qt::ISODate)});
}

Where& Where::then(const Where& more) {
    for (Line l : more.lines_) {
        // The lines of `more` keep their own joints; only a leading "where " becomes "and " when
        // lines already exist, mid(6) dropping its six characters.
        if (!lines_.isEmpty() && l.text.startsWith(QLatin1String("where "))) l.text = QStringLiteral("and ") + l.text.mid(6);
        lines_ << l;
    }
    return *this;
}

Select& Select::add(const QString& line, const QVariantList& values) {
    lines << Line{line, values};
    return *this;
}

Select& Select::add(const Where& where) {
    lines << where.lines();
    return *this;
}

QString Select::text() const {
    QStringList t;
    for (const Line& l : lines) t << l.text;
    return t.join(u'\n');
}

QVariantList Select::values() const {
    QVariantList v;
    // Values join in line order, matching the order of the ? marks in text().
    for (const Line& l : lines) v << l.values;
    return v;
}

} // namespace Sql
