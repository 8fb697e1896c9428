#pragma once
// The two dialogs every slip window opens: the chooser of hung slips (取单) and the line
// edit dialog (修改明细).
#include "ui/slips/slipscreens.h"

#include <QDialog>
#include <functional>

class DataGrid;
class Dataset;
class NumberEdit;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SlipWindow;

// Lists the hung slips of one kind; "选择" loads the current one into the slip window.
class SlipChooser : public QDialog {
    Q_OBJECT
public:
    SlipChooser(SlipWindow* window, QWidget* parent = nullptr);
    // Opens the chooser modally with the window's partner text as filter.
    static void run(SlipWindow* window, const QString& filter);

    QLabel* modeLabel() const { return xzbj_; }        // sales: "tjxs" / "tjpf"
    QLineEdit* filterBox() const { return filter_; }    // Edit2
    QCheckBox* dateBox() const { return byDate_; }
    QDateEdit* fromBox() const { return from_; }
    QDateEdit* toBox() const { return to_; }
    DataGrid* grid() const { return grid_; }
    Dataset* dataset() const { return ds_; }            // the hung slips found, its own
    QPushButton* queryButton() const { return query_; }
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* closeButton() const { return close_; }

    void query();
    void choose();

private:
    SlipWindow* window_;
    const Slips::KindScreen& kind_;
    Dataset* ds_;
    QLabel* xzbj_;
    QLineEdit* filter_;
    QCheckBox* byDate_;
    QDateEdit* from_;
    QDateEdit* to_;
    DataGrid* grid_;
    QPushButton* query_;
    QPushButton* choose_;
    QPushButton* close_;
};

class TFxzcg1 : public SlipChooser {
    Q_OBJECT
public:
    using SlipChooser::SlipChooser;
};
class TFxzxs1 : public SlipChooser {
    Q_OBJECT
public:
    using SlipChooser::SlipChooser;
};
class TFxzrk1 : public SlipChooser {
    Q_OBJECT
public:
    using SlipChooser::SlipChooser;
};

// Changes quantity (and, but for the movement slip, price) of the slip window's lines,
// one after another, writing each at once.
class LineEditDialog : public QDialog {
    Q_OBJECT
public:
    explicit LineEditDialog(SlipWindow* window, QWidget* parent = nullptr);
    // Opens the dialog modally on the window's current line.
    static void run(SlipWindow* window);

    QLabel* modeLabel() const { return st1_; }           // ST1: "cgmx", "xsmx", "pfmx", "rkmx"
    QLineEdit* box(const QString& name) const;          // txm, ppgg, dw, sl, jg, je
    QPushButton* saveButton() const { return save_; }
    QPushButton* closeButton() const { return close_; }
    QToolButton* navButton(const QString& name) const;   // "first", "prior", "next", "last"

    void reload();
    void save();

protected:
    void done(int r) override;

private:
    NumberEdit* number(const QString& name) const;
    void recompute();
    SlipWindow* window_;
    const Slips::KindScreen& kind_;
    QLabel* st1_;
    QPushButton* save_;
    QPushButton* close_;
};

class TFxgmx1 : public LineEditDialog {
    Q_OBJECT
public:
    using LineEditDialog::LineEditDialog;
};
class TFxgmx2 : public LineEditDialog {
    Q_OBJECT
public:
    using LineEditDialog::LineEditDialog;
};
