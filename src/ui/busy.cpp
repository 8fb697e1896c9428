/*
 * Turns a lazily shown QProgressDialog into a Db::Progress callback. Each call pumps the event
 * loop at most once per 50 ms. The first pump at least 400 ms after creation builds the modal
 * dialog; from then on all events, input included, are processed so 取消 can be pressed. The Window
 * sits in a shared_ptr captured by the callback, so it lives as long as the callback does.
 */
#include "ui/busy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

#include <memory>

namespace Busy {
namespace {

class Window {
public:
    Window(QWidget* parent, QString label) : parent_(parent), label_(std::move(label)) {
        since_.start();
        pumped_.start();
    }

    bool tick() {
        // Calls within 50 ms of the last pump skip the event loop and only report whether 取消 was
        // pressed.
        if (pumped_.elapsed() < 50) return !cancelled();
        pumped_.restart();
        if (!dialog_ && since_.elapsed() >= 400) {
            dialog_ = std::make_unique<QProgressDialog>(label_, QStringLiteral("取消"), 0, 0, parent_.data());
            dialog_->setObjectName(QStringLiteral("busy"));
            dialog_->setWindowTitle(QStringLiteral("请稍候"));
            dialog_->setWindowModality(Qt::ApplicationModal);
            dialog_->setMinimumDuration(0);
            dialog_->setAutoClose(false);
            dialog_->setAutoReset(false);
            dialog_->show();
        }
        // Until the modal window is up, input must not reach the windows behind it.
        QCoreApplication::processEvents(dialog_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        return !cancelled();
    }

private:
    bool cancelled() const { return dialog_ && dialog_->wasCanceled(); }
    QPointer<QWidget> parent_;
    QString label_;
    QElapsedTimer since_, pumped_;
    std::unique_ptr<QProgressDialog> dialog_;
};

} // namespace

Db::Progress progress(QWidget* parent, const QString& label) {
    auto window = std::make_shared<Window>(parent, label);
    return {[window] { return window->tick(); }, 10000};
}

} // namespace Busy
