#pragma once
// Operators, their permissions, and the lock.
#include "ui/listwindow.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The operator list "操作员设置"; passwords show as "******".
class TFyhsz1 : public ListWindow {
    Q_OBJECT
public:
    explicit TFyhsz1(QWidget* parent = nullptr);
    void addOperator();
    void removeOperator();
    void modifyOperator();
    void permissions();
protected:
    void showEvent(QShowEvent* e) override;
private:
    void reload();
};

// Adds an operator, changes an operator's password, or changes one's own.
class TFtjyh1 : public QDialog {
    Q_OBJECT
public:
    enum Mode { Add, Modify, ChangeMine };
    // Modify takes the operator on the current row of AQyhsz1; ChangeMine the logged-in one.
    explicit TFtjyh1(Mode mode, QWidget* parent = nullptr);
    Mode mode() const { return mode_; }
    QLineEdit* nameBox() const { return name_; }
    QLineEdit* box2() const { return box2_; }
    QLineEdit* box3() const { return box3_; }
    QLabel* label2() const { return label2_; }
    QLabel* label3() const { return label3_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* closeButton() const { return close_; }
    void save();
    static QString caption(Mode mode);
protected:
    void showEvent(QShowEvent* e) override;
private:
    void saveNew();
    void saveChanged();
    Mode mode_;
    qint64 id_ = -1;
    QLineEdit* name_;
    QLineEdit* box2_;
    QLineEdit* box3_;
    QLabel* label2_;
    QLabel* label3_;
    QPushButton* save_;
    QPushButton* close_;
};

// "权限设置": ticks the twelve permissions of one operator and saves them as a whole.
class TFquanxian1 : public QDialog {
    Q_OBJECT
public:
    explicit TFquanxian1(QWidget* parent = nullptr);
    QComboBox* operatorList() const { return list_; }
    QList<QCheckBox*> boxes() const { return boxes_; }
    QCheckBox* box(const QString& permission) const;
    void grant();
    void tickAll(bool on);
protected:
    void showEvent(QShowEvent* e) override;
private:
    void fillOperators();
    void loadGrants();
    QComboBox* list_;
    QList<QCheckBox*> boxes_;
    bool filled_ = false;
};

// The lock: only the current operator's password, or ending the program, leaves it.
class TFlikai1 : public QDialog {
    Q_OBJECT
public:
    explicit TFlikai1(QWidget* parent = nullptr);
    QLineEdit* userBox() const { return user_; }
    QLineEdit* passwordBox() const { return password_; }
    QPushButton* unlockButton() const { return unlock_; }
    QPushButton* cancelButton() const { return cancel_; }
    void unlock();
    // "取消": ends the program at once, without the exit questions.
    void quitProgram();
    void reject() override {}
protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
private:
    QLineEdit* user_;
    QLineEdit* password_;
    QPushButton* unlock_;
    QPushButton* cancel_;
};
