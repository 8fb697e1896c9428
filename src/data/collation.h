#pragma once
// The one order of names: pinyin (zh_CN), Latin letters without case, digits as text (a
// telephone "10" before "2"), ties by code point. SQL's "collate pinyin" and a grid's title
// click both sort by it, so a list comes out the same either way.
#include <QCollatorSortKey>
#include <QString>
#include <QStringView>

namespace Collation {

// <0, 0 or >0; 0 only for equal texts.
int compare(QStringView a, QStringView b);

// A text prepared once for many comparisons (sorting many rows): compares as compare() does.
class SortKey {
public:
    explicit SortKey(const QString& text);
    int compare(const SortKey& other) const;
    bool operator<(const SortKey& other) const { return compare(other) < 0; }

private:
    QCollatorSortKey key_;
    QString text_;
};

} // namespace Collation
