/*
 * Builds the small widgets that dialogs share, each named through objectName so that it can be
 * found later.
 */
#include "ui/widgets.h"
#include "data/clock.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

QPushButton* dialogButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Auto-default is off as well, because a focused auto-default button would otherwise take
    // Enter.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QHBoxLayout* buttonRow(QWidget* parent, const QList<RowButton>& buttons) {
    auto* row = new QHBoxLayout;
    // Without a RowSpace, a leading stretch pushes every button to the right. With one, for
    // example {start, stop, RowSpace, close}, start and stop stay at the left and close goes to
    // the right.
    const bool spaced = std::any_of(buttons.begin(), buttons.end(), [](const RowButton& b) { return b.name.isEmpty(); });
    if (!spaced) row->addStretch(1);
    for (const RowButton& b : buttons) {
        if (b.name.isEmpty()) {
            row->addStretch(1);
            continue;
        }
        QPushButton* made = dialogButton(parent, b.name, b.caption);
        // A null made pointer just skips storing the button.
        if (b.made) *b.made = made;
        row->addWidget(made);
    }
    return row;
}

QDateEdit* dateBox(QWidget* parent, const QString& name) {
    auto* d = new QDateEdit(Clock::today(), parent);
    d->setObjectName(name);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

QLabel* buddyLabel(const QString& caption, QWidget* box, QWidget* parent) {
    auto* l = new QLabel(caption, parent);
    l->setBuddy(box);
    return l;
}

void addLabelledBox(QHBoxLayout* row, const QString& caption, QWidget* box, QWidget* parent) {
    row->addWidget(buddyLabel(caption, box, parent));
    row->addWidget(box);
    row->addSpacing(8);
}

QWidget* legend(const QString& text, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("legend"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(6, 0, 10, 0);
    auto* square = new QLabel(w);
    square->setFixedSize(14, 14);
    square->setStyleSheet(QStringLiteral("background: red; border: 1px solid #800000;"));
    h->addWidget(square);
    h->addWidget(new QLabel(text, w));
    return w;
}
