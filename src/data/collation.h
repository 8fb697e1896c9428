#pragma once
// The one order of names: pinyin (zh_CN), Latin letters without case, ties by code point.
// SQL's "collate pinyin" reads digits by value (名称 "item2" before "item10", the same on a
// shop server); a grid's title click reads them as text (a telephone "10" before "2").
#include <QCollatorSortKey>
#include <QString>
#include <QStringView>

namespace Collation {

enum class Digits { ByValue, AsText };

// <0, 0 or >0; 0 only for equal texts.
int compare(QStringView a, QStringView b, Digits digits = Digits::ByValue);

// A text prepared once for many comparisons (sorting many rows): compares as compare() does.
class SortKey {
public:
    explicit SortKey(const QString& text, Digits digits = Digits::AsText);
    int compare(const SortKey& other) const;
    bool operator<(const SortKey& other) const { return compare(other) < 0; }

private:
    QCollatorSortKey key_;
    QString text_;
};

} // namespace Collation
