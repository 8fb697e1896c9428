#pragma once
// Base of the windows that compute a table from their filter boxes on "统计" (statements,
// ageing, profit and loss, daily closing): the filter row above the grid, the flat buttons
// 统计, 打印, 导出, 关闭, the grid of the computed rows and a bar of totals under it. Printing
// and export before a computation answer "统计表未打开，请先统计！"; an engine error or an
// amount beyond range is shown and leaves the window as it was. A window's own commands
// follow 导出.
#include "ui/listwindow.h"
#include "ui/textgrid.h"

class PanelBar;
class QHBoxLayout;

class ReportWindow : public ListWindow {
    Q_OBJECT
public:
    ReportWindow(const QString& className, const QString& caption, QList<ColumnSpec> columns,
                 const QList<int>& panelWidths, QWidget* parent = nullptr, const QList<ListCommand>& more = {});

    QHBoxLayout* filterRow() const { return filter_; }
    TextGrid* textGrid() const { return grid_; }
    PanelBar* panels() const { return panels_; }
    bool computed() const { return computed_; }

    void compute();       // "统计"
    void print();         // "打印"
    void exportList();    // "导出"

protected:
    // Reads the boxes and fills the grid and the totals; false after a refusal it has shown.
    // May throw Db::Error.
    virtual bool run() = 0;
    virtual void printReport() = 0;
    // The print header that every report title begins with ("" when it cannot be read).
    QString printHeader() const;

private:
    QHBoxLayout* filter_;
    TextGrid* grid_;
    PanelBar* panels_;
    bool computed_ = false;
};
