#pragma once

#include "widgets/FilterBar.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QStringList>

class QComboBox;
class QGroupBox;

// The company view's filter bar: narrows the company grid to one company
// (by the short names of the companies that own documents) and/or one NIP.
// The combo boxes keep their positions when they are rebuilt, and the
// positions and the check box are kept in ini/FiltryF.xml between runs.
// The filter is a predicate on the grid's proxy, fixed when it is applied.
class TFiltrFirm : public TFilterBar {
    Q_OBJECT
public:
    // Rebuilds the combo boxes from the database, then restores
    // FiltryF.xml of the settings folder sPathINI (a saved active filter is
    // applied at once).
    TFiltrFirm(QWidget *Owner, TVantelDBGrid *DBgrid, const QSqlDatabase &db, const QString &sPathINI);
    // Saves the settings.
    ~TFiltrFirm() override;

    // Rebuilds both combo boxes from the stored documents, keeping their
    // positions (by position, not by name).
    void FilterRefresh();
    // Writes FiltryF.xml; false when it cannot be written.
    bool saveSettings() const;

    QComboBox *cbFiltrNIP() const { return cbFiltrNIP_; }
    QComboBox *cbFiltrFirmy() const { return cbFiltrFirmy_; }
    // The file the settings live in.
    QString settingsFile() const;

protected:
    TVantelSortProxy::RowFilter rowFilter() const override;
    // Kept at once, not only when the bar goes: nothing is lost if the
    // program does not end cleanly.
    void filterApplied() override;

private:
    QList<QPair<QString, int>> ListFirms; // short name, company key
    QStringList ListNIP;                  // NIP=running number
    QString sPathINI;
    QSqlDatabase db_;

    QGroupBox *nipGroup_;
    QGroupBox *firmGroup_;
    QComboBox *cbFiltrNIP_;
    QComboBox *cbFiltrFirmy_;
    bool restoring_ = false;
};
