#pragma once
// Backup and restore: one dialog, a path box with its "..." and an action, over a descriptor.
#include "ui/dialogs.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QLineEdit;
class QPushButton;

// Proposed backup file name for a day: backup folder + "KXR" + yyyymmdd + ".bak", or the first
// of "-2", "-3", … after the date that is free: a backup never replaces another.
QString proposedBackupPath(const QDate& day);
// `wanted` when nothing is there, else the first free name with "-2", "-3", … before ".bak".
QString unusedBackupPath(const QString& wanted);
// The backup files (*.bak) in the backup folder, the newest first.
QStringList backupsNewestFirst();
// A name chosen in the dialog: used unchanged if it contains ".bak" anywhere, else ".bak" appended.
QString withBakSuffix(const QString& chosen);

// What differs between the backup and the restore dialog.
struct DbFileKind {
    QString className;      // "TFbeifen1"
    QString caption;        // "数据备份（请先关闭其他窗口）"
    QString label;          // "保存数据备份文件"; also the file dialog's caption
    QString actionName;     // "BBbf"
    QString actionCaption;  // "备份"
    Dialogs::FileRequest::Kind fileKind;
    bool clearOnShow;       // restore starts blank; backup keeps its proposed path
};

// The dialog: Enter browses while the path is blank, else runs the action; a blank path
// is refused with "数据库备份文件不可为空！" and the file dialog shown.
class DbFileDialog : public QDialog {
    Q_OBJECT
public:
    DbFileDialog(const DbFileKind& kind, QWidget* parent);
    QLineEdit* pathBox() const { return path_; }
    void browse();

protected:
    void showEvent(QShowEvent* e) override;
    // The action on a path that is not blank.
    virtual void act(const QString& path) = 0;
    // The file dialog's request and what becomes of the chosen name.
    virtual Dialogs::FileRequest request() const;
    virtual QString pathOf(const QString& chosen) const { return chosen; }
    void run();

private:
    const DbFileKind& kind_;
    QLineEdit* path_;
    QPushButton* browse_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// The backup window: writes a consistent copy of the database.
class TFbeifen1 : public DbFileDialog {
    Q_OBJECT
public:
    explicit TFbeifen1(QWidget* parent = nullptr);
    void backup() { run(); }

protected:
    void act(const QString& path) override;
    Dialogs::FileRequest request() const override;
    QString pathOf(const QString& chosen) const override { return withBakSuffix(chosen); }
};
