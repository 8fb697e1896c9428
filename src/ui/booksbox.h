#pragma once
// The 门店 box of head office's reports: 全部 (first), 总部, then each shop. Made only at head
// office; a single shop and a chain shop get none (make() answers nullptr), and a report
// without a box reads its own books.
#include "domain/chain/books.h"

#include <QComboBox>

class QLabel;

class BooksBox : public QComboBox {
    Q_OBJECT
public:
    // `whole`: 全部 offered (a report whose figures add up over shops).
    static BooksBox* make(QWidget* parent, bool whole = true);
    Chain::Books books() const;
    // What a printed report says it read (Chain::printedName); "" when it cannot tell.
    QString printedName() const;
    // The box's caption, its buddy.
    QLabel* label() const { return label_; }

private:
    explicit BooksBox(const QList<Chain::BooksChoice>& choices, QWidget* parent);
    QList<Chain::BooksChoice> choices_;
    QLabel* label_;
};

// At head office the box with its caption onto a filter row; elsewhere nothing, and nullptr.
class QBoxLayout;
BooksBox* addBooksBox(QBoxLayout* row, QWidget* parent, bool whole = true);

// What a box that may be absent chose: its own books without one.
Chain::Books booksOf(const BooksBox* box);
