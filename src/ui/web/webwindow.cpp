/*
 * Runs kxr-web as a child process of the program, and offers the dialog that sets it up and
 * controls it. WebProcess keeps one child in a guarded pointer, together with the address it
 * announced. start first stops any earlier child, launches the program next to this one (or the
 * one set by setProgram), and waits up to ten seconds for the first output line, which carries the
 * listening URL. TFsjck1 reloads the saved settings each time it is shown. On 启动 it checks and
 * writes them before calling start, and it refreshes its status line after every start or stop.
 */
#include "ui/web/webwindow.h"
#include "data/db.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/widgets.h"
#include "data/web/websettings.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPointer>
#include <QProcess>
#include <QPushButton>

namespace WebProcess {
namespace {

// QPointer turns null once the process is deleted, so running() never reads a freed child.
QPointer<QProcess> g_child;
QString g_address;
QString g_program;

// A path set for tests wins; otherwise the executable in the program's own folder is used, with
// .exe on Windows.
QString program() {
    if (!g_program.isEmpty()) return g_program;
#ifdef Q_OS_WIN
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kxr-web.exe"));
#else
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kxr-web"));
#endif
}

} // namespace

void setProgram(const QString& path) { g_program = path; }

bool running() { return g_child && g_child->state() == QProcess::Running; }
QString address() { return running() ? g_address : QString(); }

// Terminates politely first, and kills only if the child has not ended within five seconds. The
// direct delete sets g_child to null at once, and clearing the address keeps address() empty.
void stop() {
    if (!g_child) return;
    QProcess* p = g_child;
    p->terminate();
    if (!p->waitForFinished(5000)) {
        p->kill();
        p->waitForFinished(2000);
    }
    delete p;
    g_address.clear();
}

// Stopping first ensures that at most one child runs, so 启动 on a running view restarts it.
QString start(QString* why) {
    stop();
    // It goes with the program.
    auto* p = new QProcess(qApp);
    g_child = p;
    QStringList args;
    // A portable install passes its program folder so that the child opens the same database as
    // this program.
    if (Db::isPortable()) args << QStringLiteral("--folder") << Db::programFolder();
    p->start(program(), args);
    // The loop below blocks the event loop, so the wait cursor shows while it runs.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString line;
    QElapsedTimer t;
    t.start();
    // Its first line says where it listens; a refusal ends it with the reason.
    while (line.isEmpty() && t.elapsed() < 10000 && (p->state() != QProcess::NotRunning || p->bytesAvailable())) {
        if (p->canReadLine()) line = QString::fromLocal8Bit(p->readLine()).trimmed();
        else p->waitForReadyRead(100);
    }
    QApplication::restoreOverrideCursor();
    // A line without "://", such as a refusal message, counts as no address.
    const qsizetype at = line.indexOf(QStringLiteral("://"));
    if (p->state() != QProcess::Running || at < 0) {
        p->waitForFinished(2000);
        // The reason comes from the child's stderr if there is any, else a not-found message if it
        // failed to start, else whatever line it printed.
        QString reason = QString::fromLocal8Bit(p->readAllStandardError()).trimmed();
        if (reason.isEmpty()) reason = p->error() == QProcess::FailedToStart ? QStringLiteral("找不到 kxr-web：") + program() : line;
        stop();
        // The child prefixes its messages with its name; the prefix is removed before the reason
        // is shown.
        if (why) *why = reason.remove(QStringLiteral("kxr-web："));
        return {};
    }
    g_address = line.mid(line.lastIndexOf(u' ', at) + 1);
    return g_address;
}

} // namespace WebProcess

// Builds the note, the address combo, the three setting boxes, the status line and the button row;
// boxes_ lets box() find each setting box by its name.
TFsjck1::TFsjck1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFsjck1"));
    setWindowTitle(QStringLiteral("手机查看"));
    auto* lay = new QGridLayout(this);
    auto* note = new QLabel(QStringLiteral("店主用手机浏览器查看今日销售、库存和往来账款（只读）。地址选本机在店内网络上的地址，"
                                           "手机连上同一个 Wi-Fi 后即可打开。"),
                            this);
    note->setWordWrap(true);
    lay->addWidget(note, 0, 0, 1, 2);
    address_ = new QComboBox(this);
    address_->setObjectName(QStringLiteral("address"));
    address_->setEditable(true);
    address_->setMinimumWidth(240);
    lay->addWidget(buddyLabel(QStringLiteral("地址"), address_, this), 1, 0);
    lay->addWidget(address_, 1, 1);
    struct Field { const char* name; const char* caption; };
    const Field fields[] = {{"port", "端口"}, {"certificate", "证书文件"}, {"key", "私钥文件"}};
    int row = 2;
    for (const Field& f : fields) {
        const QString name = QString::fromLatin1(f.name);
        // Only the port box takes digits alone; the certificate and key boxes take free text.
        QLineEdit* b = name == u"port" ? new NumberEdit(this, false, NumberEdit::Digits) : new QLineEdit(this);
        b->setObjectName(name);
        boxes_.insert(name, b);
        lay->addWidget(buddyLabel(QString::fromUtf8(f.caption), b, this), row, 0);
        lay->addWidget(b, row++, 1);
    }
    // The cast holds because only the port box is made as a NumberEdit; five digits cap the length
    // that can be typed.
    static_cast<NumberEdit*>(box(QStringLiteral("port")))->setMaxDigits(5);
    box(QStringLiteral("certificate"))->setPlaceholderText(QStringLiteral("不填则用 http；填写则用 https（PEM 文件）"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("zt"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lay->addWidget(status_, row++, 0, 1, 2);
    lay->addLayout(buttonRow(this, {{&start_, "BBqd", "启动"}, {&stop_, "BBtz", "停止"}, RowSpace, {&close_, "BBgb", "关闭"}}),
                   row, 0, 1, 2);
    connect(start_, &QPushButton::clicked, this, &TFsjck1::startView);
    connect(stop_, &QPushButton::clicked, this, &TFsjck1::stopView);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, close_, start_, box(QStringLiteral("key")));
}

// Reloads on every show, so edits left unsaved when the dialog closed are dropped and the status
// reflects the child as it is now.
void TFsjck1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    const WebSettings::Listen l = WebSettings::read();
    address_->clear();
    // The shop's network addresses of this PC, this PC alone, and every network when asked.
    QStringList choices{QStringLiteral("127.0.0.1")};
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) choices << a.toString();
    choices << WebSettings::AnyAddress;
    // A saved address that no current interface has, for example one from another network, is put
    // at the top so that it still shows as selected.
    if (!choices.contains(l.address)) choices.prepend(l.address);
    address_->addItems(choices);
    address_->setCurrentText(l.address);
    box(QStringLiteral("port"))->setText(QString::number(l.port));
    box(QStringLiteral("certificate"))->setText(l.certificate);
    box(QStringLiteral("key"))->setText(l.key);
    showState();
    address_->setFocus();
}

void TFsjck1::showState() {
    if (WebProcess::running())
        status_->setText(QStringLiteral("手机查看已启动：%1\n在连着本店网络的手机浏览器中打开这个地址，用操作员和密码登录。").arg(WebProcess::address()));
    else
        status_->setText(QStringLiteral("手机查看未启动。"));
    // Stop is enabled only while the child runs.
    stop_->setEnabled(WebProcess::running());
}

// Order: check the settings, write them, confirm an all-networks address, then start. A refused
// check or failed write starts nothing, but a declined confirmation leaves the settings already
// written.
void TFsjck1::startView() {
    WebSettings::Listen l;
    l.address = address_->currentText().trimmed();
    const QString port = box(QStringLiteral("port"))->text().trimmed();
    // The port box holds digits only; an empty box is read as 0 and left to WebSettings::check to
    // judge.
    l.port = port.isEmpty() ? 0 : port.toInt();
    l.certificate = box(QStringLiteral("certificate"))->text().trimmed();
    l.key = box(QStringLiteral("key"))->text().trimmed();
    if (const auto r = WebSettings::check(l)) {
        Msg::info(r->text, this);
        // The check names the field to fix: "address" means the combo, and any other name is a key
        // of boxes_.
        if (r->field == u"address") address_->setFocus();
        else box(r->field)->setFocus();
        return;
    }
    QString why;
    if (!WebSettings::write(l, &why)) {
        Msg::error(why, this);
        return;
    }
    if (l.address == WebSettings::AnyAddress
        && !Msg::ask(QStringLiteral("0.0.0.0 表示本机所有网络（包括外网）都可访问，确定要这样启动吗？"), this))
        return;
    if (WebProcess::start(&why).isEmpty()) Msg::error(QStringLiteral("手机查看无法启动：") + why, this);
    showState();
}

void TFsjck1::stopView() {
    WebProcess::stop();
    showState();
}
