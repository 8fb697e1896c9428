#pragma once
// The counter scale (收银秤) on this PC's serial port: the port stays open and read while the
// till is, the demand protocol is asked for a reading every PollMs, and the last reading is at
// hand. A scale that sends no reading for SilentMs is Silent; a port that cannot be opened is
// Failed, and tried again. Nothing here waits: every change comes as the signal changed().
#include "data/devices/scaleframe.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <optional>

class QSerialPort;
class QTimer;

class CounterScale : public QObject {
    Q_OBJECT
public:
    static constexpr int PollMs = 200;
    static constexpr int SilentMs = 1500;

    struct Settings {
        QString port;   // "" = no scale
        int baud = 9600;
        ScaleFrame::Protocol protocol = ScaleFrame::Protocol::Continuous;
        bool operator==(const Settings&) const = default;
    };
    enum class State { Off, Starting, Live, Silent, Failed };

    explicit CounterScale(QObject* parent = nullptr);
    ~CounterScale() override;

    // Opens the port (again when the settings changed); an empty port closes it.
    void start(const Settings& s);
    void stop();

    const Settings& settings() const { return s_; }
    // The scale of this program that holds `port` open now, if any: a port is opened once.
    static CounterScale* holding(const QString& port);

    State state() const { return state_; }
    // The last reading while Live.
    std::optional<ScaleFrame::Reading> reading() const;
    // Why the scale gives no reading (Silent, Failed), as the cashier is told.
    QString problem() const { return problem_; }

    static QString silentText();   // "收银秤没有响应，请检查连接！"

signals:
    void changed();

private:
    void open();
    void close();
    void readAll();
    void tick();
    void setState(State s, const QString& problem = {});

    Settings s_;
    State state_ = State::Off;
    QString problem_;
    QSerialPort* port_ = nullptr;
    ScaleFrame::Parser parser_{ScaleFrame::Protocol::Continuous};
    std::optional<ScaleFrame::Reading> last_;
    QElapsedTimer heard_;     // since the last reading
    QString unreadable_;      // frames came, none readable: why the last was not
    QTimer* poll_;
};
