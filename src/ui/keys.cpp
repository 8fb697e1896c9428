/*
 * Implements the shared keyboard handling and the typed-number box. Keys::install stores a
 * window's Esc button, Enter button and last box as QObject pointers in dynamic properties, and
 * the first call installs one application-wide event filter. The other Keys functions tag single
 * boxes with properties or with hidden child objects holding callbacks, and the filter checks
 * these in a fixed order when Enter is pressed. NumberEdit combines a validator with its key and
 * focus handlers: the validator maps full-width characters to plain ones and checks shape and
 * range, and the handlers keep a Decimal or Integer box from staying empty. read() and take() turn
 * the text into a Decimal or a refusal message.
 */
#include "ui/keys.h"
#include "data/decimal.h"
#include "ui/msg.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QDateEdit>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QValidator>

namespace Keys {
namespace {

const char* EscProp = "kxrEscButton";
const char* EnterProp = "kxrEnterButton";
const char* LastProp = "kxrLastBox";
const char* BoxEnterProp = "kxrBoxEnter";
const char* BoxNextProp = "kxrBoxNext";
const char* PickerProp = "kxrPicker";
const char* ActionProp = "kxrEnterAction";

// A child object carrying a callback, found by its object name among the box's direct children. It
// is deleted with the box, and a box can hold one picker and one Enter action at once.
struct PickerHolder : QObject {
    std::function<void()> open;
};

bool isEntryControl(QWidget* w) {
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)
           || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w);
}

QWidget* entryOf(QWidget* w) {
    // A line edit inside a combo box or date edit belongs to its owner.
    if (w && qobject_cast<QLineEdit*>(w) && w->parentWidget()
        && (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
        return w->parentWidget();
    return w;
}

// Walks the focus chain from `from`, stopping after one full loop. It skips widgets in other
// windows, hidden or disabled ones, those without tab focus or with a focus proxy, and `from`'s
// own children, such as a combo's line edit. The first remaining widget gets the focus; if none
// qualifies, the focus stays where it is.
void focusNext(QWidget* from) {
    QWidget* top = from->window();
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (w->window() != top || !w->isVisible() || !w->isEnabled()) continue;
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) continue;
        if (from->isAncestorOf(w)) continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

// Gives null when the property is unset, holds null, or holds an object of another type.
template <class T> T* widgetProp(QObject* o, const char* name) {
    return qobject_cast<T*>(o->property(name).value<QObject*>());
}

// One filter for the whole program: the window that acts on a key is the innermost one,
// from the focus outwards, that declared its Esc and Enter buttons.
class Filter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() != QEvent::KeyPress) return false;
        auto* ke = static_cast<QKeyEvent*>(ev);
        QWidget* focus = QApplication::focusWidget();
        // Only the copy of the event delivered to the focus widget itself is handled, so a key
        // press is acted on once and not again as it propagates.
        if (!focus || obj != focus) return false;
        // Never past the focus's own window: a dialog that declared nothing leaves its keys alone.
        QWidget* window = focus;
        // Stops at the nearest ancestor that has either property. A null button set through
        // install still counts as declared.
        while (!window->property(EscProp).isValid() && !window->property(EnterProp).isValid()) {
            if (window->isWindow() || !window->parentWidget()) return false;
            window = window->parentWidget();
        }
        // Esc with any modifier passes through. A window whose Esc button is null lets Esc through
        // too.
        if (ke->key() == Qt::Key_Escape && ke->modifiers() == Qt::NoModifier) {
            if (auto* b = widgetProp<QAbstractButton>(window, EscProp)) {
                if (b->isEnabled()) b->click();
                return true;
            }
            return false;
        }
        if (ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter) return false;
        // Enter in a grid cell's editor is the grid's: it commits the cell.
        for (QWidget* p = focus->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QAbstractItemView*>(p)) return false;
        // Order of precedence: an onEnter action runs whatever the box holds, then an enterPresses
        // button, then an enterMovesTo target. A picker is used only while the text is blank. A
        // disabled enterPresses button still swallows the key.
        QWidget* box = entryOf(focus);
        if (auto* h = static_cast<PickerHolder*>(box->findChild<QObject*>(ActionProp, Qt::FindDirectChildrenOnly));
            h && h->open) {
            h->open();
            return true;
        }
        if (auto* b = widgetProp<QAbstractButton>(box, BoxEnterProp)) { if (b->isEnabled()) b->click(); return true; }
        if (auto* n = widgetProp<QWidget>(box, BoxNextProp)) { n->setFocus(Qt::TabFocusReason); return true; }
        if (auto* le = qobject_cast<QLineEdit*>(box)) {
            if (auto* h = static_cast<PickerHolder*>(le->findChild<QObject*>(PickerProp, Qt::FindDirectChildrenOnly));
                h && h->open && le->text().trimmed().isEmpty()) {
                h->open();
                return true;
            }
        }
        // Other widgets, such as push buttons, keep their own Enter.
        if (!isEntryControl(box)) return false;
        // While the combo's list is open, Enter chooses the item and does not move on.
        if (auto* comboBox = qobject_cast<QComboBox*>(box); comboBox && comboBox->view()->isVisible()) return false;
        // In the declared last box, Enter presses the window's Enter button if that button is
        // enabled. The key is swallowed even when there is no button.
        QWidget* last = widgetProp<QWidget>(window, LastProp);
        if (last && box == last) {
            if (auto* b = widgetProp<QAbstractButton>(window, EnterProp)) { if (b->isEnabled()) b->click(); }
            return true;
        }
        focusNext(box);
        return true;
    }
};

} // namespace

void install(QWidget* window, QAbstractButton* escButton, QAbstractButton* enterButton, QWidget* lastBox) {
    window->setProperty(EscProp, QVariant::fromValue<QObject*>(escButton));
    window->setProperty(EnterProp, QVariant::fromValue<QObject*>(enterButton));
    window->setProperty(LastProp, QVariant::fromValue<QObject*>(lastBox));
    // The static pointer keeps the filter to one per program and recreates it only if it has been
    // deleted.
    static QPointer<Filter> filter;
    if (!filter) {
        filter = new Filter(qApp);
        // The window sees keys before its controls do.
        qApp->installEventFilter(filter);
    }
}

void enterPresses(QWidget* box, QAbstractButton* button) {
    box->setProperty(BoxEnterProp, QVariant::fromValue<QObject*>(button));
}

void enterMovesTo(QWidget* box, QWidget* next) {
    box->setProperty(BoxNextProp, QVariant::fromValue<QObject*>(next));
}

void setPicker(QLineEdit* box, std::function<void()> open) {
    auto* h = static_cast<PickerHolder*>(box->findChild<QObject*>(PickerProp, Qt::FindDirectChildrenOnly));
    // Reuses an existing holder, so a second call replaces the callback and does not add another.
    if (!h) { h = new PickerHolder; h->setObjectName(PickerProp); h->setParent(box); }
    h->open = std::move(open);
}

void onEnter(QWidget* box, std::function<void()> action) {
    auto* h = static_cast<PickerHolder*>(box->findChild<QObject*>(ActionProp, Qt::FindDirectChildrenOnly));
    if (!h) { h = new PickerHolder; h->setObjectName(ActionProp); h->setParent(box); }
    h->open = std::move(action);
}

// The action copies the button's text and clicks the button when triggered.
// WidgetWithChildrenShortcut limits the key to `window` and its children.
QAction* functionKey(QWidget* window, QAbstractButton* button, int key) {
    auto* a = new QAction(button->text(), window);
    a->setObjectName(button->objectName() + QStringLiteral("Key"));
    a->setShortcut(QKeySequence(key));
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(a, &QAction::triggered, button, &QAbstractButton::click);
    window->addAction(a);
    return a;
}

// A line edit entered by tab selects its text.
void focusByEnter(QWidget* box) { box->setFocus(Qt::TabFocusReason); }

} // namespace Keys

namespace {

// The plain form of what Chinese input methods give for digits, point and minus.
QChar plain(QChar c) {
    // Worked example: the full-width five, U+FF15, becomes '0' + (0xFF15 - 0xFF10) = '5'. U+FF0E
    // and U+3002 become '.', and U+FF0D becomes '-'. Every other character is returned unchanged.
    const char16_t u = c.unicode();
    if (u >= 0xFF10 && u <= 0xFF19) return QChar(u'0' + (u - 0xFF10));
    if (u == 0xFF0E || u == 0x3002) return QChar(u'.');
    if (u == 0xFF0D) return QChar(u'-');
    return c;
}

// More integer digits than these can never be a Decimal; more decimals are never kept.
constexpr int MaxIntegerDigits = 15;
constexpr int MaxDecimals = 4;

enum class Shape { Empty, Number, Invalid };

// Digits, one point and a leading minus where allowed, within the digit counts.
Shape shapeOf(const QString& t, NumberEdit::Kind kind, bool negative, int maxDigits) {
    // Examples: "-12.345" in a Decimal box that allows negatives gives whole 2 and decimals 3, so
    // it is Number. "-" alone counts no digits, so it is Empty. For Digits the minus is never
    // skipped, so "-" is Invalid. An Integer box treats any point as Invalid.
    if (t.isEmpty()) return Shape::Empty;
    int i = 0;
    if (kind != NumberEdit::Digits && negative && t[0] == u'-') ++i;
    int whole = 0, decimals = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.' && kind == NumberEdit::Decimal && !point) { point = true; continue; }
        if (!(c.unicode() >= u'0' && c.unicode() <= u'9')) return Shape::Invalid;
        (point ? decimals : whole) += 1;
    }
    // A maxDigits of zero or less means no length limit.
    if (kind == NumberEdit::Digits) return maxDigits > 0 && whole > maxDigits ? Shape::Invalid : Shape::Number;
    if (whole > MaxIntegerDigits || decimals > MaxDecimals) return Shape::Invalid;
    return whole + decimals == 0 ? Shape::Empty : Shape::Number;
}

class NumberValidator : public QValidator {
public:
    explicit NumberValidator(NumberEdit* box) : QValidator(box), box_(box) {}

    // Invalid rejects the edit outright. Intermediate keeps the text without making it acceptable,
    // which lets "-" or "." stand on the way to a number. A value above maximum() is also kept as
    // Intermediate, so it can be typed and is refused only when read.
    State validate(QString& input, int&) const override {
        for (QChar& c : input) c = plain(c);
        // Blanks around a pasted number are let be: reading the box trims them.
        const QString t = input.trimmed();
        switch (shapeOf(t, box_->kind(), box_->allowsNegative(), box_->maxDigits())) {
        case Shape::Invalid: return Invalid;
        case Shape::Empty: return box_->kind() == NumberEdit::Digits ? Acceptable : Intermediate;
        case Shape::Number: break;
        }
        if (box_->kind() == NumberEdit::Digits) return Acceptable;
        const auto d = Decimal::parse(t);
        return d && d->abs() <= box_->maximum() ? Acceptable : Intermediate;
    }

private:
    NumberEdit* box_;
};

} // namespace

// Example: "1.234" has its point at index 1 and size 5, so 5 - 1 - 1 = 3 decimals, which is more
// than 2, and it is reformatted by format00. "12.5" is returned as typed. Text that fromTyped
// accepts but parse does not becomes "0".
QString normaliseTypedNumber(const QString& text) {
    const QString t = text.trimmed();
    const auto d = Decimal::fromTyped(t);
    // Not a number: left as it is, so that reading the box refuses it.
    if (!d) return text;
    const int dot = t.indexOf(u'.');
    if (dot >= 0 && t.size() - dot - 1 > 2) return d->format00();
    // Blank, "-" and "." show as 0.
    return Decimal::parse(t) ? t : QStringLiteral("0");
}

NumberEdit::NumberEdit(QWidget* parent, bool allowNegative, Kind kind)
    : QLineEdit(parent), negative_(allowNegative), kind_(kind) {
    setValidator(new NumberValidator(this));
    // Digits boxes may be empty; Decimal and Integer boxes start at "0", and the textChanged hook
    // puts the "0" back when they are emptied, unless mayBeEmpty_ is set.
    setInputMethodHints(kind_ == Decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
    if (kind_ != Digits) setText(QStringLiteral("0"));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (kind_ != Digits && !mayBeEmpty_ && t.isEmpty()) setText(QStringLiteral("0"));
    });
}

void NumberEdit::keyPressEvent(QKeyEvent* e) {
    const QString t = e->text();
    // Screens printable, unmodified keys before the validator sees them. Backspace, arrows and
    // shortcuts fall through to QLineEdit.
    if (t.size() == 1 && t[0].isPrint()
        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const QChar c = plain(t[0]);
        // QChar::isDigit also holds for digits of other scripts, so only ASCII digits are kept.
        bool ok = c.isDigit() && c.unicode() < 128;
        // A second point, or a second minus, is allowed only when the selection holds the existing
        // one, which the key press then replaces.
        if (kind_ == Decimal && c == u'.') ok = !text().contains(u'.') || selectedText().contains(u'.');
        if (kind_ != Digits && c == u'-' && negative_) ok = !text().contains(u'-') || selectedText().contains(u'-');
        // Example: with maxDigits 6, six characters and nothing selected, 6 - 0 >= 6, so the key
        // is refused.
        if (ok && kind_ == Digits && maxDigits_ > 0 && text().size() - selectedText().size() >= maxDigits_) ok = false;
        if (!ok) { e->accept(); return; }
        // A minus is swallowed away from the start, unless the box holds only "0" or has a
        // selection.
        if (ok && c == u'-' && cursorPosition() != 0 && text() != QLatin1String("0") && !hasSelectedText()) {
            e->accept();
            return;
        }
        // A lone "0" gives way to the first typed digit or minus.
        if (kind_ != Digits && (c.isDigit() || c == u'-') && text() == QLatin1String("0")) {
            setText(QString(c));
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void NumberEdit::focusOutEvent(QFocusEvent* e) {
    if (kind_ != Digits) {
        const QString t = text().trimmed();
        // "-" or blank becomes "0". Other text is reformatted only when rounding on leave is on.
        if (t == QLatin1String("-") || t.isEmpty()) setText(QStringLiteral("0"));
        else if (roundOnLeave_) setText(normaliseTypedNumber(text()));
    }
    QLineEdit::focusOutEvent(e);
}

// Converts full-width characters the way the validator does. Empty, "-", "." and "-." read as a
// default ::Decimal rather than being refused.
NumberRead NumberEdit::read(const QString& caption) const {
    QString t = text().trimmed();
    for (QChar& c : t) c = plain(c);
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String(".") || t == QLatin1String("-."))
        return {::Decimal(), {}};
    // Any run of digits with a point and a minus is a number, however large.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]*\\.?[0-9]*$"));
    // The pattern accepts forms such as "-5", "5." and ".5". In Integer and Digits boxes a point
    // makes the text "not a number".
    if (!number.match(t).hasMatch() || (kind_ != Decimal && t.contains(u'.')))
        return {std::nullopt, caption + QStringLiteral("必须是数字！")};
    const auto d = ::Decimal::parse(t);
    // A value is refused as out of range when its magnitude is above max_, or when it is negative
    // and negatives are not allowed.
    if (!d || d->abs() > max_ || (d->isNegative() && !negative_))
        return {std::nullopt, caption + QStringLiteral("超出范围！")};
    return {d, {}};
}

std::optional<::Decimal> NumberEdit::take(const QString& caption) {
    const NumberRead r = read(caption);
    // On refusal the message is shown and the box focused, and the empty value is returned.
    if (!r) {
        Msg::info(r.refusal, window());
        setFocus();
    }
    return r.value;
}
