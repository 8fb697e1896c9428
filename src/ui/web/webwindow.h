#pragma once
// 系统 → 手机查看: where the owner's web view listens (the shop's network address, a port, an
// optional TLS certificate), and starting and stopping kxr-web beside the program. Started
// here it runs while the program runs; for a view that stays up, the systemd user unit.
#include <QDialog>
#include <QHash>

class QComboBox;
class QLabel;
class QLineEdit;
class QProcess;
class QPushButton;

namespace WebProcess {
// Starts kxr-web on the saved settings; its address ("http://…/") or "" with the reason.
QString start(QString* why);
void stop();
bool running();
QString address();   // of the running one
// Tests: the kxr-web to start ("" for the one beside the program).
void setProgram(const QString& path);
} // namespace WebProcess

class TFsjck1 : public QDialog {
    Q_OBJECT
public:
    explicit TFsjck1(QWidget* parent = nullptr);
    QComboBox* addressBox() const { return address_; }
    QLineEdit* box(const QString& field) const { return boxes_.value(field); }
    QLabel* status() const { return status_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* stopButton() const { return stop_; }
    // "启动": keeps the settings and starts kxr-web (again, when it runs).
    void startView();
    // "停止".
    void stopView();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void showState();
    QComboBox* address_;
    QHash<QString, QLineEdit*> boxes_;
    QLabel* status_;
    QPushButton* start_;
    QPushButton* stop_;
    QPushButton* close_;
};
