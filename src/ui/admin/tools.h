#pragma once
// The small tools of the help menu: capitals, change, calculator, help files, web page,
// contact and about boxes.
#include "ui/keys.h"

#include <QDialog>
#include <QLabel>
#include <QUrl>
#include <functional>

class QLineEdit;
class QPushButton;

namespace Shell {

// The maker's web page.
QUrl website();
inline const QString ManualFile = QStringLiteral("柯星操作说明书.doc");
inline const QString QuestionsFile = QStringLiteral("柯星功能问答.txt");

// calc.exe on Windows; elsewhere the first installed of the usual desktop calculators
// (empty when none is).
QString calculatorProgram();
// The menu actions; a missing program is not reported. The help files open in HelpWindow.
void openCalculator();
void openWebsite();

} // namespace Shell

// A label that reports clicks and double-clicks.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();
    void doubleClicked();
protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// "人民币大小写转换": an amount in figures to Chinese capitals.
class TFntoc1 : public QWidget {
    Q_OBJECT
public:
    explicit TFntoc1(QWidget* parent = nullptr);
    QLineEdit* figuresBox() const { return figures_; }
    QLineEdit* capitalsBox() const { return capitals_; }
    QPushButton* convertButton() const { return convert_; }
    QPushButton* cancelButton() const { return cancel_; }
    void convert();
protected:
    void showEvent(QShowEvent* e) override;
private:
    NumberEdit* figures_;
    QLineEdit* capitals_;
    QPushButton* convert_;
    QPushButton* cancel_;
    bool shown_ = false;
};

// "计算零钱": change = tendered − due.
class TFzhaoling1 : public QWidget {
    Q_OBJECT
public:
    explicit TFzhaoling1(QWidget* parent = nullptr);
    QLineEdit* dueBox() const { return due_; }
    QLineEdit* tenderedBox() const { return tendered_; }
    QLineEdit* changeBox() const { return change_; }
    QPushButton* closeButton() const { return close_; }
protected:
    void showEvent(QShowEvent* e) override;
private:
    void dueChanged();
    void tenderedChanged();
    void showDifference();
    NumberEdit* due_;
    NumberEdit* tendered_;
    QLineEdit* change_;
    QPushButton* close_;
};

// The contact box "联系本软件".
class TFlianxi1 : public QDialog {
    Q_OBJECT
public:
    explicit TFlianxi1(QWidget* parent = nullptr);
};

// The about box "关于本软件".
class TFgy1 : public QDialog {
    Q_OBJECT
public:
    explicit TFgy1(QWidget* parent = nullptr);
    ClickLabel* picture() const { return picture_; }
    ClickLabel* webLine() const { return web_; }
private:
    ClickLabel* picture_;
    ClickLabel* web_;
};
