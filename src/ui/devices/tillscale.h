#pragma once
// The counter scale at the till (the retail window): the weight shown live beside the quantity
// box (`cz`), and, for weighed goods (计重) rung up by their code, the quantity taken from the
// scale when the line is added — a stable weight above zero only, in the goods' unit as a
// label scale's weight is. Enter waits up to WaitMs for such a weight, then says why it takes
// none. A scale that does not answer is said once; the cashier then types the weight, when
// this PC allows it. Other goods, and goods from a scale's label, are left alone.
#include "data/pcsettings.h"
#include "data/devices/scaleframe.h"

#include <QObject>

class CounterScale;
class QLabel;
class QTimer;
class SlipWindow;

class TillScale : public QObject {
    Q_OBJECT
public:
    static constexpr int WaitMs = 2000;

    TillScale(SlipWindow* window, const PcSettings::Till& settings);
    void setSettings(const PcSettings::Till& settings);

    QLabel* label() const { return label_; }
    CounterScale* scale() const { return scale_; }

    // Enter in the quantity or the price box, or 新增明细: the line, weighed when it must be.
    void addLine();

    // Texts the cashier is shown.
    static QString notStable();   // "秤未稳定，请稍候再按回车！"
    static QString nothingOn();   // "秤上没有商品！"
    static QString noManual();    // typing refused

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool weighing() const;        // weighed goods by their code in the entry row, a scale set
    void scaleChanged();
    void show();
    void take(const ScaleFrame::Reading& r);
    void waited();                // the wait ran out: why no weight was taken
    void stopWaiting();
    void tellSilent();

    SlipWindow* w_;
    bool manual_ = false;
    CounterScale* scale_;
    QLabel* label_;
    QTimer* wait_;
    bool told_ = false;           // the silence was said; again only after the scale came back
};
