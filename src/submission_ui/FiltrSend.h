#pragma once

#include "widgets/FilterBar.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QStringList>

class QComboBox;
class QRadioButton;

// The send view's filter bar: narrows the document list by a month (of the
// period, of creation or of sending), a company, a NIP, sent or not, marked
// or not. The filter is a predicate on the grid's proxy, fixed when it is
// applied; the choices are kept in ini/Filtry.xml between runs, and a
// ticked "FILTRUJ" restored from there applies them at once. The company
// and NIP lists name only companies that own documents; they keep their
// positions when they are rebuilt.
class TFiltrSend : public TFilterBar {
    Q_OBJECT
public:
    // db: where the company and NIP lists come from; sPathINI: the folder of
    // Filtry.xml (empty: nothing is kept).
    TFiltrSend(QWidget *Owner, TVantelDBGrid *DBgrid, const QSqlDatabase &db, const QString &sPathINI);
    // Saves the choices.
    ~TFiltrSend() override;

    // Rebuilds the company and NIP lists, keeping their positions.
    void FilterRefresh();
    bool SaveFilter() const;
    QString settingsFile() const;

    QRadioButton *rbFiltrDataDotyczy() const { return rbDotyczy_; }
    QRadioButton *rbFiltrDataStworzono() const { return rbStworzono_; }
    QRadioButton *rbFiltrDataWyslano() const { return rbWyslano_; }
    QComboBox *cbFiltrDataMonth() const { return cbMonth_; }
    QComboBox *cbFiltrFirmy() const { return cbFirmy_; }
    QComboBox *cbFiltrNIP() const { return cbNIP_; }
    QRadioButton *rbSend() const { return rbSend_; }
    QRadioButton *rbNoSend() const { return rbNoSend_; }
    QRadioButton *rbAll() const { return rbAll_; }
    QRadioButton *rbSelect() const { return rbSelect_; }
    QRadioButton *rbNoSelect() const { return rbNoSelect_; }
    QRadioButton *rbAllSelect() const { return rbAllSelect_; }
    QStringList ListMonths() const { return listMonths_; }

protected:
    TVantelSortProxy::RowFilter rowFilter() const override;
    // Kept as it changes: nothing is lost if the program does not end cleanly.
    void filterApplied() override;

private:
    void FillMonthList();
    void FillFirmList();
    void FillNipList();
    void LoadFilter();
    QStringList savedEntries() const;

    QStringList listMonths_;              // name=0..12
    QList<QPair<QString, int>> ListFirms; // short name, company key
    QStringList ListNIP;                  // NIP=running number
    QSqlDatabase db_;
    QString sPathINI;

    QRadioButton *rbDotyczy_, *rbStworzono_, *rbWyslano_;
    QComboBox *cbMonth_;
    QComboBox *cbFirmy_;
    QComboBox *cbNIP_;
    QRadioButton *rbSend_, *rbNoSend_, *rbAll_;
    QRadioButton *rbSelect_, *rbNoSelect_, *rbAllSelect_;
    bool restoring_ = false;
};
