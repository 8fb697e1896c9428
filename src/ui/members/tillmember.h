#pragma once
// The member at the retail till: a line above the slip's lines names the member attached (card,
// name, level, points, stored value); "会员-F2" opens TFhysk1, where a card is scanned or a
// mobile number typed, and a card scanned into the code box attaches its member too. The
// slip's lines are priced again (domain/members/tillprices.h) whenever its lines or its member
// change, and the entry row proposes the price the next line gets.
#include "data/decimal.h"
#include "domain/master/catalogue.h"
#include "domain/members/members.h"
#include "domain/members/pricing.h"
#include "domain/members/tillprices.h"
#include "domain/slips/slipdomain.h"

#include <QDialog>
#include <QObject>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class SlipWindow;

// "会员": the card scanned or the mobile typed; Enter or "确定" attaches, "不用会员" takes the
// member off the slip.
class TFhysk1 : public QDialog {
    Q_OBJECT
public:
    explicit TFhysk1(QWidget* parent = nullptr);
    QLineEdit* cardBox() const { return card_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* noneButton() const { return none_; }
    // The member found ("确定"), after "会员不存在！" was shown when none was.
    const std::optional<Members::Member>& chosen() const { return chosen_; }
    bool detached() const { return detached_; }
    void confirm();

private:
    QLineEdit* card_;
    QPushButton* ok_;
    QPushButton* none_;
    std::optional<Members::Member> chosen_;
    bool detached_ = false;
};

class TillMember : public QObject {
    Q_OBJECT
public:
    // Builds the member's line into the retail window.
    explicit TillMember(SlipWindow* window);

    qint64 member() const { return member_ ? member_->id : 0; }
    const std::optional<Members::Member>& attached() const { return member_; }
    QLabel* label() const { return label_; }
    QPushButton* button() const { return button_; }

    void openBox();                                   // "会员-F2"
    void attach(const Members::Member& m);            // the lines priced again
    void detach();
    // A code that names no goods: when it is a member's card or mobile, the member is
    // attached and true returned.
    bool attachScanned(const QString& code);
    void slipStarted();                               // a new slip: no member
    void slipLoaded(qint64 member, const QString& card);   // a hung slip taken up
    // The slip's lines priced again; the ids of the lines that changed. Throws Db::Error.
    QList<qint64> reprice();
    // The price the next unit of the goods gets. Throws Db::Error.
    Pricing::Priced proposal(const Catalogue::Goods& g);
    // Before a check-out: the refusal naming the first promotion on the lines that is no
    // longer in force (stopped, deleted, out of its days or hours); nothing when all are.
    // Throws Db::Error.
    std::optional<QString> ended() const;
    // The member onto the header of a save.
    void fill(Slips::Header& h) const;

private:
    void show();
    void changed();
    TillPrices::Slip slip() const;
    SlipWindow* w_;
    QLabel* label_;
    QPushButton* button_;
    std::optional<Members::Member> member_;
    // The day's promotions read for the last proposal, for the line it became: a scan reads
    // them once (on the server each read is a round trip).
    std::optional<std::pair<QDate, QList<Pricing::Promotion>>> proposed_;
};
