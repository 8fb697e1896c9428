#pragma once
// The README's pictures the chain's window tests keep.
#include <QApplication>
#include <QDir>
#include <QWidget>

// KXR_SCREENSHOTS=<folder> keeps the README's pictures of a window as the test leaves it.
inline void keepPicture(QWidget* w, const QString& name) {
    const QString folder = qEnvironmentVariable("KXR_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QApplication::processEvents();
    QDir().mkpath(folder);
    w->grab().save(folder + u'/' + name);
}
