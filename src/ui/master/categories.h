#pragma once
// Goods categories and units of measure: two twin lists of plain words (tables lb and dw),
// each with a modal list window opened from the goods editor and a small add/rename dialog.
// One family, driven by the descriptor below.
#include "domain/master/words.h"
#include "ui/listwindow.h"

#include <QDialog>
#include <QPointer>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

struct WordKind {
    const Words::List& (*words)();   // the rules' list: its table, column and refusals
    QString listClass;        // "TFlb1"
    QString editorClass;      // "TFtjlb1"
    QString listCaption;      // "商品类别设置"
    QString columnTitle;      // "类别"
    QString label;            // the edit field's label, "商品类别"
    QString addCaption;       // "新增商品类别"
    QString modifyCaption;    // "修改商品类别"
    bool titleSort = true;
    QString noneToChoose;
    QString noneToModify;
    QString noneToDelete;
    QString deleteQuestion;
    bool modifiable = true;   // the list's pop-up menu offers "修改"
    int columnWidth = 220;
    const Words::List& list() const { return words(); }
    QString table() const { return words().table; }
    QString column() const { return words().column; }
    Dataset* dataset() const; // AQlb1 / AQdw1 / AQrklx1
};

const WordKind& categoryKind();
const WordKind& unitKind();
const WordKind& reasonKind();   // the movement reasons of the stock movement slips

// Mode words of the editors.
inline const QString ModeAdd = QStringLiteral("新增");
inline const QString ModeModify = QStringLiteral("修改");

// The add/rename dialog; it works on the same open dataset as the list's grid.
class WordEditor : public QDialog {
    Q_OBJECT
public:
    WordEditor(const WordKind& kind, const QString& mode, QWidget* parent = nullptr);
    const WordKind& kind() const { return kind_; }
    QString mode() const;
    QLineEdit* box() const { return box_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* closeButton() const { return close_; }
    void save();

protected:
    void showEvent(QShowEvent* e) override;

private:
    const WordKind& kind_;
    QLabel* mode_;
    QLineEdit* box_;
    QPushButton* save_;
    QPushButton* close_;
};

class TFtjlb1 : public WordEditor {
    Q_OBJECT
public:
    explicit TFtjlb1(const QString& mode, QWidget* parent = nullptr) : WordEditor(categoryKind(), mode, parent) {}
};

class TFtjdw1 : public WordEditor {
    Q_OBJECT
public:
    explicit TFtjdw1(const QString& mode, QWidget* parent = nullptr) : WordEditor(unitKind(), mode, parent) {}
};

// The list window. "选择" writes the current word into `target` (the goods editor's field)
// and closes; "关闭" and Esc leave the target as it was.
class WordList : public ListWindow {
    Q_OBJECT
public:
    WordList(const WordKind& kind, QLineEdit* target, QWidget* parent = nullptr);
    const WordKind& kind() const { return kind_; }
    void reload();
    void choose();
    void add();
    void modify();
    void removeCurrent();
    QAction* modifyAction() const;   // the pop-up menu's "修改" (none where words stay as entered)
    QAction* deleteAction() const;
    // Builds the edit dialog the way "新增" and "修改" show it (tests drive it unshown).
    WordEditor* makeEditor(const QString& mode);

private:
    const WordKind& kind_;
    QPointer<QLineEdit> target_;
};

class TFlb1 : public WordList {
    Q_OBJECT
public:
    explicit TFlb1(QLineEdit* target, QWidget* parent = nullptr) : WordList(categoryKind(), target, parent) {}
};

class TFdw1 : public WordList {
    Q_OBJECT
public:
    explicit TFdw1(QLineEdit* target, QWidget* parent = nullptr) : WordList(unitKind(), target, parent) {}
};

class TFrklx1 : public WordList {
    Q_OBJECT
public:
    explicit TFrklx1(QLineEdit* target, QWidget* parent = nullptr) : WordList(reasonKind(), target, parent) {}
};

class TFtjrklx1 : public WordEditor {
    Q_OBJECT
public:
    explicit TFtjrklx1(QWidget* parent = nullptr) : WordEditor(reasonKind(), ModeAdd, parent) {}
};
