#pragma once
// Bytes to a counter device without ever holding the counter up: a device file (a USB or
// parallel printer, /dev/usb/lp0), a network printer's port (9100), or a serial port (the
// pole display). Each link sends its jobs one after another, in the order given; every job
// ends within TimeLimitMs with its outcome, whatever the device does.
#include <QByteArray>
#include <QObject>
#include <QQueue>
#include <QString>
#include <functional>
#include <memory>

class QSerialPort;
class QTcpSocket;
class QTimer;

struct DeviceTarget {
    enum Kind { File, Network, Serial };
    Kind kind = File;
    QString path;        // File: the device file; Serial: the port ("/dev/ttyUSB0", "COM1")
    QString host;        // Network
    int port = 9100;
    int baud = 2400;     // Serial
    QString what;        // the device in messages: "小票打印机", "客显"
    bool operator==(const DeviceTarget& o) const {
        return kind == o.kind && path == o.path && host == o.host && port == o.port && baud == o.baud;
    }
};

class DeviceLink : public QObject {
    Q_OBJECT
public:
    // A device that has not answered by then is given up, with a message.
    static constexpr int TimeLimitMs = 4000;

    // The outcome of one job: "" when the device took the bytes, else why not.
    using Done = std::function<void(const QString& error)>;

    explicit DeviceLink(QObject* parent = nullptr);
    ~DeviceLink() override;

    // Queues the bytes for the device. A network printer is asked for its status after them
    // (DLE EOT): only its answer shows that it took them, as a printer that accepts the
    // connection and never reads still lets a short receipt into the network's buffers.
    void send(const DeviceTarget& target, const QByteArray& bytes, Done done = {});
    bool busy() const { return running_; }

private:
    struct Job {
        DeviceTarget target;
        QByteArray bytes;
        Done done;
    };
    void next();
    void finish(const QString& error);
    void toFile(const Job& job);
    void toNetwork(const Job& job);
    void toSerial(const Job& job);
    void dropSerial();

    QQueue<Job> jobs_;
    bool running_ = false;
    Done current_;
    QTimer* deadline_;
    QTcpSocket* socket_ = nullptr;
    QSerialPort* serial_ = nullptr;   // kept open between jobs
    QMetaObject::Connection written_;
    DeviceTarget serialTarget_;
    // A write to a device file runs on a thread of its own; the last one, while it has not
    // come back (a printer that blocks the write), refuses the next at once.
    struct FileWrite;
    std::shared_ptr<FileWrite> fileWrite_;
    QTimer* poll_;
};
