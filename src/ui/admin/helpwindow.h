#pragma once
// The manual and the questions file, shown in a work window of the program itself: they open
// the same on every PC, whatever the desktop has for .doc and .txt files.
#include <QWidget>

class QTextBrowser;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // `file` in the delivered folder; the window is titled `caption` and named `className`.
    HelpWindow(const QString& className, const QString& caption, const QString& file, QWidget* parent = nullptr);
    QTextBrowser* text() const { return text_; }

    // The menu's two: "操作说明" (TFczsm1) and "常见问题" (TFcjwt1).
    static void openManual();
    static void openQuestions();

private:
    QTextBrowser* text_;
};
