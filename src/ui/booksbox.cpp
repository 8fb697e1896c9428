/*
 * Builds the 门店 combo box from Chain::booksChoices, removing the Whole choice when whole is false.
 * When the list comes out empty, or reading it throws Db::Error, no box is made and callers get
 * nullptr. The box keeps its own copy of the choices, so the current index maps straight onto a
 * Chain::Books. It also creates its caption label on the same parent, for addBooksBox to place in
 * front of it.
 */
#include "ui/booksbox.h"

#include <QBoxLayout>
#include <QLabel>

BooksBox* BooksBox::make(QWidget* parent, bool whole) {
    QList<Chain::BooksChoice> choices;
    try {
        choices = Chain::booksChoices();
        if (!whole) choices.removeIf([](const Chain::BooksChoice& c) { return c.books.which == Chain::Books::Whole; });
    } catch (const Db::Error&) {
        // No list of shops to read: the report reads this database's own books.
    }
    return choices.isEmpty() ? nullptr : new BooksBox(choices, parent);
}

BooksBox::BooksBox(const QList<Chain::BooksChoice>& choices, QWidget* parent) : QComboBox(parent), choices_(choices) {
    setObjectName(QStringLiteral("md"));
    for (const Chain::BooksChoice& c : choices_) addItem(c.caption);
    setMinimumContentsLength(8);
    label_ = new QLabel(QStringLiteral("门店"), parent);
    label_->setBuddy(this);
}

Chain::Books BooksBox::books() const {
    const int i = currentIndex();
    // With no current item (index −1) the report falls back to its own books.
    return i >= 0 && i < choices_.size() ? choices_[i].books : Chain::Books::own();
}

QString BooksBox::printedName() const {
    try {
        return Chain::printedName(books());
    } catch (const Db::Error&) {
        return {};
    }
}

Chain::Books booksOf(const BooksBox* box) { return box ? box->books() : Chain::Books::own(); }

BooksBox* addBooksBox(QBoxLayout* row, QWidget* parent, bool whole) {
    BooksBox* box = BooksBox::make(parent, whole);
    if (!box) return nullptr;
    row->addWidget(box->label());
    row->addWidget(box);
    row->addSpacing(8);
    return box;
}
