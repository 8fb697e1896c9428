#pragma once
// The operation journal TFczrz1 "操作日志" under "查询统计": lists and filters the journal
// (domain/admin/journal.h) by date, operator, operation and text; prints and exports what it lists.
// It only reads: nothing here writes or deletes a line.
#include "domain/admin/journal.h"
#include "ui/listwindow.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

class TFczrz1 : public ListWindow {
    Q_OBJECT
public:
    explicit TFczrz1(QWidget* parent = nullptr);

    QCheckBox* dateCheck() const { return dated_; }
    QDateEdit* fromDate() const { return from_; }
    QDateEdit* toDate() const { return to_; }
    QComboBox* operatorBox() const { return operator_; }
    QComboBox* whatBox() const { return what_; }
    QLineEdit* textBox() const { return text_; }
    Dataset* dataset() const { return ds_; }

    Journal::Filter filter() const;
    void query();          // "查询"
    void showLine();       // double-click: the current line in full
    void print();
    void exportList();

protected:
    void firstShown() override { query(); }

private:
    bool guardOpen();
    Dataset* ds_;
    QCheckBox* dated_;
    QDateEdit* from_;
    QDateEdit* to_;
    QComboBox* operator_;
    QComboBox* what_;
    QLineEdit* text_;
};
