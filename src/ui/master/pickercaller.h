#pragma once
// What a window offers to the pickers it opens. The caller writes its mode word into the
// picker's hidden label xzbj (pickerMode()); the picker writes the chosen values into the
// caller's boxes by their objectName, or — the goods picker of the slips — appends a line
// to the caller's line dataset and has the caller recompute its totals.
#include <QString>

class Dataset;
class QWidget;

class PickerCaller {
public:
    virtual ~PickerCaller() = default;

    // The window whose boxes the picker fills.
    virtual QWidget* callerWindow() const = 0;
    // "tjcg", "tjxs", "tjpf", "tjrk", "tjfkfx", "tjskfx", "tjszfx", "kchs", "zu1", "zu2",
    // "chai1", "chai2".
    virtual QString pickerMode() const = 0;

    // Sets the text of the caller's box with this objectName (line edit, label or editable
    // combo box); false when there is none.
    virtual bool setBoxText(const QString& name, const QString& text);
    virtual QString boxText(const QString& name) const;

    // --- the slip windows (goods picker TFsp2)
    // The slip's line dataset, open on the slip's lines. By default the one of the mode:
    // AQcgc1 for "tjcg", AQxsc1 for "tjxs" and "tjpf", AQrkc1 for "tjrk".
    virtual Dataset* lineDataset() const;
    // The slip number on screen (box dh).
    virtual QString slipNumber() const { return boxText(QStringLiteral("dh")); }
    // A line the picker added to the slip (Slips::addWorkingLine): the caller shows it as
    // its current line. Throws Db::Error.
    virtual void lineAdded(qint64 id);
    // Totals over every row of the line dataset: the sums of sl and je, as plain decimal
    // text, into the boxes hjsl and hjje.
    virtual void recomputeTotals();

    // --- unit conversion, assembly and splitting (goods picker TFsp3)
    // The hidden scan marker: "sao" while typed codes are looked up, "xuan" while a picker
    // fills the code boxes.
    virtual void setScanMarker(const QString& text) { setBoxText(ScanMarkerBox, text); }
    virtual QString scanMarker() const { return boxText(ScanMarkerBox); }
    static inline const QString ScanMarkerBox = QStringLiteral("smbj");

    // The line dataset of a slip mode word; nullptr for any other word.
    static Dataset* lineDatasetFor(const QString& mode);
};
