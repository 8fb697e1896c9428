#pragma once
// The customer screen (客显屏) TFkxp1: a second top-level window facing the customer, full
// screen on the screen chosen in 收银设置 (a window that can be moved on one monitor, or when
// that screen is gone). It paints what it is given (Customer::View) and nothing else: the shop's
// name, the lines and totals with the member's masked card, the amount due and the chosen
// method's payment code at the settle panel, "谢谢惠顾" with paid and change after a check-out,
// and between customers the pictures of a folder in turn. It takes no focus and has no
// controls, so the cashier's keys never reach it; it is no dialog.
#include "domain/devices/customerview.h"

#include <QImage>
#include <QStringList>
#include <QWidget>

class QLabel;
class QScreen;
class QStackedWidget;
class QTableWidget;
class QThread;
class QTimer;

class TFkxp1 : public QWidget {
    Q_OBJECT
public:
    // Seconds a picture of the slideshow stays, and the thanks after a check-out.
    static constexpr int SlideSeconds = 8;
    static constexpr int ThanksSeconds = 6;

    TFkxp1();
    ~TFkxp1() override;

    // How the settings name a screen: its name, or "#n" (its place in the list) on a
    // platform that gives it none; and the screen a key names now (null when not there).
    static QString screenKey(QScreen* screen);
    static QScreen* screenOf(const QString& key);

    void setShop(const QString& name);
    // The pictures of the folder, in name order; files no image reader takes are left out.
    // The folder is listed and each picture read on a thread of its own, so a large photo or a
    // slow disk never holds the till up; until then the shop's name shows.
    void setSlides(const QString& folder);
    bool readingSlides() const { return listing_ || reading_; }
    // Shown full screen on the screen of that key; none, or one not there (unplugged): a
    // window that can be moved, on the first screen. Returns whether that screen was found.
    bool place(const QString& screenKey);
    void showView(const Customer::View& v);

    const Customer::View& view() const { return view_; }
    QString shop() const { return shop_; }
    const QStringList& slides() const { return slides_; }
    int slide() const { return slide_; }          // the picture shown, -1 none
    QImage codeImage() const { return code_; }    // the payment code as drawn, null when none
    QString page() const;                         // "slides", "sale", "code", "thanks"
    QTableWidget* lineTable() const { return table_; }
    void nextSlide();   // the slideshow's timer: the next picture that can be read

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void listed(quint64 generation, const QStringList& files);
    void slideRead(quint64 generation, int index, const QImage& image);
    void showSlide();
    void showCode();
    void scaleFonts();
    QLabel* label(QWidget* parent, const QString& name, double scale, const QString& style = {});

    Customer::View view_;
    QString shop_;
    QStringList slides_;
    int slide_ = -1;
    QImage slideImage_, code_;
    QTimer* slideTimer_;
    QThread* reader_;
    QObject* worker_;          // lives on reader_: the slideshow's disk work runs there
    quint64 generation_ = 0;   // a new folder makes the reads under way stale
    bool listing_ = false, reading_ = false;
    QString placed_;           // the screen asked for, placed again when screens come and go
    // The payment codes drawn lately: a picture is decoded, a QR code drawn, once.
    struct Drawn {
        QString text;
        QByteArray image;
        QImage drawn;
    };
    QList<Drawn> drawn_;
    QStackedWidget* pages_;
    // slideshow
    QLabel* slidePicture_;
    QLabel* slideShop_;
    // sale
    QLabel* saleShop_;
    QLabel* member_;
    QTableWidget* table_;
    QLabel* pieces_;
    QLabel* total_;
    QLabel* dueCaption_;
    QLabel* due_;
    // code
    QLabel* codeShop_;
    QLabel* codePicture_;
    QLabel* codeMethod_;
    QLabel* codeAmount_;
    QLabel* codeTotal_;
    // thanks
    QLabel* thanksShop_;
    QLabel* thanks_;
    QLabel* thanksPaid_;
    QLabel* thanksChange_;
    QList<std::pair<QLabel*, double>> scaled_;
};
