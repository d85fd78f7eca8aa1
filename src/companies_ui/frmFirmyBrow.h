#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class TFiltrFirm;
class THTMLViewerIECh;
class TVantelButton;
class TVantelDBGrid;
class TVantelPanel;
class TXmlTransormer;
class TXslStylesheet;

// The companies view: the companies whose documents are stored (NIP and
// full name), the selected company's card rendered by jpk-subject.xsl, the
// filter bar, and the deletion of a company with its documents (button,
// pop-up item, or a drag of the list onto the bin). Docked into the main
// window; takes the folders from TPathInit and the data from dmJPK.
class TfrmFirmyBrow : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFirmyBrow(QWidget *parent = nullptr);
    ~TfrmFirmyBrow() override;

    TVantelDBGrid *grdData() const { return fGrid; }
    QWidget *pnlGrid() const { return fPnlGrid; }
    QWidget *PanelParser() const { return fPanelParser; }
    QWidget *PanelPrawy() const { return fPanelPrawy; }
    TVantelPanel *PanelKosz() const { return fPanelKosz; }
    QLabel *ImageKosz() const { return fImageKosz; }
    THTMLViewerIECh *HTMLViewerIECh() const { return fViewer; }
    TFiltrFirm *FiltrFirm() const { return fFiltrFirm; }
    TVantelButton *btnRemove() const { return fBtnRemove; }
    QMenu *BrowserPopupMenu() const { return fPopup; }
    QAction *Usuwszystko2() const { return fUsun; }
    // The page of the card shown last.
    QString CardHTML() const { return fCardHTML; }
    double s2Procent() const { return fS2Procent; }
    double s3Procent() const { return fS3Procent; }

    // Deletes the selected company after the questions (nothing when the
    // list is empty).
    void UsunWybranaFirme();
    // A drop on the bin: only the company grid's drag deletes.
    void ImageKoszDragDrop(QObject *Source);
    // Shows the card of the current company, or hides list and card when
    // the list is empty.
    void RefreshCard();
    // Re-reads the companies and rebuilds the filter's combo boxes.
    void RefreshList();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShowFirst();
    void SetupColumns();
    void GridResize();
    void ApplyProportions();
    void SelectCompany(int idFirma);
    int CurrentCompany() const;
    void FocusGrid();

    bool FirstShow = true;
    double fS2Procent = 0;
    double fS3Procent = 0;
    QString sPathXSL;
    QString sPathINI;
    std::unique_ptr<TXmlTransormer> XmlTransormer;
    std::unique_ptr<TXslStylesheet> XSLDoc;
    QString fCardHTML;

    TVantelPanel *fPanelGlowny;
    QSplitter *fSplitter2;
    QSplitter *fSplitter3;
    QWidget *fKomunikaty;
    QWidget *fPnlGrid;
    TVantelDBGrid *fGrid;
    QWidget *fPanelPrawy;
    QWidget *fPanelParser;
    TVantelPanel *fPanelKosz;
    QLabel *fImageKosz;
    TVantelButton *fBtnRemove;
    QMenu *fPopup;
    QAction *fUsun;
    THTMLViewerIECh *fViewer;
    TFiltrFirm *fFiltrFirm = nullptr;
    bool fAdjusting = false;
    int fKeptCompany = -1;
};
