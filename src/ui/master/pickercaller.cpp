/*
 * Default PickerCaller behaviour. Boxes are found by objectName among the descendants of
 * callerWindow(), and slip modes are mapped to their line datasets in dm().
 */
#include "ui/master/pickercaller.h"
#include "data/dm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {
QWidget* findBox(const QWidget* window, const QString& name) {
    if (!window) return nullptr;
    // findChild searches recursively, so boxes in nested layouts or containers are found.
    if (window->objectName() == name) return nullptr;   // the window itself is no box
    return window->findChild<QWidget*>(name);
}
}

bool PickerCaller::setBoxText(const QString& name, const QString& text) {
    QWidget* w = findBox(callerWindow(), name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // Unchanged: no redraw, no signals.
        if (e->text() != text) e->setText(text);
        return true;
    }
    // A label is set even when its text is unchanged. A read-only combo or any other widget type
    // returns false.
    if (auto* l = qobject_cast<QLabel*>(w)) { l->setText(text); return true; }
    if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable()) { c->setEditText(text); return true; }
    return false;
}

QString PickerCaller::boxText(const QString& name) const {
    QWidget* w = findBox(callerWindow(), name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    // A combo reports its current text whether or not it is editable.
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    return {};
}

Dataset* PickerCaller::lineDatasetFor(const QString& mode) {
    if (mode == QLatin1String("tjcg")) return dm()->AQcgc1;
    // Sales and wholesale slips share the same line dataset.
    if (mode == QLatin1String("tjxs") || mode == QLatin1String("tjpf")) return dm()->AQxsc1;
    if (mode == QLatin1String("tjrk")) return dm()->AQrkc1;
    return nullptr;
}

Dataset* PickerCaller::lineDataset() const { return lineDatasetFor(pickerMode()); }

void PickerCaller::lineAdded(qint64 id) {
    if (Dataset* ds = lineDataset()) ds->adoptRow(id);
}

// Without a line dataset, both boxes get the text of a default Decimal.
void PickerCaller::recomputeTotals() {
    Dataset* ds = lineDataset();
    const Decimal sl = ds ? ds->sum(QStringLiteral("sl")) : Decimal();
    const Decimal je = ds ? ds->sum(QStringLiteral("je")) : Decimal();
    setBoxText(QStringLiteral("hjsl"), sl.toString());
    setBoxText(QStringLiteral("hjje"), je.toString());
}
