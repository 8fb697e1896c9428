#include "records/export.h"

#include "data/db.h"
#include "ui/msg.h"

#include <QAbstractItemModel>
#include <algorithm>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProgressDialog>
#include <QTableView>
#include <QUrl>

#include <cstdio>

#include <xlsxwriter.h>

namespace GridExport {
namespace {
Opener g_opener;
QString g_folder;

bool openFile(const QString& path) {
    return g_opener ? g_opener(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
} // namespace

void setOpener(Opener opener) { g_opener = std::move(opener); }
void setFolder(const QString& folder) { g_folder = folder; }

QString folder() { return g_folder.isEmpty() ? Db::exportFolder() : g_folder; }

} // namespace GridExport

namespace {

constexpr int RowsPerStep = 200;   // rows written between two turns of the event loop

// A new file name "导出_<yyyyMMdd_hhmmss>.xlsx" in the export folder ("" if the folder cannot be made).
QString newExportPath() {
    QDir dir(GridExport::folder());
    if (!dir.mkpath(QStringLiteral("."))) return {};
    const QString stem = QStringLiteral("导出_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    QString path = dir.filePath(stem + QStringLiteral(".xlsx"));
    for (int n = 2; QFile::exists(path); ++n) path = dir.filePath(QStringLiteral("%1_%2.xlsx").arg(stem).arg(n));
    return path;
}

struct ExportColumn {
    int logical;    // model column
    int position;   // grid position (0-based): the spreadsheet column
};

// Writes the workbook; false on any error of the writer.
bool writeWorkbook(const QString& path, QTableView* grid, const QList<ExportColumn>& columns, QProgressDialog& progress) {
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
    for (const ExportColumn& c : columns) {
        if (!ok) break;
        const double chars = std::clamp(grid->columnWidth(c.logical) / 7.0, 4.0, 80.0);
        ok = worksheet_set_column(sheet, lxw_col_t(c.position), lxw_col_t(c.position), chars, text) == LXW_NO_ERROR;
    }
    for (const ExportColumn& c : columns)
        put(0, c.position, model->headerData(c.logical, Qt::Horizontal, Qt::DisplayRole).toString());
    const int rows = model->rowCount();
    for (int r = 0; r < rows && ok; ++r) {
        for (const ExportColumn& c : columns)
            put(r + 1, c.position, model->index(r, c.logical).data(Qt::DisplayRole).toString().trimmed());
        if ((r + 1) % RowsPerStep == 0) {
            progress.setValue(r + 1);
            QCoreApplication::processEvents();
        }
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

    QProgressDialog progress(QStringLiteral("正在导出数据……"), QString(), 0, model->rowCount(),
                             parent ? parent : grid->window());
    progress.setWindowTitle(QStringLiteral("导出"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    grid->setUpdatesEnabled(false);
    const bool written = writeWorkbook(path, grid, columns, progress);
    grid->setUpdatesEnabled(true);
    progress.reset();

    // The grid stands on the last row afterwards, as after walking its rows.
    if (const int rows = model->rowCount(); rows > 0)
        grid->setCurrentIndex(model->index(rows - 1, std::max(0, grid->currentIndex().column())));

    if (!written) {
        QFile::remove(path);
        Msg::info(failed, parent);
        return {};
    }
    if (!GridExport::openFile(path)) {
        // The export itself succeeded: the user keeps the file and is told where it is.
        Msg::info(QStringLiteral("电脑没有安装可以打开表格文件的软件，导出的文件已保存在：\n")
                      + QDir::toNativeSeparators(path), parent);
    }
    return path;
}

#if defined(__ELF__)
// libxlsxwriter writes its zip container through minizip's zipOpen(filename, append). The
// program also links QuaZip, which exports a modified copy of minizip under the same names,
// and on ELF systems all of them share one symbol scope: libxlsxwriter's zipOpen lands in
// QuaZip's copy, which takes its first argument for a QIODevice and crashes. This zipOpen,
// defined in the program, is the one libxlsxwriter gets. It opens the file through stdio
// callbacks passed explicitly to zipOpen2, which both minizip and QuaZip's copy take alike,
// so the container is written by whichever copy serves libxlsxwriter's other zip calls.
// (Windows binds each DLL's imports to one DLL and needs none of this.)
extern "C" {

typedef void* kxr_voidpf;
struct kxr_zlib_filefunc_def {
    kxr_voidpf (*zopen_file)(kxr_voidpf opaque, const void* filename, int mode);
    unsigned long (*zread_file)(kxr_voidpf opaque, kxr_voidpf stream, void* buf, unsigned long size);
    unsigned long (*zwrite_file)(kxr_voidpf opaque, kxr_voidpf stream, const void* buf, unsigned long size);
    long (*ztell_file)(kxr_voidpf opaque, kxr_voidpf stream);
    long (*zseek_file)(kxr_voidpf opaque, kxr_voidpf stream, unsigned long offset, int origin);
    int (*zclose_file)(kxr_voidpf opaque, kxr_voidpf stream);
    int (*zerror_file)(kxr_voidpf opaque, kxr_voidpf stream);
    kxr_voidpf opaque;
};
kxr_voidpf zipOpen2(const void* path, int append, const char** globalcomment, kxr_zlib_filefunc_def* funcs);

static kxr_voidpf kxrOpen(kxr_voidpf, const void* filename, int mode) {
    const char* how = (mode & 3) == 1 ? "rb" : (mode & 4) ? "r+b" : (mode & 8) ? "wb" : nullptr;
    return filename && how ? std::fopen(static_cast<const char*>(filename), how) : nullptr;
}
static unsigned long kxrRead(kxr_voidpf, kxr_voidpf s, void* buf, unsigned long n) {
    return std::fread(buf, 1, n, static_cast<FILE*>(s));
}
static unsigned long kxrWrite(kxr_voidpf, kxr_voidpf s, const void* buf, unsigned long n) {
    return std::fwrite(buf, 1, n, static_cast<FILE*>(s));
}
static long kxrTell(kxr_voidpf, kxr_voidpf s) { return std::ftell(static_cast<FILE*>(s)); }
static long kxrSeek(kxr_voidpf, kxr_voidpf s, unsigned long offset, int origin) {
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    return std::fseek(static_cast<FILE*>(s), long(offset), whence) == 0 ? 0 : -1;
}
static int kxrClose(kxr_voidpf, kxr_voidpf s) { return std::fclose(static_cast<FILE*>(s)); }
static int kxrError(kxr_voidpf, kxr_voidpf s) { return std::ferror(static_cast<FILE*>(s)); }

kxr_voidpf zipOpen(const char* path, int append) {
    static kxr_zlib_filefunc_def funcs{kxrOpen, kxrRead, kxrWrite, kxrTell, kxrSeek, kxrClose, kxrError, nullptr};
    return zipOpen2(path, append, nullptr, &funcs);
}

} // extern "C"
#endif
