/*
 * Builds the shared report window and keeps its print and export behind a first computation. The
 * commands come first, then a filter row, the grid and a bar of totals. compute runs the
 * subclass's run() inside Msg::attempt and marks the window computed only when run returns true.
 * print and export check that mark before doing anything.
 */
#include "ui/reportwindow.h"
#include "ui/booksbox.h"
#include "data/dm.h"
#include "ui/export.h"
#include "ui/msg.h"
#include "ui/panelbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

ReportWindow::ReportWindow(const QString& className, const QString& caption, QList<ColumnSpec> columns,
                           const QList<int>& panelWidths, QWidget* parent, const QList<ListCommand>& more)
    : ListWindow(className, caption, parent) {
    // The three standard commands come first and `more` is appended, so a window's own commands
    // always follow 导出.
    setCommands(QList<ListCommand>{{"tongji", "统计", QStyle::SP_FileDialogContentsView, [this] { compute(); }},
                                   {"dayin", "打印", QStyle::SP_ComputerIcon, [this] { print(); }},
                                   {"daochu", "导出", QStyle::SP_DialogSaveButton, [this] { exportList(); }}}
                + more);

    filter_ = new QHBoxLayout;
    bodyLayout()->addLayout(filter_);
    grid_ = new TextGrid(std::move(columns), this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    bodyLayout()->addWidget(grid_, 1);
    statusLabel()->hide();
    statusLabel()->setObjectName(QString());
    panels_ = new PanelBar(panelWidths, this);
    bodyLayout()->addWidget(panels_);
}

void ReportWindow::compute() {
    Msg::attempt(this, [&] {
        // If run refuses or throws, the assignment is skipped and computed_ keeps its old value;
        // nothing in this class sets it back to false.
        if (run()) computed_ = true;
    });
}

void ReportWindow::print() {
    if (!computed_) {
        Msg::warn(QStringLiteral("统计表未打开，请先统计！"), this);
        return;
    }
    Msg::attempt(this, [&] {
        printReport();
    });
}

void ReportWindow::exportList() {
    if (!computed_) {
        Msg::warn(QStringLiteral("统计表未打开，请先统计！"), this);
        return;
    }
    exportGrid(grid_, this);
}

QString ReportWindow::printHeader() const {
    QString header;
    // If the engine fails here, the header starts empty and the print goes on rather than failing.
    try {
        header = dm()->shopText(QStringLiteral("mcdy"));
    } catch (const Db::Error&) {
    }
    // At head office the page says whose books it shows.
    if (const auto* box = findChild<BooksBox*>()) header += box->printedName();
    return header;
}
