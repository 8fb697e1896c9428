/*
 * Shows the customer a window of four stacked pages: slideshow, sale lines, payment code, and
 * thanks. showView picks the page from the view's phase. The slideshow's folder listing and
 * picture decoding run on a worker thread, and each result comes back as a queued call tagged with
 * generation_. A result from an older generation is dropped, so changing the folder cancels work
 * already in flight. Every label made through label() is recorded with a scale, so scaleFonts can
 * size them all from the window's height. place() shows the window full screen on a named screen,
 * or as a small window on the primary one, and a screen being added or removed places it again.
 */
#include "ui/devices/customerscreen.h"
#include "print/devices/qrcode.h"

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The order matches the order in which the constructor adds the pages, so these values serve as
// stack indexes and as indexes into page()'s names.
enum Page { Slides, Sale, CodePage, Thanks };

const QString Blue = QStringLiteral("color: #0050a0;");
const QString Red = QStringLiteral("color: #c00000;");

QString money(Decimal d) { return QStringLiteral("¥") + d.format00(); }

// The slideshow's disk work, run on the screen's own thread at the lowest priority.
QStringList readableIn(const QString& folder) {
    QStringList files;
    // An empty folder means no slides and no disk access.
    if (folder.isEmpty()) return files;
    const QDir dir(folder);
    // Sorting by name gives the slides a fixed order.
    for (const QString& f : dir.entryList(QDir::Files | QDir::Readable, QDir::Name)) {
        // The reader decides from the bytes, not the name.
        QImageReader r(dir.filePath(f));
        // Files the reader cannot decode are left out of the list.
        if (r.canRead()) files << dir.filePath(f);
    }
    return files;
}

// The first picture from `from` on (round the list) that can be read, scaled to fit `size`.
std::pair<int, QImage> firstReadable(const QStringList& files, int from, const QSize& size) {
    // Each file is tried at most once, starting at `from` and wrapping round: with 3 files and
    // from 2, the order is 2, 0, 1.
    for (int tried = 0; tried < files.size(); ++tried) {
        const int index = (from + tried) % int(files.size());
        QImageReader r(files[index]);
        r.setAutoTransform(true);
        const QSize full = r.size();
        // Pictures are only ever shrunk. Decoding at the reduced size keeps a large photo from
        // being read at full size: 4000×3000 into 1024×600 is read as 800×600.
        if (full.isValid() && size.isValid() && (full.width() > size.width() || full.height() > size.height()))
            r.setScaledSize(full.scaled(size, Qt::KeepAspectRatio));
        QImage img = r.read();
        if (!img.isNull()) return {index, img};
    }
    // Nothing readable gives index -1 and a null image.
    return {-1, QImage()};
}

} // namespace

TFkxp1::TFkxp1() : QWidget(nullptr, Qt::Window), slideTimer_(new QTimer(this)), reader_(new QThread(this)) {
    setObjectName(QStringLiteral("TFkxp1"));
    setWindowTitle(QStringLiteral("客显屏"));
    // Never the cashier's: no focus, no activation, nothing to click.
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The program ends with its main window, whatever the customer's screen shows.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    // The slip windows' cream.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));
    setPalette(pal);
    setAutoFillBackground(true);
    pages_ = new QStackedWidget(this);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(pages_);

    // Each page's top bar: the shop's name in white on blue, all of them named "dm".
    auto shopBar = [this](QWidget* page) {
        return label(page, QStringLiteral("dm"), 1.6, QStringLiteral("color: white; background: #0050a0; padding: 6px 16px;"));
    };

    // The slideshow: a picture, or the shop's name when there is none.
    auto* slides = new QWidget(pages_);
    auto* sv = new QVBoxLayout(slides);
    sv->setContentsMargins(0, 0, 0, 0);
    slidePicture_ = new QLabel(slides);
    slidePicture_->setObjectName(QStringLiteral("tp"));
    slidePicture_->setAlignment(Qt::AlignCenter);
    slidePicture_->setMinimumSize(1, 1);
    slideShop_ = label(slides, QStringLiteral("dmdz"), 3.0, Blue);
    slideShop_->setAlignment(Qt::AlignCenter);
    slideShop_->setWordWrap(true);
    sv->addWidget(slidePicture_, 1);
    sv->addWidget(slideShop_, 1);
    pages_->addWidget(slides);

    // The sale: the lines, the pieces and total, the member; the amount due at the settle panel.
    auto* sale = new QWidget(pages_);
    auto* v = new QVBoxLayout(sale);
    v->setContentsMargins(0, 0, 0, 8);
    saleShop_ = shopBar(sale);
    v->addWidget(saleShop_);
    member_ = label(sale, QStringLiteral("hy"), 1.1, Blue + QStringLiteral(" padding: 0 16px;"));
    v->addWidget(member_);
    // Five columns: the name at 0, three figures at 1 to 3, and the promotion at 4.
    table_ = new QTableWidget(0, 5, sale);
    table_->setObjectName(QStringLiteral("mx"));
    table_->setHorizontalHeaderLabels({QStringLiteral("商品名称"), QStringLiteral("数量"), QStringLiteral("单价"),
                                       QStringLiteral("金额"), QStringLiteral("优惠")});
    table_->verticalHeader()->hide();
    // The name and the promotion take what the figures leave.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    table_->setWordWrap(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(16, 0, 16, 0);
    body->addWidget(table_, 3);
    auto* figures = new QVBoxLayout;
    // Adds a caption and its value. The caption is returned so the amount due's caption can be
    // hidden along with its value.
    auto figure = [&](const QString& caption, QLabel*& value, const QString& name, double scale, const QString& style) {
        QLabel* c = label(sale, QString(), 1.2);
        c->setText(caption);
        value = label(sale, name, scale, style);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        figures->addWidget(c);
        figures->addWidget(value);
        return c;
    };
    figure(QStringLiteral("件数"), pieces_, QStringLiteral("js"), 2.0, QString());
    figure(QStringLiteral("合计"), total_, QStringLiteral("hj"), 2.4, Red);
    dueCaption_ = figure(QStringLiteral("应付金额"), due_, QStringLiteral("yf"), 3.0, Red);
    figures->addStretch();
    body->addLayout(figures, 1);
    v->addLayout(body, 1);
    pages_->addWidget(sale);

    // The payment code of the method chosen, as large as the screen allows, and the amount.
    auto* code = new QWidget(pages_);
    auto* cv = new QVBoxLayout(code);
    cv->setContentsMargins(0, 0, 0, 8);
    codeShop_ = shopBar(code);
    cv->addWidget(codeShop_);
    auto* ch = new QHBoxLayout;
    ch->setContentsMargins(16, 8, 16, 8);
    codePicture_ = new QLabel(code);
    codePicture_->setObjectName(QStringLiteral("skm"));
    codePicture_->setAlignment(Qt::AlignCenter);
    codePicture_->setMinimumSize(1, 1);
    ch->addWidget(codePicture_, 3);
    auto* cr = new QVBoxLayout;
    codeMethod_ = label(code, QStringLiteral("fs"), 2.0, Blue);
    codeMethod_->setWordWrap(true);
    QLabel* pay = label(code, QString(), 1.4);
    pay->setText(QStringLiteral("请扫码支付"));
    codeAmount_ = label(code, QStringLiteral("je"), 3.0, Red);
    codeTotal_ = label(code, QStringLiteral("hjxx"), 1.1);
    codeTotal_->setWordWrap(true);
    cr->addStretch();
    for (QLabel* l : {codeMethod_, pay, codeAmount_, codeTotal_}) cr->addWidget(l);
    cr->addStretch();
    ch->addLayout(cr, 2);
    cv->addLayout(ch, 1);
    pages_->addWidget(code);

    // After a check-out.
    auto* thanks = new QWidget(pages_);
    auto* tv = new QVBoxLayout(thanks);
    tv->setContentsMargins(0, 0, 0, 8);
    thanksShop_ = shopBar(thanks);
    tv->addWidget(thanksShop_);
    tv->addStretch();
    thanks_ = label(thanks, QStringLiteral("xx"), 3.6, Red);
    thanks_->setText(QStringLiteral("谢谢惠顾"));
    thanksPaid_ = label(thanks, QStringLiteral("ss"), 2.0);
    thanksChange_ = label(thanks, QStringLiteral("zl"), 2.4, Red);
    for (QLabel* l : {thanks_, thanksPaid_, thanksChange_}) {
        l->setAlignment(Qt::AlignCenter);
        tv->addWidget(l);
    }
    tv->addStretch();
    pages_->addWidget(thanks);

    // Nothing in it takes the focus.
    for (QWidget* w : findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
    connect(slideTimer_, &QTimer::timeout, this, &TFkxp1::nextSlide);
    // The destructor waits for the thread, so what it hands back finds the screen there.
    worker_ = new QObject;
    worker_->moveToThread(reader_);
    connect(reader_, &QThread::finished, worker_, &QObject::deleteLater);
    reader_->start(QThread::LowestPriority);
    // A screen unplugged or plugged in: placed again once Qt has settled its list.
    auto again = [this] {
        // The zero-delay single shot runs after Qt has updated its screen list. Only a visible
        // window is placed again, using the screen last asked for.
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) place(placed_);
        });
    };
    connect(qApp, &QGuiApplication::screenAdded, this, again);
    connect(qApp, &QGuiApplication::screenRemoved, this, again);
    resize(1024, 600);
    // scaleFonts needs the table, which already exists. setShop blanks every shop label, and
    // showView with an empty view sets the page from its default phase.
    scaleFonts();
    setShop(QString());
    showView({});
}

TFkxp1::~TFkxp1() {
    // A picture being read is finished first (at most one).
    reader_->quit();
    reader_->wait();
}

QLabel* TFkxp1::label(QWidget* parent, const QString& name, double scale, const QString& style) {
    auto* l = new QLabel(parent);
    // The name and style are set only when given, but every label is recorded for scaling.
    if (!name.isEmpty()) l->setObjectName(name);
    if (!style.isEmpty()) l->setStyleSheet(style);
    scaled_.append({l, scale});
    return l;
}

void TFkxp1::scaleFonts() {
    // Readable from a metre away: the base size follows the window's height.
    const int base = std::max(12, height() / 28);
    for (const auto& [l, scale] : std::as_const(scaled_)) {
        QFont f = l->font();
        f.setPixelSize(int(base * scale));
        // Labels at scale 1.4 and above are bold: the 1.2 captions are not, the 1.6 shop bar is.
        f.setBold(scale >= 1.4);
        l->setFont(f);
    }
    QFont f = table_->font();
    f.setPixelSize(base);
    table_->setFont(f);
    table_->horizontalHeader()->setFont(f);
    // Rows are 1.8 times the base size, 37 px at base 21. The three figure columns get 6 times the
    // base, 126 px at base 21.
    table_->verticalHeader()->setDefaultSectionSize(int(base * 1.8));
    // The figures' columns hold a few digits each with room between them.
    for (int c = 1; c <= 3; ++c) table_->horizontalHeader()->resizeSection(c, base * 6);
}

void TFkxp1::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    scaleFonts();
    // The slide and the payment code are scaled again for the new size.
    showSlide();
    showCode();
}

void TFkxp1::setShop(const QString& name) {
    shop_ = name;
    // The slideshow's fallback label shows the name too.
    for (QLabel* l : {saleShop_, codeShop_, thanksShop_, slideShop_}) l->setText(name);
}

void TFkxp1::setSlides(const QString& folder) {
    // Bumping the generation voids any listing or read in flight: their results come back with an
    // older number and are ignored.
    ++generation_;
    slides_.clear();
    slide_ = -1;
    slideImage_ = {};
    slideTimer_->stop();
    // Clearing reading_ lets the new list start a read at once, even while an old read may still
    // be running on the worker.
    reading_ = false;
    showSlide();
    // listing_ holds off nextSlide until the new list arrives.
    listing_ = true;
    const quint64 generation = generation_;
    // The folder is listed on the worker, and the result is posted back to this object's thread;
    // both calls are queued.
    QMetaObject::invokeMethod(worker_, [this, folder, generation] {
        const QStringList files = readableIn(folder);
        QMetaObject::invokeMethod(this, [this, generation, files] { listed(generation, files); }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void TFkxp1::listed(quint64 generation, const QStringList& files) {
    if (generation != generation_) return;
    listing_ = false;
    slides_ = files;
    // The first slide is asked for as soon as the list is in.
    nextSlide();
}

void TFkxp1::nextSlide() {
    // One read at a time: a timer tick during a read or a listing is dropped.
    if (slides_.isEmpty() || reading_ || listing_) return;
    reading_ = true;
    const quint64 generation = generation_;
    const QStringList files = slides_;
    // The file after the one shown. slide_ -1 gives 0, and with 3 slides and slide_ 2 it wraps to
    // 0.
    const int from = (slide_ + 1) % int(slides_.size());
    // The window's size when the read is asked for is the size the picture is fitted to.
    const QSize fit = size();
    QMetaObject::invokeMethod(worker_, [this, files, from, fit, generation] {
        const auto [index, image] = firstReadable(files, from, fit);
        QMetaObject::invokeMethod(this, [this, generation, index = index, image = image] { slideRead(generation, index, image); },
                                  Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void TFkxp1::slideRead(quint64 generation, int index, const QImage& image) {
    if (generation != generation_) return;
    reading_ = false;
    // A picture spoilt or gone since it was listed is skipped; none left: the shop's name.
    slide_ = index;
    slideImage_ = image;
    // The timer runs only with more than one slide and the slideshow page in front; a single slide
    // just stays up.
    if (index >= 0 && slides_.size() > 1 && pages_->currentIndex() == Slides) slideTimer_->start(SlideSeconds * 1000);
    else if (index < 0) slideTimer_->stop();
    showSlide();
}

void TFkxp1::showSlide() {
    const bool picture = !slideImage_.isNull();
    slidePicture_->setVisible(picture);
    slideShop_->setVisible(!picture);
    // Each time, the picture is scaled to the window with its aspect ratio kept, smoothly.
    if (picture)
        slidePicture_->setPixmap(QPixmap::fromImage(
            slideImage_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TFkxp1::showCode() {
    if (code_.isNull()) {
        codePicture_->clear();
        return;
    }
    // The code's side is the smaller of 3/5 of the width less 32 and the height less the shop bar
    // and 40, at least 1. At 1024×600 with a 40 px bar that is min(582, 520) = 520.
    const int side = std::max(1, std::min(width() * 3 / 5 - 32, height() - saleShop_->sizeHint().height() - 40));
    // A drawn QR code is scaled by whole modules and without smoothing: it stays sharp.
    const bool qr = view_.code && view_.code->image.isEmpty();
    // The side is rounded down to a whole multiple of the image's width: a 29 px image at side 520
    // is drawn 17 times larger, 493 px.
    const QImage shown = qr ? code_.scaled(side / code_.width() * code_.width(), side / code_.width() * code_.width(),
                                           Qt::KeepAspectRatio, Qt::FastTransformation)
                            : code_.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    codePicture_->setPixmap(QPixmap::fromImage(shown));
}

QString TFkxp1::page() const {
    static const QStringList names{QStringLiteral("slides"), QStringLiteral("sale"), QStringLiteral("code"),
                                   QStringLiteral("thanks")};
    // An index outside the four gives an empty name.
    return names.value(pages_->currentIndex());
}

QString TFkxp1::screenKey(QScreen* screen) {
    if (!screen) return {};
    // The screen's name when Qt gives one, otherwise its 1-based position, such as "#2"; a screen
    // missing from the list gives "#0".
    if (!screen->name().isEmpty()) return screen->name();
    return QStringLiteral("#%1").arg(QGuiApplication::screens().indexOf(screen) + 1);
}

QScreen* TFkxp1::screenOf(const QString& key) {
    // An empty key finds no screen, so place() falls back to window mode.
    if (key.isEmpty()) return nullptr;
    for (QScreen* s : QGuiApplication::screens())
        if (screenKey(s) == key) return s;
    return nullptr;
}

bool TFkxp1::place(const QString& screenName) {
    // Remembered so the window can be placed again when a screen is added or removed.
    placed_ = screenName;
    QScreen* chosen = screenOf(screenName);
    if (chosen) {
        // Changing window flags on a shown widget hides it, which is why each branch ends with
        // show().
        setWindowFlag(Qt::FramelessWindowHint, true);
        setScreen(chosen);
        setGeometry(chosen->geometry());
        // As showFullScreen(), without asking to be activated.
        setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) | Qt::WindowFullScreen);
        show();
    } else {
        // One monitor, or the chosen one unplugged: a window the cashier can move, in the
        // bottom right corner, a quarter of the screen, so the till stays in sight.
        setWindowFlag(Qt::FramelessWindowHint, false);
        if (QScreen* first = QGuiApplication::primaryScreen()) {
            setScreen(first);
            const QRect a = first->availableGeometry();
            // Half the available width and height, capped at 640×400. The window sits 16 px from
            // the right edge and 48 px from the bottom.
            const QSize size(std::min(640, a.width() / 2), std::min(400, a.height() / 2));
            setGeometry(QRect(a.bottomRight() - QPoint(size.width() + 16, size.height() + 48), size));
        }
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
        show();
    }
    // False only when a named screen was asked for and is not there.
    return chosen || screenName.isEmpty();
}

void TFkxp1::showView(const Customer::View& v) {
    // The code's picture is rebuilt only when the code differs from the previous view's.
    const bool codeChanged = v.code != view_.code;
    view_ = v;
    if (codeChanged) {
        code_ = {};
        if (v.code) {
            // Up to 8 pictures are cached, matched on both the text and the image bytes.
            for (const Drawn& d : std::as_const(drawn_))
                if (d.text == v.code->text && d.image == v.code->image) code_ = d.drawn;
            if (code_.isNull()) {
                // Image bytes given with the code are decoded; otherwise a QR code is drawn from
                // its text. The newest entry goes first and the oldest is dropped past 8.
                code_ = !v.code->image.isEmpty() ? QImage::fromData(v.code->image) : Qr::image(v.code->text);
                drawn_.prepend({v.code->text, v.code->image, code_});
                if (drawn_.size() > 8) drawn_.removeLast();
            }
        }
        showCode();
    }
    // The lines, the last one in sight.
    table_->setRowCount(int(v.lines.size()));
    for (int r = 0; r < v.lines.size(); ++r) {
        const Customer::Line& l = v.lines[r];
        const QStringList cells{l.name, l.quantity.toString() + l.unit, l.price.format00(), l.amount.format00(), l.promotion};
        for (int c = 0; c < cells.size(); ++c) {
            QTableWidgetItem* item = table_->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                item->setFlags(Qt::ItemIsEnabled);
                // The name and the promotion are left-aligned and the figures right-aligned; the
                // promotion is red.
                item->setTextAlignment(c == 0 || c == 4 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter));
                if (c == 4) item->setForeground(QColor(0xc0, 0, 0));
                table_->setItem(r, c, item);
            }
            // Text is set only when it changed, so unchanged cells are not touched.
            if (item->text() != cells[c]) item->setText(cells[c]);
        }
    }
    if (!v.lines.isEmpty()) table_->scrollToBottom();
    pieces_->setText(v.pieces.toString());
    total_->setText(money(v.total));
    // The caption and value of the amount due hide together when the view has none.
    dueCaption_->setVisible(v.due.has_value());
    due_->setVisible(v.due.has_value());
    due_->setText(v.due ? money(*v.due) : QString());
    member_->setText(v.member ? QStringLiteral("会员 %1  %2  积分 %3").arg(v.member->card, v.member->level, v.member->points.toString())
                              : QString());
    member_->setVisible(v.member.has_value());
    // Without a code these labels keep their old text, but the code page is not shown then.
    if (v.code) {
        codeMethod_->setText(v.code->method);
        codeAmount_->setText(money(v.code->amount));
        codeTotal_->setText(QStringLiteral("共 %1 件  合计 %2").arg(v.pieces.toString(), money(v.total)));
    }
    thanksPaid_->setText((v.refund ? QStringLiteral("退款 ") : QStringLiteral("实收 ")) + money(v.paid));
    thanksChange_->setText(QStringLiteral("找零 ") + money(v.change));
    // No change line when the change is zero.
    thanksChange_->setVisible(!v.change.isZero());

    Page page = Slides;
    if (v.phase == Customer::Phase::Thanks) page = Thanks;
    else if (v.phase == Customer::Phase::Sale) page = v.code && !code_.isNull() ? CodePage : Sale;
    pages_->setCurrentIndex(page);
    // On the slideshow page with more than one slide, the timer starts if it is idle; on every
    // other page it stops.
    if (page == Slides && slides_.size() > 1 && !slideTimer_->isActive()) slideTimer_->start(SlideSeconds * 1000);
    else if (page != Slides) slideTimer_->stop();
}

