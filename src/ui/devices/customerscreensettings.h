#pragma once
// The customer screen's part of "收银设置" (this PC's): off, the screen it opens on (a second
// monitor) or a window that can be moved, and the folder of pictures it shows between customers.
#include "data/pcsettings.h"

#include <QGroupBox>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

class CustomerScreenSettings : public QGroupBox {
    Q_OBJECT
public:
    CustomerScreenSettings(const PcSettings::Till& t, QWidget* parent);

    // The boxes into the settings, or the refusal naming what is wrong (focused).
    std::optional<QString> fill(PcSettings::Till& t);

    QComboBox* screenBox() const { return screen_; }
    QLineEdit* folderBox() const { return folder_; }
    QPushButton* browseButton() const { return browse_; }

    void browse();   // "选择…": a picture of the folder; its folder is taken

private:
    QComboBox* screen_;
    QLineEdit* folder_;
    QPushButton* browse_;
};
