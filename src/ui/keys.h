#pragma once
// Keyboard conventions shared by every window, and the typed-number boxes.
#include "data/decimal.h"

#include <QLineEdit>
#include <QObject>
#include <functional>
#include <optional>

class QAbstractButton;
class QAction;

// Rules for a typed number being left: "-" alone → "0"; more than two decimals → "0.00".
QString normaliseTypedNumber(const QString& text);

namespace Keys {

// Installs the shared key handling on a window: Esc presses `escButton`; Enter in an
// entry box, check box or radio button moves to the next control, or in `lastBox`
// presses `enterButton`. Enter in an empty box that has a picker opens the picker.
void install(QWidget* window, QAbstractButton* escButton, QAbstractButton* enterButton = nullptr,
             QWidget* lastBox = nullptr);
// Enter in this box presses this button (instead of moving on).
void enterPresses(QWidget* box, QAbstractButton* button);
// Enter in this box moves focus to `next` (instead of the tab order).
void enterMovesTo(QWidget* box, QWidget* next);
// The box opens a picker on Enter while empty.
void setPicker(QLineEdit* box, std::function<void()> open);
// Enter in this box runs `action`, whatever the box holds (instead of moving on).
void onEnter(QWidget* box, std::function<void()> action);
// A function key that presses `button` wherever the focus is in `window`, and only there (a
// window-scoped shortcut, so a modal dialog above it keeps the key); the action is named
// after the button, with "Key" appended.
QAction* functionKey(QWidget* window, QAbstractButton* button, int key);
// Moves the focus as Enter does: a box that keeps a value comes with it selected, so that
// what is typed next replaces it.
void focusByEnter(QWidget* box);

} // namespace Keys

// What a number box holds: its value, or the message that refuses it.
struct NumberRead {
    std::optional<::Decimal> value;
    QString refusal;   // "数量必须是数字！", "数量超出范围！"
    explicit operator bool() const { return value.has_value(); }
};

// A number box: admits digits, one "." and (if allowed) a leading "-", whether typed, pasted
// or composed by an input method (a validator; full-width digits become plain ones); starts
// at "0" and never stays empty. Values beyond its range may be typed, and are refused where
// the box is read.
class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    enum Kind { Decimal, Integer, Digits };   // Digits: postcodes and identity numbers, may be empty
    explicit NumberEdit(QWidget* parent = nullptr, bool allowNegative = false, Kind kind = Decimal);
    void setAllowNegative(bool on) { negative_ = on; }
    bool allowsNegative() const { return negative_; }
    Kind kind() const { return kind_; }
    // Rounds to two decimals with "0.00" when more than two are typed (on leaving the box).
    void setRoundOnLeave(bool on) { roundOnLeave_ = on; }
    void setMaxDigits(int n) { maxDigits_ = n; }
    // An emptied box stays empty while worked in, for windows that refuse an empty box.
    void setMayBeEmpty(bool on) { mayBeEmpty_ = on; }
    int maxDigits() const { return maxDigits_; }
    // The largest magnitude the box accepts; Limits::Money unless set.
    void setMaximum(::Decimal max) { max_ = max; }
    ::Decimal maximum() const { return max_; }

    // The value held, or a refusal naming the box by `caption`: "<caption>必须是数字！" for
    // text that is no number, "<caption>超出范围！" beyond the range. Empty, "-" and "." read
    // as 0, as the box shows them once left.
    NumberRead read(const QString& caption) const;
    // The same for a command about to act on it: a refusal is shown ("提示") and the box
    // focused, and nullopt returned.
    std::optional<::Decimal> take(const QString& caption);
    // The value held within the box's range; nullopt when read() would refuse it.
    std::optional<::Decimal> value() const { return read(QString()).value; }
    ::Decimal valueOr(::Decimal fallback) const { return value().value_or(fallback); }
    // The number typed as the box shows it once left (more than two decimals rounded), whatever
    // the range, for rules that refuse out-of-range amounts with their own words; nullopt for
    // text that is no number.
    std::optional<::Decimal> typed() const { return ::Decimal::fromTyped(text()); }
    // Shows the text as it shows once left.
    void roundTyped() { setText(normaliseTypedNumber(text())); }
    // Shows a value: shortest form, or with `decimals` places.
    void setValue(::Decimal d, int decimals = -1) { setText(decimals < 0 ? d.toString() : d.toFixed(decimals)); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool negative_;
    Kind kind_;
    bool roundOnLeave_ = false;
    int maxDigits_ = 0;
    bool mayBeEmpty_ = false;
    ::Decimal max_ = Limits::Money;
};
