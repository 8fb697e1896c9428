/*
 * Keeps a serial counter scale's port open and read, and tracks a state that readers follow
 * through `changed()`. `start` stores trimmed settings, starts the poll timer and opens the port.
 * `readAll` feeds bytes to the frame parser and keeps the last valid reading. `tick`, run every
 * PollMs, retries a closed port, asks a demand-protocol scale for a reading, and marks the scale
 * Silent when no reading came for SilentMs. `heard_` serves both as the silence clock and as the
 * retry clock. Every live instance sits in one static list, so `holding` can tell which one has a
 * port.
 */
#include "print/devices/counterscale.h"

#include <QSerialPort>
#include <QTimer>

namespace {

// Measured on `heard_`, which each open attempt and each port error restart: a failed open is
// tried again about 2000 ms later, at the next 200 ms tick.
constexpr int RetryMs = 2000;   // a port that failed is opened again after this

// Each instance adds itself when constructed and removes itself in its destructor, so the list
// holds only live objects.
QList<CounterScale*>& scales() {
    static QList<CounterScale*> all;
    return all;
}

} // namespace

CounterScale::CounterScale(QObject* parent) : QObject(parent), poll_(new QTimer(this)) {
    poll_->setInterval(PollMs);
    connect(poll_, &QTimer::timeout, this, &CounterScale::tick);
    scales().append(this);
}

CounterScale::~CounterScale() {
    scales().removeOne(this);
    close();
}

CounterScale* CounterScale::holding(const QString& port) {
    for (CounterScale* s : scales())
        if (s->state_ != State::Off && s->s_.port == port.trimmed()) return s;
    return nullptr;
}

QString CounterScale::silentText() { return QStringLiteral("收银秤没有响应，请检查连接！"); }

std::optional<ScaleFrame::Reading> CounterScale::reading() const {
    return state_ == State::Live ? last_ : std::nullopt;
}

void CounterScale::start(const Settings& s) {
    // Same settings while running change nothing; the same settings on a stopped scale start it
    // again.
    if (s == s_ && state_ != State::Off) return;
    stop();
    s_ = s;
    s_.port = s_.port.trimmed();
    // An empty port leaves the scale Off after `stop`.
    if (s_.port.isEmpty()) return;
    parser_ = ScaleFrame::Parser(s_.protocol);
    // Before the port: a failure's signal may stop the scale again at once.
    poll_->start();
    open();
}

void CounterScale::stop() {
    poll_->stop();
    close();
    last_.reset();
    setState(State::Off);
}

void CounterScale::close() {
    if (!port_) return;
    // Signals are cut before closing so none reach this object. The port is deleted later because
    // this runs from inside the port's own error handler.
    port_->disconnect(this);
    port_->close();
    port_->deleteLater();
    port_ = nullptr;
}

void CounterScale::open() {
    port_ = new QSerialPort(this);
    port_->setPortName(s_.port);
    port_->setBaudRate(s_.baud);
    // The Toledo outputs are seven bits with even parity; the continuous lines eight bits, none.
    const bool toledo = s_.protocol != ScaleFrame::Protocol::Continuous;
    port_->setDataBits(toledo ? QSerialPort::Data7 : QSerialPort::Data8);
    port_->setParity(toledo ? QSerialPort::EvenParity : QSerialPort::NoParity);
    // Restarted before each attempt, so after a failure `tick` waits RetryMs before the next one.
    heard_.start();
    if (!port_->open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError e = port_->error();
        const QString why = port_->errorString();
        close();
        if (e == QSerialPort::DeviceNotFoundError) setState(State::Failed, QStringLiteral("收银秤的串口 %1 不存在！").arg(s_.port));
        else if (e == QSerialPort::PermissionError)
            setState(State::Failed, QStringLiteral("收银秤的串口 %1 被其他程序占用，或没有使用权限！").arg(s_.port));
        else setState(State::Failed, QStringLiteral("收银秤的串口 %1 打不开：%2").arg(s_.port, why));
        return;
    }
    // Clears any partial frame left from an earlier connection, so it is not joined to new bytes.
    parser_.reset();
    unreadable_.clear();
    connect(port_, &QSerialPort::readyRead, this, &CounterScale::readAll);
    connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // Timeouts are ignored; `!port_` covers a signal arriving after the port was already
        // closed.
        if (e == QSerialPort::NoError || e == QSerialPort::TimeoutError || !port_) return;
        const QString why = port_->errorString();
        close();
        last_.reset();
        heard_.start();
        setState(State::Failed, QStringLiteral("收银秤的串口 %1 出错：%2").arg(s_.port, why));
    });
    setState(State::Starting);
    // A demand scale is asked at once, not only at the first tick.
    if (s_.protocol == ScaleFrame::Protocol::Demand) port_->write(ScaleFrame::request(s_.protocol));
}

void CounterScale::readAll() {
    if (!port_) return;
    bool heard = false;
    // An invalid frame keeps only its reason; when a batch mixes frames, the last valid one
    // becomes the reading.
    for (const ScaleFrame::Reading& r : parser_.feed(port_->readAll())) {
        if (r.state == ScaleFrame::Reading::State::Invalid) {
            unreadable_ = QStringLiteral("收银秤发来的数据无法识别（%1），请检查通讯协议和速率！").arg(r.why);
            continue;
        }
        last_ = r;
        heard = true;
    }
    // Only a valid reading resets the silence clock, so unreadable frames still lead to Silent,
    // with their reason shown.
    if (!heard) return;
    heard_.start();
    unreadable_.clear();
    // While Live, each batch signals even though the state stays the same, since the reading
    // changed.
    if (state_ == State::Live) emit changed();
    else setState(State::Live);
}

void CounterScale::tick() {
    if (!port_) {
        if (heard_.elapsed() >= RetryMs) open();
        return;
    }
    if (s_.protocol == ScaleFrame::Protocol::Demand) port_->write(ScaleFrame::request(s_.protocol));
    // Failed is left out, so a port error keeps its message until the retry opens the port again.
    if ((state_ == State::Starting || state_ == State::Live || state_ == State::Silent) && heard_.elapsed() >= SilentMs) {
        last_.reset();
        setState(State::Silent, unreadable_.isEmpty() ? silentText() : unreadable_);
    }
}

void CounterScale::setState(State s, const QString& problem) {
    // Nothing is emitted when neither state nor message changed, so a Silent scale does not signal
    // on every tick.
    if (s == state_ && problem == problem_) return;
    state_ = s;
    problem_ = problem;
    emit changed();
}
