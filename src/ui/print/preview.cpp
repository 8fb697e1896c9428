/*
 * Shows a Print::Document in a modal window one page at a time, and prints it or saves it as PDF.
 * PageView draws the page numbered current_ on white paper, scaled by zoomFactor(). Its relayout()
 * sizes it to match, so the scroll area shows scroll bars only when the page does not fit. The
 * toolbar, the paging keys and the context menu all act through setCurrentPage, setZoom,
 * setupPrinter, printAll and savePdf. Each change of page, zoom or document ends in updateView(),
 * which refreshes the page text and the view size. The QPrinter is made on first use and then
 * reused, so choices made under "设置" carry over to "打印".
 */
#include "ui/print/preview.h"

#include "print/report.h"
#include "ui/dialogs.h"
#include "ui/msg.h"

#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString NoPrinter = QStringLiteral("找不到打印机，请安装打印机！");
constexpr int Gap = 12;   // pixels of grey around the page

// Size of the whole sheet in millimetres, margins included, taken from the document's page layout.
QSizeF paperMm(const Print::Document& doc) {
    return doc.pageLayout.fullRect(QPageLayout::Millimeter).size();
}

} // namespace

// The page on screen: the current page on white paper, centred on grey.
class TFdyPreview1::PageView : public QWidget {
public:
    // A custom context menu policy makes the widget emit customContextMenuRequested, which the
    // owner answers with pageMenu_.
    explicit PageView(TFdyPreview1* owner) : QWidget(owner), owner_(owner) {
        setObjectName(QStringLiteral("pageView"));
        setContextMenuPolicy(Qt::CustomContextMenu);
    }
    // For example, at 96 dpi and a zoom of 1.0 this gives 96 / 25.4 ≈ 3.78 px per mm, so a 210 mm
    // wide page is about 794 px.
    double pxPerMm() const { return owner_->zoomFactor() * logicalDpiX() / 25.4; }
    void relayout() {
        const QSizeF mm = paperMm(owner_->doc_);
        const double s = pxPerMm();
        // The page plus a Gap on each side. An A4 page at 100% and 96 dpi becomes about 818 × 1147
        // px, and the scroll area scrolls when that is larger than its viewport.
        setFixedSize(int(mm.width() * s) + 2 * Gap, int(mm.height() * s) + 2 * Gap);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int n = owner_->current_;
        // current_ is 0 when there are no pages, and then no paper is drawn.
        if (n < 1 || n > owner_->pageCount()) return;
        const QSizeF mm = paperMm(owner_->doc_);
        const double s = pxPerMm();
        const QRectF paper(Gap, Gap, mm.width() * s, mm.height() * s);
        // The dark rectangle is drawn first and offset by 3 px, so it shows as a shadow below and
        // to the right of the paper.
        p.fillRect(paper.translated(3, 3), QColor(0x40, 0x40, 0x40));
        p.fillRect(paper, Qt::white);
        // Moves the origin to the paper's corner, so paintPage draws in page coordinates scaled by
        // s.
        p.translate(paper.topLeft());
        Print::paintPage(p, owner_->doc_.pages.at(n - 1), s);
    }

private:
    TFdyPreview1* owner_;
};

TFdyPreview1::TFdyPreview1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFdyPreview1"));
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // The window is always built on the stack in open(), so Qt must not delete it on close.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("toolbar"));
    layout->addWidget(bar);
    const QStyle* st = style();
    // Makes a tool button with a standard style icon and places it on the toolbar.
    auto add = [&](const char* name, const char* text, QStyle::StandardPixmap pm) {
        QToolButton* b = addButton(QString::fromLatin1(name), QString::fromUtf8(text), st->standardIcon(pm));
        bar->addWidget(b);
        return b;
    };
    connect(add("btnFirst", "首页", QStyle::SP_MediaSkipBackward), &QToolButton::clicked, this, &TFdyPreview1::firstPage);
    connect(add("btnPrior", "上页", QStyle::SP_MediaSeekBackward), &QToolButton::clicked, this, &TFdyPreview1::priorPage);
    connect(add("btnNext", "下页", QStyle::SP_MediaSeekForward), &QToolButton::clicked, this, &TFdyPreview1::nextPage);
    connect(add("btnLast", "尾页", QStyle::SP_MediaSkipForward), &QToolButton::clicked, this, &TFdyPreview1::lastPage);
    bar->addSeparator();
    zoomButton_ = add("btnZoom", "缩放", QStyle::SP_FileDialogContentsView);
    bar->addSeparator();
    connect(add("btnSetup", "设置", QStyle::SP_FileDialogDetailedView), &QToolButton::clicked, this,
            &TFdyPreview1::setupPrinter);
    // The theme's print icon is used when there is one, with a standard icon as the fallback.
    QToolButton* print = addButton(QStringLiteral("btnPrint"), QStringLiteral("打印"),
                                   QIcon::fromTheme(QStringLiteral("document-print"),
                                                    st->standardIcon(QStyle::SP_DialogApplyButton)));
    bar->addWidget(print);
    connect(print, &QToolButton::clicked, this, &TFdyPreview1::printAll);
    QToolButton* pdf = add("btnPdf", "PDF", QStyle::SP_DialogSaveButton);
    pdf->setToolTip(QStringLiteral("保存PDF"));
    connect(pdf, &QToolButton::clicked, this, &TFdyPreview1::savePdf);
    bar->addSeparator();
    connect(add("btnClose", "关闭", QStyle::SP_DialogCloseButton), &QToolButton::clicked, this, &QDialog::reject);

    // "缩放": the menu drops under the button when the mouse button is released.
    zoomMenu_ = new QMenu(this);
    zoomMenu_->setObjectName(QStringLiteral("zoomMenu"));
    const std::pair<const char*, Zoom> zooms[] = {{"缩放—全屏", Zoom::WholePage},
                                                  {"缩放—页宽", Zoom::PageWidth},
                                                  {"缩放—100%（实际打印效果）", Zoom::Actual},
                                                  {"缩放—50%", Zoom::Half}};
    for (const auto& [text, z] : zooms) {
        // A structured binding cannot be captured by a lambda before C++20, so the zoom is copied
        // into a plain variable first.
        const Zoom zoom = z;
        zoomMenu_->addAction(QString::fromUtf8(text), this, [this, zoom] { setZoom(zoom); });
    }
    // The menu opens at the button's bottom-left corner, mapped to screen coordinates.
    connect(zoomButton_, &QToolButton::clicked, this,
            [this] { zoomMenu_->popup(zoomButton_->mapToGlobal(zoomButton_->rect().bottomLeft())); });

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("pageArea"));
    // A page smaller than the viewport is centred in it rather than stuck to the top-left.
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->viewport()->setBackgroundRole(QPalette::Dark);
    view_ = new PageView(this);
    scroll_->setWidget(view_);
    layout->addWidget(scroll_, 1);

    pageMenu_ = new QMenu(this);
    pageMenu_->setObjectName(QStringLiteral("pageMenu"));
    pageMenu_->addAction(QStringLiteral("打印"), this, &TFdyPreview1::printAll);
    pageMenu_->addAction(QStringLiteral("设置"), this, &TFdyPreview1::setupPrinter);
    pageMenu_->addAction(QStringLiteral("关闭"), this, &QDialog::reject);
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pageMenu_->popup(view_->mapToGlobal(pos)); });

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("statusBar"));
    status->setSizeGripEnabled(false);
    progress_ = new QProgressBar(status);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setMaximumWidth(200);
    progress_->setTextVisible(false);
    // The bar is shown only while generate() or printAll() runs.
    progress_->hide();
    status->addWidget(progress_);
    pagePanel_ = new QLabel(status);
    pagePanel_->setObjectName(QStringLiteral("pagePanel"));
    status->addWidget(pagePanel_);
    layout->addWidget(status);

    setWindowState(Qt::WindowMaximized);
    // Sets the page text and view size even before a document arrives; with no pages the text
    // reads page 0 of 0.
    updateView();
}

TFdyPreview1::~TFdyPreview1() = default;

QToolButton* TFdyPreview1::addButton(const QString& objectName, const QString& text, const QIcon& icon) {
    auto* b = new QToolButton(this);
    b->setObjectName(objectName);
    b->setText(text);
    b->setIcon(icon);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    // Clicking a button does not take the keyboard focus, so the paging keys keep reaching the
    // window.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void TFdyPreview1::generate(const Print::ReportForm& form) {
    const int total = form.rows() ? form.rows()->count() : 0;
    // A range of 0 to 0 would make QProgressBar show a busy indicator, so an empty form still gets
    // 0 to 1.
    progress_->setRange(0, std::max(total, 1));
    progress_->setValue(0);
    progress_->show();
    Print::Document doc = form.document([this](int done, int n) {
        // Updates every 200 rows; for 1000 rows that is at 0, 200, 400, 600 and 800. processEvents
        // repaints the bar but skips user input, so the operator cannot act during generation.
        if (done % 200 == 0 && done < n) {
            progress_->setValue(done);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    });
    progress_->hide();
    setDocument(std::move(doc));
}

void TFdyPreview1::setDocument(Print::Document doc) {
    doc_ = std::move(doc);
    // A document with pages starts on page 1; an empty one uses 0, which PageView draws as no
    // page.
    current_ = doc_.pages.isEmpty() ? 0 : 1;
    updateView();
}

void TFdyPreview1::setCurrentPage(int page) {
    if (doc_.pages.isEmpty()) return;
    // Clamping keeps the page moves in range: priorPage on page 1 asks for 0 and stays on 1, and
    // nextPage on the last page stays there. Each move scrolls back to the top.
    current_ = std::clamp(page, 1, pageCount());
    scroll_->verticalScrollBar()->setValue(0);
    updateView();
}

void TFdyPreview1::firstPage() { setCurrentPage(1); }
void TFdyPreview1::priorPage() { setCurrentPage(current_ - 1); }
void TFdyPreview1::nextPage() { setCurrentPage(current_ + 1); }
void TFdyPreview1::lastPage() { setCurrentPage(pageCount()); }

QString TFdyPreview1::pagePanelText() const {
    return QStringLiteral(" 第 %1 页 共 %2 页").arg(current_).arg(pageCount());
}

void TFdyPreview1::setZoom(Zoom zoom) {
    zoom_ = zoom;
    updateView();
}

double TFdyPreview1::zoomFactor() const {
    switch (zoom_) {
    case Zoom::Actual: return 1.0;
    case Zoom::Half: return 0.5;
    default: break;
    }
    // Fit the paper (with its grey border) into the visible area.
    const QSizeF mm = paperMm(doc_);
    // An empty paper size would divide by zero below, so it falls back to actual size.
    if (mm.isEmpty()) return 1.0;
    const double pxPerMm100 = view_->logicalDpiX() / 25.4;
    // Room for scroll bars is kept, so the page fits whether they show or not.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    // maximumViewportSize is the viewport without scroll bars; the gaps and a bar's width are
    // taken off both sides.
    const QSize area = scroll_->maximumViewportSize() - QSize(2 * Gap + bar, 2 * Gap + bar);
    const double byWidth = area.width() / (mm.width() * pxPerMm100);
    if (zoom_ == Zoom::PageWidth) return std::max(0.1, byWidth);
    // Example: an A4 page at 96 dpi is about 794 × 1123 px at 100%. In a 1000 × 800 viewport with
    // a bar of 18, the room is 958 × 758, so PageWidth gives 1.21 and WholePage the smaller 0.675.
    // The 0.1 floor keeps the factor positive in a tiny window.
    return std::max(0.1, std::min(byWidth, area.height() / (mm.height() * pxPerMm100)));
}

void TFdyPreview1::updateView() {
    pagePanel_->setText(pagePanelText());
    view_->relayout();
}

void TFdyPreview1::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Only the fitted zooms depend on the window size; 100% and 50% keep their scale.
    if (zoom_ == Zoom::WholePage || zoom_ == Zoom::PageWidth) view_->relayout();
}

void TFdyPreview1::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageDown: nextPage(); return;
    case Qt::Key_PageUp: priorPage(); return;
    case Qt::Key_Home: firstPage(); return;
    case Qt::Key_End: lastPage(); return;
    default: QDialog::keyPressEvent(event);   // Esc closes
    }
}

bool TFdyPreview1::printerAvailable() {
    // With no printer installed, the operator is warned and neither setup nor printing goes on.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        Msg::warn(NoPrinter, this);
        return false;
    }
    // The printer is made only once per window. It tries the preferred name first, then the system
    // default, then the first installed printer, and later calls reuse it with whatever setup
    // changed.
    if (!printer_) {
        QPrinterInfo info = QPrinterInfo::printerInfo(preferredPrinter_);
        if (info.isNull()) info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) info = QPrinterInfo::availablePrinters().constFirst();
        printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    return true;
}

void TFdyPreview1::setupPrinter() {
    if (!printerAvailable()) return;
    QPrintDialog dialog(printer_.get(), this);
    dialog.setWindowTitle(QStringLiteral("打印设置"));
    // Hides the print-to-file choice; PDF output goes through savePdf instead.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    // This dialog only chooses: its button must not read "打印", since nothing prints here.
    QTimer::singleShot(0, &dialog, [&dialog] {
        if (auto* box = dialog.findChild<QDialogButtonBox*>())
            if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("确定"));
    });
    // What the operator chose here is kept for the print.
    if (Dialogs::exec(dialog) == QDialog::Accepted) setUp_ = true;
}

void TFdyPreview1::printAll() {
    if (!printerAvailable()) return;
    progress_->setRange(0, std::max(1, pageCount()));
    progress_->setValue(0);
    progress_->show();
    // The printer's paper is used when the document asks for it or the operator chose paper under
    // "设置"; otherwise the document's own page layout is used.
    const Print::Paper paper = doc_.printerPaper || setUp_ ? Print::Paper::Printer : Print::Paper::Document;
    const bool ok = Print::printDocument(doc_, *printer_, paper, [this](int done, int) {
        progress_->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    progress_->hide();
    if (!ok) Msg::info(QStringLiteral("打印失败！"), this);
}

void TFdyPreview1::savePdf() {
    QString name = doc_.title.isEmpty() ? doc_.name : doc_.title;
    // Replaces the characters Windows forbids in file names, so a title such as "a/b" suggests
    // "a_b.pdf".
    static const QRegularExpression bad(QStringLiteral("[\\\\/:*?\"<>|]"));
    name.replace(bad, QStringLiteral("_"));
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the system reports no documents folder.
    if (dir.isEmpty()) dir = QDir::homePath();
    QString path = Dialogs::chooseFile(this, {Dialogs::FileRequest::Save, QStringLiteral("保存PDF"), dir,
                                              name + QStringLiteral(".pdf"), QStringLiteral("PDF 文件 (*.pdf)")});
    if (path.isEmpty()) return;
    // Adds the extension when the operator typed none, so "report" is saved as "report.pdf".
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    if (!Print::writePdf(doc_, path)) Msg::info(QStringLiteral("PDF文件保存失败！"), this);
}

void TFdyPreview1::open(const Print::ReportForm& form, QWidget* parent) {
    TFdyPreview1 preview(parent);
    // The pages are generated after the window is shown, so the progress bar is visible while they
    // are made.
    run(preview, [&] { preview.generate(form); });
}

void TFdyPreview1::open(Print::Document doc, QWidget* parent, const QString& printer) {
    TFdyPreview1 preview(parent);
    // Must be set before run(), because printerAvailable() reads it when it first makes the
    // printer.
    preview.preferredPrinter_ = printer;
    run(preview, [&] { preview.setDocument(std::move(doc)); });
}

void TFdyPreview1::run(TFdyPreview1& preview, const std::function<void()>& fill) {
    // Showing the window before fill() lets it paint the progress during generation; Dialogs::exec
    // then blocks until the window is closed.
    preview.setWindowModality(Qt::ApplicationModal);
    preview.show();
    fill();
    Dialogs::exec(preview);
}

void Print::preview(ReportForm& form, QWidget* parent) {
    TFdyPreview1::open(form, parent);
    // Runs only after the preview window has closed, so the form keeps its rows for as long as the
    // pages are shown.
    form.setRows(nullptr);
}
