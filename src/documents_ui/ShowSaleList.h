#pragma once

#include "documents_ui/ListKind.h"

#include <QDialog>
#include <QString>

#include <memory>

class QAbstractButton;
class QSplitter;
class QSqlQuery;
class TfiltrListDoc;
class THTMLViewerIECh;
class QLabel;
class TBackgroundTask;
class TRegisterModel;
class TPathInit;
class TTitleStrip;
class TdmJPK;
class TVantelDBGrid;
class TWorkProgress;
class TXmlTransormer;
class TXmlUnLoaderDBToDOM;
class TXslStylesheet;

// The sale register of one stored document: the rows (LP, contractor's
// number and name, date) in a grid on the left, the current row rendered by
// jpk-list-doc-sale.xsl on the right, the filter bar above and a navigator
// below. Reads only: the rows are copied once when the window is made.
// TShowPurchaseList is the same window over the purchase rows.
class TShowSaleList : public QDialog {
    Q_OBJECT
public:
    enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbRefresh };

    // The folders and the data module must outlive the window.
    TShowSaleList(const TPathInit &paths, TdmJPK &dm, QWidget *AOwner, int idDok);
    ~TShowSaleList() override;

    // Adds the document's key to the title, goes to the first row and runs
    // the window modally (through TDialogs, so tests can answer it).
    void PokazListeDokumentow();
    // Shows the current row (the row-change handler).
    void dsDocChange();

    // The document's sale rows; -1 when the database cannot say.
    static int DocumentRows(TdmJPK &dm, int idDok);
    // What the send view does: opens the window when the document has sale
    // rows, otherwise gives "Brak dokumentów sprzedaży do wyświetlenia".
    static void ShowDocument(const TPathInit &paths, TdmJPK &dm, int idDok, QWidget *owner = nullptr);
    static const TListKind &SaleKind();

    int id() const { return id_; }
    const TListKind &Kind() const { return kind_; }
    TVantelDBGrid *DocsDBGrid() const { return grid_; }
    TfiltrListDoc *filtrListDoc() const { return filtr_; }
    THTMLViewerIECh *HTMLViewerIECh() const { return viewer_; }
    TRegisterModel *FDMemTable1() const { return rows_; }
    // The rows shown and their totals.
    QLabel *TotalsLabel() const { return totals_; }
    TTitleStrip *NamePanel() const { return namePanel_; }
    QWidget *GridPanel() const { return gridPanel_; }
    QWidget *HTMLPanel() const { return htmlPanel_; }
    QAbstractButton *DBNavigator(TNavigateBtn button) const { return fNav[button]; }
    QAbstractButton *JvRestoreButton() const { return restore_; }
    QAbstractButton *JvMaximizeButton() const { return maximize_; }
    QAbstractButton *JvCloseButton() const;
    QString Caption() const;
    // The page of the row shown last.
    QString RowHTML() const { return rowHTML_; }
    double s2Procent() const { return s2Procent_; }
    // Why the rows could not be read; empty when they were.
    QString errorText() const { return error_; }
    // A sort runs (off the window's thread); the busy state and its line.
    bool isBusy() const;
    TWorkProgress *Progress() const { return progress_; }

    void NavigatorClick(TNavigateBtn button);
    // Maximises a normal window, restores a maximised one.
    void JvRestoreButtonClick();
    // Column shares of the grid panel's width.
    void GridResize();

protected:
    TShowSaleList(const TPathInit &paths, TdmJPK &dm, QWidget *AOwner, int idDok, const TListKind &kind);
    static int DocumentRows(TdmJPK &dm, const TListKind &kind, int idDok);
    // True when the document has rows of the kind; otherwise the caller's
    // message is given.
    static bool CheckRows(TdmJPK &dm, const TListKind &kind, int idDok, QWidget *owner);

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void LoadRows();
    void FormShow();
    void ShowCurrentRow();
    void UpdateButtons();
    void GoToRow(int row);
    void UpdateTotals();
    void SortRows(QString &indexText);

    const TListKind kind_;
    const int id_;
    TdmJPK &dm_;
    QString sPathXSL;
    double s2Procent_ = 0;
    bool attached_ = false;
    QString rowHTML_;
    QString error_;

    std::unique_ptr<TXmlUnLoaderDBToDOM> XmlUnLoaderDBToDOM;
    std::unique_ptr<TXmlTransormer> XmlTransormer;
    std::unique_ptr<TXslStylesheet> XSLDoc;
    // Its work reads the register: the task ends (waiting for the work)
    // before the register goes with the window's children.
    std::unique_ptr<TBackgroundTask> task_;

    TRegisterModel *rows_ = nullptr;
    QLabel *totals_ = nullptr;
    TWorkProgress *progress_ = nullptr;
    TTitleStrip *namePanel_ = nullptr;
    QWidget *filtrPanel_ = nullptr;
    QSplitter *splitter_ = nullptr;
    QWidget *gridPanel_ = nullptr;
    QWidget *htmlPanel_ = nullptr;
    TVantelDBGrid *grid_ = nullptr;
    THTMLViewerIECh *viewer_ = nullptr;
    TfiltrListDoc *filtr_ = nullptr;
    QAbstractButton *restore_ = nullptr;
    QAbstractButton *maximize_ = nullptr;
    QAbstractButton *fNav[5] = {};
};
