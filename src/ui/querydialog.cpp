/*
 * A query dialog that callers build field by field. Each add call places its field on the next
 * grid row, and addButtons goes last, closing with the run and close buttons. Text boxes are
 * remembered, so Enter in the last one presses the run button, and showEvent clears them. Every
 * time the dialog is shown, its fields reset: texts are emptied, combos go to their first item,
 * check boxes are cleared and the dates are set to last month. The dialog accepts only when run()
 * returns true.
 */
#include "ui/querydialog.h"
#include "ui/booksbox.h"
#include "ui/daterange.h"
#include "ui/keys.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QueryDialog::QueryDialog(const QString& className, const QString& caption, QWidget* parent) : QDialog(parent) {
    setObjectName(className);
    setWindowTitle(caption);
    auto* v = new QVBoxLayout(this);
    grid_ = new QGridLayout;
    v->addLayout(grid_);
}

QLineEdit* QueryDialog::addText(const QString& name, const QString& caption) {
    auto* box = new QLineEdit(this);
    box->setObjectName(name);
    grid_->addWidget(buddyLabel(caption, box, this), row_, 0);
    // Fields span columns 1 to 3, lining up with the date row, which uses all four columns.
    grid_->addWidget(box, row_++, 1, 1, 3);
    texts_ << box;
    return box;
}

QComboBox* QueryDialog::addList(const QString& name, const QString& caption, const QStringList& items) {
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    c->addItems(items);
    grid_->addWidget(buddyLabel(caption, c, this), row_, 0);
    grid_->addWidget(c, row_++, 1, 1, 3);
    return c;
}

BooksBox* QueryDialog::addBooks() {
    BooksBox* box = BooksBox::make(this);
    // BooksBox::make can return null; then no grid row is used and the caller gets null.
    if (!box) return nullptr;
    grid_->addWidget(box->label(), row_, 0);
    grid_->addWidget(box, row_++, 1, 1, 3);
    return box;
}

QCheckBox* QueryDialog::addCheck(const QString& name, const QString& caption) {
    auto* c = new QCheckBox(caption, this);
    c->setObjectName(name);
    grid_->addWidget(c, row_++, 0, 1, 4);
    return c;
}

void QueryDialog::addDates(const QString& checkName, const QString& checkCaption, const QString& fromName,
                           const QString& toName, const QString& toCaption) {
    dated_ = new QCheckBox(checkCaption, this);
    dated_->setObjectName(checkName);
    from_ = dateBox(this, fromName);
    to_ = dateBox(this, toName);
    // The from box has no label of its own, so it takes the check box's text as its accessible
    // name.
    from_->setAccessibleName(dated_->text());
    grid_->addWidget(dated_, row_, 0);
    grid_->addWidget(from_, row_, 1);
    grid_->addWidget(buddyLabel(toCaption, to_, this), row_, 2);
    grid_->addWidget(to_, row_++, 3);
    keepDatesOrdered(from_, to_);
}

void QueryDialog::addButtons(const QString& runName, const QString& runCaption, const QString& closeName,
                             const QString& closeCaption) {
    // The buttons take row_ without advancing it, so they must be added after every field.
    grid_->addLayout(buttonRow(this, {{&run_, runName, runCaption}, {&close_, closeName, closeCaption}}), row_, 0, 1, 4);
    connect(run_, &QPushButton::clicked, this, [this] {
        if (run()) accept();
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, close_);
    // Enter in the last text box presses the run button.
    if (!texts_.isEmpty()) Keys::enterPresses(texts_.last(), run_);
}

void QueryDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    for (QLineEdit* box : texts_) box->clear();
    // findChildren searches the whole widget tree, so every combo and check box under the dialog
    // is reset, not only those added here.
    for (QComboBox* c : findChildren<QComboBox*>()) c->setCurrentIndex(0);
    for (QCheckBox* c : findChildren<QCheckBox*>()) c->setChecked(false);
    // from_ is set only by addDates, so dialogs without dates skip this step.
    if (from_) showLastMonth(from_, to_);
    if (!texts_.isEmpty()) texts_.first()->setFocus();
}
