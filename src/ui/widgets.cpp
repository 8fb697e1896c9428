#include "ui/widgets.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

QPushButton* dialogButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QDateEdit* dateBox(QWidget* parent, const QString& name) {
    auto* d = new QDateEdit(QDate::currentDate(), parent);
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
