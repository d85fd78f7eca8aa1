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

    TVantelDBGrid *grdData() const { return grid_; }
    QWidget *pnlGrid() const { return pnlGrid_; }
    QWidget *PanelParser() const { return panelParser_; }
    QWidget *PanelPrawy() const { return panelPrawy_; }
    TVantelPanel *PanelKosz() const { return panelKosz_; }
    QLabel *ImageKosz() const { return imageKosz_; }
    THTMLViewerIECh *HTMLViewerIECh() const { return viewer_; }
    TFiltrFirm *FiltrFirm() const { return filtrFirm_; }
    TVantelButton *btnRemove() const { return btnRemove_; }
    QMenu *BrowserPopupMenu() const { return popup_; }
    QAction *Usuwszystko2() const { return usun_; }
    // The page of the card shown last.
    QString CardHTML() const { return cardHTML_; }
    double s2Procent() const { return s2Procent_; }
    double s3Procent() const { return s3Procent_; }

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
    double s2Procent_ = 0;
    double s3Procent_ = 0;
    QString sPathXSL;
    QString sPathINI;
    std::unique_ptr<TXmlTransormer> XmlTransormer;
    std::unique_ptr<TXslStylesheet> XSLDoc;
    QString cardHTML_;

    TVantelPanel *panelGlowny_;
    QSplitter *splitter2_;
    QSplitter *splitter3_;
    QWidget *komunikaty_;
    QWidget *pnlGrid_;
    TVantelDBGrid *grid_;
    QWidget *panelPrawy_;
    QWidget *panelParser_;
    TVantelPanel *panelKosz_;
    QLabel *imageKosz_;
    TVantelButton *btnRemove_;
    QMenu *popup_;
    QAction *usun_;
    THTMLViewerIECh *viewer_;
    TFiltrFirm *filtrFirm_ = nullptr;
    bool adjusting_ = false;
    int keptCompany_ = -1;
};
