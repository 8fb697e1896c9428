#include "ui/export.h"
#include "data/clock.h"

#include "data/db.h"
#include "ui/datagrid.h"
#include "ui/dialogs.h"
#include "ui/msg.h"

#include <QAbstractItemModel>
#include <algorithm>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QUrl>

#include <xlsxwriter.h>

namespace GridExport {
namespace {
QString g_folder;
} // namespace

void setFolder(const QString& folder) { g_folder = folder; }

QString folder() { return g_folder.isEmpty() ? Db::exportFolder() : g_folder; }

} // namespace GridExport

namespace {

constexpr int RowsPerStep = 200;   // rows written between two turns of the event loop

// A new file name "导出_<yyyyMMdd_hhmmss>.xlsx" in the export folder ("" if the folder cannot be made).
QString newExportPath() {
    QDir dir(GridExport::folder());
    if (!dir.mkpath(QStringLiteral("."))) return {};
    const QString stem = QStringLiteral("导出_") + Clock::now().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    QString path = dir.filePath(stem + QStringLiteral(".xlsx"));
    for (int n = 2; QFile::exists(path); ++n) path = dir.filePath(QStringLiteral("%1_%2.xlsx").arg(stem).arg(n));
    return path;
}

struct ExportColumn {
    int logical;    // model column
    int position;   // grid position (0-based): the spreadsheet column
};

// Writes the workbook; false on any error of the writer.
bool writeWorkbook(const QString& path, QTableView* grid, const QList<ExportColumn>& columns, Dialogs::Work& progress) {
    QAbstractItemModel* model = grid->model();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;   // rows go straight to disk: any length of list
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book) return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* text = workbook_add_format(book);
    bool ok = sheet && text;
    if (ok) format_set_num_format_index(text, 49);   // the built-in text format "@"

    auto put = [&](int row, int col, const QString& value) {
        if (ok && !value.isEmpty())
            ok = worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(col), value.toUtf8().constData(), text) ==
                 LXW_NO_ERROR;
    };
    // A grid widened for a larger font exports the widths it was designed with.
    const auto* dataGrid = qobject_cast<const DataGrid*>(grid);
    const double factor = dataGrid ? dataGrid->widthFactor() : 1.0;
    for (const ExportColumn& c : columns) {
        if (!ok) break;
        const double chars = std::clamp(grid->columnWidth(c.logical) / factor / 7.0, 4.0, 80.0);
        ok = worksheet_set_column(sheet, lxw_col_t(c.position), lxw_col_t(c.position), chars, text) == LXW_NO_ERROR;
    }
    for (const ExportColumn& c : columns)
        put(0, c.position, model->headerData(c.logical, Qt::Horizontal, Qt::DisplayRole).toString());
    const int rows = model->rowCount();
    for (int r = 0; r < rows && ok; ++r) {
        for (const ExportColumn& c : columns)
            put(r + 1, c.position, model->index(r, c.logical).data(Qt::DisplayRole).toString().trimmed());
        if ((r + 1) % RowsPerStep == 0) progress.step(r + 1, rows);
    }
    const bool closed = workbook_close(book) == LXW_NO_ERROR;
    return ok && closed;
}

} // namespace

QString exportGrid(QTableView* grid, QWidget* parent) {
    const QString failed = QStringLiteral("数据导出失败！");
    QAbstractItemModel* model = grid ? grid->model() : nullptr;
    if (!model) {
        Msg::info(failed, parent);
        return {};
    }
    while (model->canFetchMore(QModelIndex())) model->fetchMore(QModelIndex());

    QList<ExportColumn> columns;
    const QHeaderView* header = grid->horizontalHeader();
    for (int p = 0; p < header->count(); ++p) {
        const int logical = header->logicalIndex(p);
        if (logical >= 0 && !grid->isColumnHidden(logical)) columns.append({logical, p});
    }

    const QString path = newExportPath();
    if (path.isEmpty()) {
        Msg::info(failed, parent);
        return {};
    }

    bool written;
    {
        Dialogs::Work progress(parent ? parent : grid->window(), QStringLiteral("导出"), QStringLiteral("正在导出数据……"), false);
        grid->setUpdatesEnabled(false);
        written = writeWorkbook(path, grid, columns, progress);
        grid->setUpdatesEnabled(true);
    }

    // The grid stands on the last row afterwards, as after walking its rows.
    if (const int rows = model->rowCount(); rows > 0)
        grid->setCurrentIndex(model->index(rows - 1, std::max(0, grid->currentIndex().column())));

    if (!written) {
        QFile::remove(path);
        Msg::info(failed, parent);
        return {};
    }
    if (!Dialogs::openWithDesktop(QUrl::fromLocalFile(path))) {
        // The export itself succeeded: the user keeps the file and is told where it is.
        Msg::info(QStringLiteral("电脑没有安装可以打开表格文件的软件，导出的文件已保存在：\n")
                      + QDir::toNativeSeparators(path), parent);
    }
    return path;
}
