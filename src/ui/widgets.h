#pragma once
// Small builders the windows share, so that their buttons, date boxes and captions behave alike.
#include <QColor>
#include <QList>
#include <QString>
#include <QStyledItemDelegate>

class QDateEdit;
class QHBoxLayout;
class QLabel;
class QPushButton;

// A dialog button with its caption and objectName. Enter is the key handling's business, so
// the button is never the dialog's default.
QPushButton* dialogButton(QWidget* parent, const QString& name, const QString& caption);
// One button of a dialog's row: where the made button goes, its objectName and caption. One
// without a name is the space that pushes the buttons after it to the right.
struct RowButton {
    QPushButton** made;
    QString name;
    QString caption;
};
inline const RowButton RowSpace{nullptr, {}, {}};
// The row of a dialog's buttons ("打印", "保存", "关闭"), made in the order given; at the
// right unless a RowSpace stands among them.
QHBoxLayout* buttonRow(QWidget* parent, const QList<RowButton>& buttons);
// A date box showing "yyyy-mm-dd" with a calendar, on today.
QDateEdit* dateBox(QWidget* parent, const QString& name);
// A caption whose buddy is the box it names.
QLabel* buddyLabel(const QString& caption, QWidget* box, QWidget* parent);
// The caption and its box in a row of boxes, a little space after them.
void addLabelledBox(QHBoxLayout* row, const QString& caption, QWidget* box, QWidget* parent);
// A red square with what the red rows mean, for the left of a toolbar or beside a box.
QWidget* legend(const QString& text, QWidget* parent);

// Shades a grid column, whatever the row's own colours.
class ShadedColumn : public QStyledItemDelegate {
public:
    explicit ShadedColumn(QObject* parent, QColor colour = QColor(0xE0, 0xFF, 0xFF))
        : QStyledItemDelegate(parent), colour_(colour) {}

protected:
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(o, index);
        o->backgroundBrush = colour_;
    }

private:
    QColor colour_;
};
