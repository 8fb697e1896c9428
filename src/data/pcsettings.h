#pragma once
// Settings of this PC (not of the shop): the till's receipt printer and options, the label
// printer and size, the main window's place. They live in a small INI file, not in the
// database, since several PCs may share one database while each has its own printers.
#include "data/devices/scaleframe.h"

#include <QByteArray>
#include <QString>

namespace PcSettings {

// The settings file. The one place that says where it is.
QString filePath();

// Where receipts go: the system's print queue, or straight to the printer as ESC/POS bytes
// through a device file (/dev/usb/lp0) or a network printer's port.
enum class ReceiptOutput { System, DeviceFile, Network };

struct Till {
    QString receiptPrinter;          // "" = the system's default printer
    int rollWidth = 58;              // 58 or 80 mm
    bool printAfterCheckOut = false; // "结单后自动打印小票"
    bool addRepeatedScan = false;    // a repeated scan of the last line's goods adds to its quantity
    bool warnNegativeStock = false;  // ask before a check-out takes stock below zero
    bool shifts = false;             // "启用交班": shifts with a float and a handover on this PC
    QString cashier;                 // the 经办人 a new retail slip starts with ("" = none)
    ReceiptOutput output = ReceiptOutput::System;
    QString deviceFile = QStringLiteral("/dev/usb/lp0");
    QString printerHost;
    int printerPort = 9100;
    bool cashDrawer = false;         // the printer opens the drawer for a slip paid in cash
    QString displayPort;             // the pole display's serial port; "" = none
    int displayBaud = 2400;
    // The counter scale (收银秤): its serial port ("" = none), speed and output; whether the
    // cashier may type a weight while it does not answer (允许手工录入重量).
    QString scalePort;
    int scaleBaud = 9600;
    ScaleFrame::Protocol scaleProtocol = ScaleFrame::Protocol::Continuous;
    bool manualWeight = false;
    // The customer screen (客显屏): shown on the screen of that name (QScreen::name(), or "#n"
    // where the platform names none), or with none as a window that can be moved; its
    // slideshow's folder ("" none).
    bool customerScreen = false;
    QString customerScreenName;
    QString slideFolder;
};

struct Labels {
    QString printer;                 // "" = the system's default printer
    int stock = 0;                   // index of the label size last used
};

// This PC's name among the tills of one shop: the host name and a few random letters, made
// once and kept in the file, so that two PCs never share one (a copied disk image aside).
// Its money rows and its shifts carry it.
QString pcName();

// Read afresh each time; a missing or garbled file gives the defaults.
Till till();
Labels labels();
// False when the file cannot be written (then nothing is kept).
bool setTill(const Till& t);
bool setLabels(const Labels& l);

// The main window's place and size as it was last left on this PC (QWidget::saveGeometry);
// empty before its first exit.
QByteArray mainWindow();
bool setMainWindow(const QByteArray& geometry);

} // namespace PcSettings
