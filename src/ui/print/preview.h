#pragma once
// The print preview window "打印预览": one page at a time, page moves, zoom, printer setup,
// printing, and saving the pages as PDF. A new window is made for each print request.
#include "print/render.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QPrinter;
class QProgressBar;
class QScrollArea;
class QToolButton;

namespace Print {
class ReportForm;
// Opens the preview window modally on a filled form; returns when it is closed. The form
// lets go of its rows then.
void preview(ReportForm& form, QWidget* parent = nullptr);
}

class TFdyPreview1 : public QDialog {
    Q_OBJECT
public:
    enum class Zoom { WholePage, PageWidth, Actual, Half };

    explicit TFdyPreview1(QWidget* parent = nullptr);
    ~TFdyPreview1() override;

    // Generates the form's pages, following the generation on the progress bar.
    void generate(const Print::ReportForm& form);
    void setDocument(Print::Document doc);
    const Print::Document& document() const { return doc_; }

    int currentPage() const { return current_; }   // 1-based; 0 without pages
    int pageCount() const { return int(doc_.pages.size()); }
    void setCurrentPage(int page);
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    QString pagePanelText() const;

    void setZoom(Zoom zoom);
    Zoom zoom() const { return zoom_; }
    double zoomFactor() const;                       // 1.0 = actual printed size

    void setupPrinter();   // "设置"
    void printAll();       // "打印"
    void savePdf();        // "PDF"

    // The modal preview of a print request: shows the window, generates the pages and
    // runs it (Dialogs::exec) until it is closed.
    static void open(const Print::ReportForm& form, QWidget* parent = nullptr);
    // The same for pages made elsewhere (receipts, labels); `printer` names the printer that
    // "打印" uses when it is installed ("" or not installed: the default printer).
    static void open(Print::Document doc, QWidget* parent = nullptr, const QString& printer = {});

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class PageView;
    QToolButton* addButton(const QString& objectName, const QString& text, const QIcon& icon);
    bool printerAvailable();
    void updateView();
    static void run(TFdyPreview1& preview, const std::function<void()>& fill);

    Print::Document doc_;
    int current_ = 0;
    Zoom zoom_ = Zoom::Actual;
    PageView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* pagePanel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QToolButton* zoomButton_ = nullptr;
    QMenu* zoomMenu_ = nullptr;
    QMenu* pageMenu_ = nullptr;
    std::unique_ptr<QPrinter> printer_;
    bool setUp_ = false;   // the operator chose printer and paper under "设置"
    QString preferredPrinter_;
};
