#pragma once
// Base of the query dialogs ("按条件查询"): captioned boxes in rows, optionally a date range
// from a month back to today, and the run and close buttons. Shown, every box starts afresh;
// Enter moves on and, in the last text box, runs; Esc closes. A run that worked accepts.
#include <QDialog>
#include <QStringList>

class BooksBox;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QPushButton;

class QueryDialog : public QDialog {
    Q_OBJECT
public:
    QPushButton* runButton() const { return run_; }
    QPushButton* closeButton() const { return close_; }
    QCheckBox* dateCheck() const { return dated_; }
    QDateEdit* fromBox() const { return from_; }
    QDateEdit* toBox() const { return to_; }
    // The query; true when it ran (the dialog is then accepted).
    virtual bool run() = 0;

protected:
    QueryDialog(const QString& className, const QString& caption, QWidget* parent);
    QLineEdit* addText(const QString& name, const QString& caption);
    QComboBox* addList(const QString& name, const QString& caption, const QStringList& items);
    QCheckBox* addCheck(const QString& name, const QString& caption);
    // At head office the 门店 box (BooksBox); elsewhere nothing, and nullptr.
    BooksBox* addBooks();
    // The check box is the start date's caption; `toCaption` stands before the end date.
    void addDates(const QString& checkName, const QString& checkCaption, const QString& fromName, const QString& toName,
                  const QString& toCaption);
    // Last: the buttons under the rows.
    void addButtons(const QString& runName, const QString& runCaption, const QString& closeName,
                    const QString& closeCaption);
    void showEvent(QShowEvent* e) override;
    // The rows' grid (four columns), for a dialog that adds beside them.
    QGridLayout* rows() const { return grid_; }

private:
    QGridLayout* grid_;
    int row_ = 0;
    QList<QLineEdit*> texts_;
    QCheckBox* dated_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* close_ = nullptr;
};
