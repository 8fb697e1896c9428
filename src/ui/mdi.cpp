#include "ui/mdi.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace Mdi {
namespace {
QPointer<QMdiArea> g_area;

// Closing the window itself (its close button, Esc, accept/reject) closes its frame too,
// so no empty frame stays behind.
class FrameCloser : public QObject {
public:
    FrameCloser(QWidget* w, QMdiSubWindow* frame) : QObject(w), w_(w), frame_(frame) {
        w->installEventFilter(this);
        if (auto* d = qobject_cast<QDialog*>(w)) connect(d, &QDialog::finished, this, [this] { closeFrame(); });
    }
    bool eventFilter(QObject*, QEvent* e) override {
        // Only once the window really closed: it may refuse (a question answered Cancel).
        if (e->type() == QEvent::Close)
            QTimer::singleShot(0, this, [this] { if (w_ && !w_->isVisible()) closeFrame(); });
        return false;
    }
private:
    void closeFrame() {
        if (frame_ && !closing_) { closing_ = true; frame_->close(); }
    }
    QPointer<QWidget> w_;
    QPointer<QMdiSubWindow> frame_;
    bool closing_ = false;
};
// The area places a window larger than itself at its centre, that is partly above or left of
// it, out of reach: shrink it to the room (not below what it needs) and keep its corner in.
void fitInto(QMdiSubWindow* s, const QSize& room) {
    s->resize(s->size().boundedTo(room).expandedTo(s->minimumSizeHint()));
    const int x = std::max(0, std::min(s->x(), room.width() - s->width()));
    const int y = std::max(0, std::min(s->y(), room.height() - s->height()));
    s->move(x, y);
}
} // namespace

void setArea(QMdiArea* a) { g_area = a; }
QMdiArea* area() { return g_area; }

QWidget* find(const QString& className) {
    if (!g_area) return nullptr;
    for (QMdiSubWindow* s : g_area->subWindowList())
        if (s->widget() && s->widget()->objectName() == className) return s->widget();
    return nullptr;
}

QMdiSubWindow* frameOf(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* s = qobject_cast<QMdiSubWindow*>(p)) return s;
    return nullptr;
}

void closeWindow(QWidget* w) {
    if (QMdiSubWindow* frame = frameOf(w)) frame->close();
    else w->close();
}

QWidget* mainWindow() { return g_area ? g_area->window() : QApplication::activeWindow(); }

QWidget* open(const QString& className, const std::function<QWidget*()>& make) {
    if (QWidget* w = find(className)) {
        QMdiSubWindow* s = frameOf(w);
        if (s->isMinimized()) s->showNormal();
        s->show();
        s->raise();
        g_area->setActiveSubWindow(s);
        w->setFocus();
        return w;
    }
    QWidget* w = make();
    w->setObjectName(className);
    if (!g_area) { w->setAttribute(Qt::WA_DeleteOnClose); w->show(); return w; }
    w->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* s = g_area->addSubWindow(w);
    s->setAttribute(Qt::WA_DeleteOnClose);
    new FrameCloser(w, s);
    s->setWindowTitle(w->windowTitle());
    s->show();
    fitInto(s, g_area->viewport()->size());
    g_area->setActiveSubWindow(s);
    return w;
}

} // namespace Mdi
