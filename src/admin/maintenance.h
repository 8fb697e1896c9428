#pragma once
// Restore, compaction and clearing of the database (backup is in backup.h).
#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace Clearing {

enum Group { Basic, Purchase, Sales, Stock, Finance };
// The captions of the five boxes, in the order the groups run.
const QStringList& captions();
// Empties one group of tables through the data module's datasets and writes the journal's
// line for it (the journal itself is never cleared), in one transaction, then reopens those
// datasets. Throws Db::Error; a failing statement rolls the group back.
void clearGroup(Group group);

} // namespace Clearing

// Restore "数据恢复（请先关闭其他窗口）": replaces the database by a checked backup file.
class TFhuifu1 : public QDialog {
    Q_OBJECT
public:
    explicit TFhuifu1(QWidget* parent = nullptr);
    QLineEdit* pathBox() const { return path_; }
    void browse();
    void restore();
protected:
    void showEvent(QShowEvent* e) override;
private:
    QLineEdit* path_;
    QPushButton* browse_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Compaction "压缩数据（请先关闭其他窗口）".
class TFyasuo1 : public QDialog {
    Q_OBJECT
public:
    explicit TFyasuo1(QWidget* parent = nullptr);
    QPushButton* compactButton() const { return ok_; }
    void compact();
private:
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Clearing "数据清空（请先关闭其他窗口）": five groups of tables.
class TFqingkong1 : public QDialog {
    Q_OBJECT
public:
    explicit TFqingkong1(QWidget* parent = nullptr);
    QList<QCheckBox*> boxes() const { return boxes_; }
    QPushButton* clearButton() const { return ok_; }
    void clear();
private:
    QList<QCheckBox*> boxes_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
