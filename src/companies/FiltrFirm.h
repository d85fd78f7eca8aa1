#pragma once

#include "widgets/VantelPanel.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QTabBar;
class TVantelDBGrid;

// The company view's filter bar: narrows the company grid to one company
// (by the short names of the companies that own documents) and/or one NIP.
// The combo boxes keep their positions when they are rebuilt, and the
// positions and the check box are kept in ini/FiltryF.xml between runs.
// The filter is a predicate on the grid's proxy, fixed when it is applied.
class TFiltrFirm : public TVantelPanel {
    Q_OBJECT
public:
    // Rebuilds the combo boxes, then restores FiltryF.xml (a saved active
    // filter is applied at once).
    TFiltrFirm(QWidget *Owner, TVantelDBGrid *DBgrid);
    // Saves the settings.
    ~TFiltrFirm() override;

    // Rebuilds both combo boxes from the stored documents, keeping their
    // positions (by position, not by name).
    void FilterRefresh();
    // Applies the filter of the combo boxes when the box is ticked, removes
    // it otherwise, and draws the frame.
    void OnOffFiltr();
    // Writes FiltryF.xml; false when it cannot be written.
    bool SaveSettings() const;

    QCheckBox *cbFiltr() const { return fCbFiltr; }
    QComboBox *cbFiltrNIP() const { return fCbFiltrNIP; }
    QComboBox *cbFiltrFirmy() const { return fCbFiltrFirmy; }
    TVantelPanel *BelkaGornaChild() const { return fChild; }
    QTabBar *TabSet1() const { return fTabSet; }
    // The red frame of an active filter is drawn.
    bool Framed() const { return fFramed; }
    // The file the settings live in.
    QString SettingsFile() const;

signals:
    // The grid's rows were filtered anew (the owner shows the current row).
    void FilterChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeChild();

    QList<QPair<QString, int>> ListFirms; // short name, company key
    QStringList ListNIP;                  // NIP=running number
    QString sPathINI;
    QPointer<TVantelDBGrid> vDBgrid;

    TVantelPanel *fChild;
    QTabBar *fTabSet;
    QCheckBox *fCbFiltr;
    QGroupBox *fNipGroup;
    QGroupBox *fFirmGroup;
    QComboBox *fCbFiltrNIP;
    QComboBox *fCbFiltrFirmy;
    bool fFramed = false;
    bool fRestoring = false;
};
