/*
 * Runs the dialog that imports a spreadsheet into one master table, plus the two free functions a
 * list calls around it. The dialog looks up its Import::Target from the table word; with no target
 * it still opens, but has no title or template and its import does nothing. runImport() checks the
 * path, makes sure the database is open, reads the sheet under a wait cursor, then imports it with
 * a progress window. On success it stores the number of rows added and closes. A list calls
 * openImport() to run the dialog, then reloadImported() to reopen its own dataset.
 */
#include "ui/master/import.h"

#include "data/db.h"
#include "data/dataset.h"
#include "domain/master/importer.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Sets the busy cursor for its scope and restores it in the destructor, so an early return or an
// exception cannot leave it set.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TFdr1::TFdr1(const QString& table, QWidget* parent) : QDialog(parent), target_(Import::target(table)) {
    setObjectName(QStringLiteral("TFdr1"));
    if (target_) setWindowTitle(target_->caption);

    auto* lay = new QVBoxLayout(this);
    // The hidden label keeps the table word, which table() returns.
    word_ = new QLabel(table, this);
    word_->setObjectName(QStringLiteral("drbj"));
    word_->hide();

    auto* step1 = new QLabel(QStringLiteral("步骤一：参考此文件模版制作导入源文件"), this);
    template_ = new QLineEdit(this);
    template_->setObjectName(QStringLiteral("mblj"));
    template_->setReadOnly(true);
    template_->setMinimumWidth(380);
    if (target_) template_->setText(Import::templatePath(*target_));
    step1->setBuddy(template_);
    openTemplate_ = dialogButton(this, QStringLiteral("BBmb"), QStringLiteral("打开模版"));
    auto* row1 = new QHBoxLayout;
    row1->addWidget(template_, 1);
    row1->addWidget(openTemplate_);
    lay->addWidget(step1);
    lay->addLayout(row1);

    auto* step2 = new QLabel(QStringLiteral("步骤二：选择正确的源文件进行导入操作"), this);
    source_ = new QLineEdit(this);
    source_->setObjectName(QStringLiteral("ywj"));
    step2->setBuddy(source_);
    choose_ = dialogButton(this, QStringLiteral("BBxz"), QStringLiteral("选择文件"));
    auto* row2 = new QHBoxLayout;
    row2->addWidget(source_, 1);
    row2->addWidget(choose_);
    lay->addSpacing(8);
    lay->addWidget(step2);
    lay->addLayout(row2);

    QHBoxLayout* buttons = buttonRow(this, {{&import_, "BBdr", "导入"}, {&cancel_, "BBqx", "取消"}});
    lay->addSpacing(8);
    lay->addLayout(buttons);

    connect(openTemplate_, &QPushButton::clicked, this, &TFdr1::openTemplate);
    connect(choose_, &QPushButton::clicked, this, &TFdr1::chooseFile);
    connect(import_, &QPushButton::clicked, this, &TFdr1::runImport);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the source box: the file dialog while it is empty, else "导入".
    Keys::install(this, cancel_, import_, source_);
    Keys::setPicker(source_, [this] { chooseFile(); });
}

QString TFdr1::table() const { return word_->text(); }

void TFdr1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The source box is cleared on every show, so a reopened window starts empty.
    source_->clear();
    source_->setFocus();
}

void TFdr1::openTemplate() {
    const QString path = template_->text();
    if (path.isEmpty()) return;
    // The stored path is converted to '/' separators before it becomes a file URL.
    Dialogs::openWithDesktop(QUrl::fromLocalFile(QDir::fromNativeSeparators(path)));
}

void TFdr1::chooseFile() {
    // Where the templates are: a shop keeps its filled-in copies beside them.
    const QString folder = QFileInfo(QDir::fromNativeSeparators(template_->text())).absolutePath();
    const QString path = Dialogs::chooseFile(
        this, {Dialogs::FileRequest::Open, QStringLiteral("选择正确的源文件"), folder, {},
               QStringLiteral("Excel文件(*.xls *.xlsx);;Excel 97-2003文件(*.xls);;Excel 2007文件(*.xlsx)")});
    // Shown with native separators; a cancelled file dialog leaves the earlier text in place.
    if (!path.isEmpty()) source_->setText(QDir::toNativeSeparators(path));
    source_->setFocus();
}

void TFdr1::runImport() {
    const QString path = source_->text().trimmed();
    if (path.isEmpty()) {
        Msg::info(QStringLiteral("导入源文件不可为空！"), this);
        source_->setFocus();
        return;
    }
    // With no target there is nothing to import into, and no message is shown.
    if (!target_) return;
    // The connection stays open: closing it mid-session would drop every list's rows.
    try {
        Db::ensureOpen();
    } catch (const Db::Error&) {
        Msg::warn(QStringLiteral("连接ACCESS失败!"), this);
        return;
    }

    Import::Sheet sheet;
    Import::Result result;
    bool read;
    {
        WaitCursor wait;
        read = Import::readSheet(QDir::fromNativeSeparators(path), Import::SheetName, &sheet, &result.error);
    }
    // If reading fails, importSheet is skipped and result keeps the error text that readSheet
    // wrote.
    if (read) {
        Dialogs::Work progress(this, windowTitle(), QStringLiteral("正在导入，请稍候……"));
        // Each step shows done of total in the progress window and passes the window's answer back
        // to importSheet.
        result = Import::importSheet(*target_, sheet, [&progress](int done, int total) { return progress.step(done, total); });
    }
    // A cancelled import shows no message and leaves the dialog open.
    if (result.cancelled) return;
    if (!result.ok) {
        // The second line tells what to mend: the file, the sheet, or row, column and reason.
        Msg::warn(QStringLiteral("批量导入失败!\n") + result.error, this);
        source_->setFocus();
        return;
    }
    added_ = result.added;
    // For example "新增12条，跳过3条" after adding 12 rows and skipping 3.
    Msg::info(QStringLiteral("批量导入成功!\n新增%1条，跳过%2条").arg(result.added).arg(result.skipped), this);
    accept();
}

int openImport(const QString& table, QWidget* parent) {
    // An unknown table returns 0 without opening anything.
    if (!Import::target(table)) return 0;
    TFdr1 w(table, parent);
    Dialogs::exec(w);
    return w.added();
}

int reloadImported(const QString& table, Dataset* ds) {
    // An unknown table or a null dataset returns 0 and leaves the dataset as it was.
    if (!Import::target(table) || !ds) return 0;
    try {
        Dataset::ControlsOff off(ds);
        ds->open(Import::reloadQuery(table));
        return ds->recordCount();
    } catch (const Db::Error& e) {
        // The error box has no parent window.
        Msg::error(e.text());
        return 0;
    }
}
