#include "ui/admin/helpwindow.h"
#include "ui/admin/tools.h"
#include "data/db.h"
#include "ui/keys.h"
#include "ui/mdi.h"
#include "ui/msg.h"
#include "ui/widgets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The file's text; "" with a message when it cannot be read.
bool readHelp(const QString& path, QString* text) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Msg::warn(QStringLiteral("找不到帮助文件：") + QDir::toNativeSeparators(path));
        return false;
    }
    *text = QString::fromUtf8(f.readAll());
    return true;
}

void openHelp(const QString& className, const QString& caption, const QString& file) {
    // A missing file opens no empty window.
    if (!Mdi::find(className) && !QFileInfo::exists(Db::helpFile(file))) {
        Msg::warn(QStringLiteral("找不到帮助文件：") + QDir::toNativeSeparators(Db::helpFile(file)));
        return;
    }
    Mdi::open(className, [&] { return new HelpWindow(className, caption, file); });
}

} // namespace

HelpWindow::HelpWindow(const QString& className, const QString& caption, const QString& file, QWidget* parent)
    : QWidget(parent) {
    setObjectName(className);
    setWindowTitle(caption);
    auto* v = new QVBoxLayout(this);
    text_ = new QTextBrowser(this);
    text_->setObjectName(QStringLiteral("nr"));
    text_->setAccessibleName(caption);
    // Links to the maker's page go to the browser; nothing inside the files is fetched.
    text_->setOpenExternalLinks(true);
    v->addWidget(text_);
    QPushButton* close;
    v->addLayout(buttonRow(this, {{&close, "BBgb", "关闭"}}));
    connect(close, &QPushButton::clicked, this, [this] { Mdi::closeWindow(this); });
    Keys::install(this, close);
    QString content;
    if (readHelp(Db::helpFile(file), &content)) {
        // The manual is HTML under its old name (.doc); the questions are plain text.
        if (file.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) text_->setPlainText(content);
        else text_->setHtml(content);
    }
    resize(760, 560);
}

void HelpWindow::openManual() { openHelp(QStringLiteral("TFczsm1"), QStringLiteral("操作说明"), Shell::ManualFile); }
void HelpWindow::openQuestions() { openHelp(QStringLiteral("TFcjwt1"), QStringLiteral("常见问题"), Shell::QuestionsFile); }
