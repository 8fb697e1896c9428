/*
 * Sends byte jobs to counter devices one at a time, in queue order. `send` queues a job, and
 * `next` starts it by its target kind. Each kind arms `deadline_` and ends through `finish`, which
 * drops the job's connections and socket, starts the next job, and then reports the outcome. File
 * writes run on a detached thread that `poll_` checks. Network jobs append a status query and wait
 * for one answer byte. A serial port stays open across jobs to the same target.
 */
#include "print/devices/devicelink.h"
#include "print/devices/escpos.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <thread>

// Shared through shared_ptr by the writing thread and the poll handler, so it lives as long as
// either needs it. `error` is guarded by the mutex, and `done` is set only after `error` is
// stored.
struct DeviceLink::FileWrite {
    std::atomic<bool> done{false};
    std::mutex m;
    QString error;
};

namespace {

constexpr int PollMs = 20;
// The bit of the status byte that `toNetwork` treats as offline.
constexpr char StatusOffline = 0x08;   // of the answer to DLE EOT 1

QString address(const DeviceTarget& t) { return QStringLiteral("%1:%2").arg(t.host).arg(t.port); }

QString noAnswer(const DeviceTarget& t, const QString& where) {
    return QStringLiteral("%1（%2）没有响应，请检查它是否开机、缺纸或脱机！").arg(t.what, where);
}

// What the write to a device file came to; runs on a thread of its own.
QString writeFile(const QString& path, const QByteArray& bytes, const QString& what) {
    const QFileInfo info(path);
    // Existence and write permission are checked first, so each case gets its own message before
    // the open is tried.
    if (!info.exists()) return QStringLiteral("%1的设备文件 %2 不存在！").arg(what, path);
    if (!info.isWritable()) return QStringLiteral("%1的设备文件 %2 没有写入权限！").arg(what, path);
    QFile f(path);
    // ExistingOnly keeps a wrong path from creating an ordinary file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return QStringLiteral("%1的设备文件 %2 打不开：%3").arg(what, path, f.errorString());
    // A short write counts as failure.
    if (f.write(bytes) != bytes.size()) return QStringLiteral("%1写入失败：%2").arg(what, f.errorString());
    return {};
}

} // namespace

DeviceLink::DeviceLink(QObject* parent) : QObject(parent), deadline_(new QTimer(this)), poll_(new QTimer(this)) {
    deadline_->setSingleShot(true);
    poll_->setInterval(PollMs);
}

// A file thread still running is detached and keeps its own FileWrite; only the socket and the
// serial port are closed here.
DeviceLink::~DeviceLink() {
    if (socket_) socket_->abort();
    dropSerial();
}

void DeviceLink::send(const DeviceTarget& target, const QByteArray& bytes, Done done) {
    jobs_.enqueue({target, bytes, std::move(done)});
    // While a job runs, the new one waits; `finish` starts it.
    if (!running_) next();
}

void DeviceLink::next() {
    if (running_ || jobs_.isEmpty()) return;
    const Job job = jobs_.dequeue();
    running_ = true;
    current_ = job.done;
    // Drops the last job's timeout handler before this job connects its own.
    deadline_->disconnect();
    switch (job.target.kind) {
    case DeviceTarget::File: toFile(job); break;
    case DeviceTarget::Network: toNetwork(job); break;
    case DeviceTarget::Serial: toSerial(job); break;
    }
}

void DeviceLink::finish(const QString& error) {
    // The first outcome wins. A timeout or error that fires after it finds `running_` false and is
    // ignored.
    if (!running_) return;
    deadline_->stop();
    deadline_->disconnect();
    poll_->stop();
    // Removes the file job's poll handler.
    poll_->disconnect();
    if (socket_) {
        // Disconnected before the abort, so the abort's error signal cannot call `finish` again.
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    // Only the bytesWritten handler goes; the serial port and its error handler stay for later
    // jobs.
    disconnect(written_);
    running_ = false;
    const Done done = std::exchange(current_, {});
    // The next job starts before the outcome is shown: a message box waits for the operator.
    next();
    if (done) done(error);
}

void DeviceLink::toFile(const Job& job) {
    // An earlier write still blocked in its thread makes this job fail at once, so two threads
    // never block on one device.
    if (fileWrite_ && !fileWrite_->done.load()) {
        finish(noAnswer(job.target, job.target.path));
        return;
    }
    auto w = std::make_shared<FileWrite>();
    fileWrite_ = w;
    // The thread works on its own copies, is never joined, and may outlive the link.
    std::thread([w, path = job.target.path, bytes = job.bytes, what = job.target.what] {
        const QString error = writeFile(path, bytes, what);
        {
            std::lock_guard<std::mutex> lock(w->m);
            w->error = error;
        }
        w->done.store(true);
    }).detach();
    // Checked every 20 ms, so a write that takes 50 ms is reported at the third tick, about 60 ms
    // in.
    connect(poll_, &QTimer::timeout, this, [this, w] {
        if (!w->done.load()) return;
        std::lock_guard<std::mutex> lock(w->m);
        const QString error = w->error;
        finish(error);
    });
    const DeviceTarget t = job.target;
    // Giving up does not stop the thread; `fileWrite_` still points to it, so the next file job is
    // refused until it returns.
    connect(deadline_, &QTimer::timeout, this, [this, t] { finish(noAnswer(t, t.path)); });
    poll_->start();
    deadline_->start(TimeLimitMs);
}

void DeviceLink::toNetwork(const Job& job) {
    const DeviceTarget t = job.target;
    socket_ = new QTcpSocket(this);
    QTcpSocket* s = socket_;
    // The status query goes in the same write, right after the job's bytes.
    connect(s, &QTcpSocket::connected, this, [s, bytes = job.bytes] { s->write(bytes + EscPos::statusQuery()); });
    connect(s, &QTcpSocket::readyRead, this, [this, s, t] {
        // Only the first answer byte is read, and its offline bit decides the outcome.
        const QByteArray answer = s->read(1);
        if (answer.isEmpty()) return;
        finish(answer[0] & StatusOffline ? QStringLiteral("%1（%2）脱机，请检查是否缺纸或开盖！").arg(t.what, address(t))
                                         : QString());
    });
    connect(s, &QTcpSocket::errorOccurred, this, [this, s, t](QAbstractSocket::SocketError e) {
        switch (e) {
        case QAbstractSocket::HostNotFoundError:
            finish(QStringLiteral("%1的地址 %2 找不到！").arg(t.what, t.host));
            break;
        case QAbstractSocket::ConnectionRefusedError:
            finish(QStringLiteral("%1（%2）拒绝连接，请检查地址和端口！").arg(t.what, address(t)));
            break;
        default: finish(QStringLiteral("%1（%2）连接出错：%3").arg(t.what, address(t), s->errorString())); break;
        }
    });
    connect(deadline_, &QTimer::timeout, this, [this, s, t] {
        // Connected but silent means the printer is not answering; not connected means the
        // connection itself timed out.
        finish(s->state() == QAbstractSocket::ConnectedState ? noAnswer(t, address(t))
                                                             : QStringLiteral("%1（%2）连接超时，请检查地址、网线和打印机电源！")
                                                                   .arg(t.what, address(t)));
    });
    deadline_->start(TimeLimitMs);
    s->connectToHost(t.host, quint16(t.port));
}

void DeviceLink::dropSerial() {
    if (!serial_) return;
    serial_->disconnect(this);
    serial_->close();
    serial_->deleteLater();
    serial_ = nullptr;
}

void DeviceLink::toSerial(const Job& job) {
    const DeviceTarget t = job.target;
    // Another target closes the kept port. `what` is not part of the comparison, so a change of
    // label alone does not reopen it.
    if (serial_ && !(serialTarget_ == t)) dropSerial();
    if (!serial_) {
        serial_ = new QSerialPort(this);
        serial_->setPortName(t.path);
        serial_->setBaudRate(t.baud);
        if (!serial_->open(QIODevice::WriteOnly)) {
            const QSerialPort::SerialPortError e = serial_->error();
            const QString why = serial_->errorString();
            dropSerial();
            if (e == QSerialPort::DeviceNotFoundError) finish(QStringLiteral("%1的串口 %2 不存在！").arg(t.what, t.path));
            else if (e == QSerialPort::PermissionError)
                finish(QStringLiteral("%1的串口 %2 被其他程序占用，或没有使用权限！").arg(t.what, t.path));
            else finish(QStringLiteral("%1的串口 %2 打不开：%3").arg(t.what, t.path, why));
            return;
        }
        serialTarget_ = t;
        // Connected once per opened port and kept across jobs. An error between jobs still drops
        // the port, while `finish` does nothing because no job runs.
        connect(serial_, &QSerialPort::errorOccurred, this, [this, t](QSerialPort::SerialPortError e) {
            if (e == QSerialPort::NoError || !serial_) return;
            const QString why = serial_->errorString();
            dropSerial();
            finish(QStringLiteral("%1的串口 %2 出错：%3").arg(t.what, t.path, why));
        });
    }
    // Counts down what is left to write: 10 bytes reported as 6 and then 4 finish the job on the
    // second signal.
    auto left = std::make_shared<qint64>(job.bytes.size());
    written_ = connect(serial_, &QSerialPort::bytesWritten, this, [this, left](qint64 n) {
        if ((*left -= n) <= 0) finish({});
    });
    connect(deadline_, &QTimer::timeout, this, [this, t] {
        // The port is dropped on a timeout, so the next job opens it afresh.
        dropSerial();
        finish(noAnswer(t, t.path));
    });
    deadline_->start(TimeLimitMs);
    // A write refused at once fails the job without waiting for the deadline.
    if (serial_->write(job.bytes) < 0) {
        const QString why = serial_->errorString();
        dropSerial();
        finish(QStringLiteral("%1的串口 %2 写入失败：%3").arg(t.what, t.path, why));
    }
}
