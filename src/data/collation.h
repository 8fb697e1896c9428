#pragma once
// The one order of names: pinyin (zh_CN), Latin letters without case, digits by value
// ("可乐2" before "可乐10"), ties by code point. SQL's "collate pinyin" (on a shop server too)
// and a grid's title click both sort by it, so a list comes out the same either way.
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
