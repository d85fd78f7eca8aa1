#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class TBackgroundTask;
class TFiltrFirm;
class THTMLViewerIECh;
class TPathInit;
class TVantelButton;
class TVantelDBGrid;
class TVantelPanel;
class TViewFrame;
class TWorkProgress;
class TXmlTransormer;
class TXslStylesheet;
class TdmJPK;

// The companies view: the companies whose documents are stored (NIP and
// full name), the selected company's card rendered by jpk-subject.xsl, the
// filter bar, and the deletion of a company with its documents (button,
// pop-up item, or a drag of the list onto the bin). Docked into the main
// window. The deletion runs off the GUI thread (the cascade takes every
// row of the company's documents); meanwhile the deletion commands wait.
class TfrmFirmyBrow : public QWidget {
    Q_OBJECT
public:
    // The folders are copied; the data module (the connection and the
    // shared company list) must outlive the view.
    TfrmFirmyBrow(const TPathInit &paths, TdmJPK &dm, QWidget *parent = nullptr);
    ~TfrmFirmyBrow() override;

    TVantelDBGrid *grdData() const { return grid_; }
    QWidget *pnlGrid() const { return pnlGrid_; }
    QWidget *PanelParser() const { return panelParser_; }
    QWidget *PanelPrawy() const;
    TVantelPanel *PanelKosz() const { return panelKosz_; }
    QLabel *ImageKosz() const { return imageKosz_; }
    THTMLViewerIECh *HTMLViewerIECh() const { return viewer_; }
    TFiltrFirm *FiltrFirm() const { return filtrFirm_; }
    TVantelButton *btnRemove() const { return btnRemove_; }
    QMenu *BrowserPopupMenu() const { return popup_; }
    QAction *Usuwszystko2() const { return usun_; }
    // The page of the card shown last.
    QString CardHTML() const { return cardHTML_; }
    double s2Procent() const;
    double s3Procent() const;
    // A deletion is in hand.
    bool isBusy() const;

    // Deletes the selected company after the questions (nothing when the
    // list is empty); the deletion itself runs off the GUI thread.
    void usunWybranaFirme();
    // A drop on the bin: only the company grid's drag deletes.
    void ImageKoszDragDrop(QObject *Source);
    // Shows the card of the current company, or hides list and card when
    // the list is empty.
    void refreshCard();
    // Re-reads the companies and rebuilds the filter's combo boxes.
    void refreshList();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void formShowFirst();
    void setupColumns();
    void gridResize();
    void selectCompany(int idFirma);
    int currentCompany() const;
    void focusGrid();
    // After a deletion (a TFirmyDB::TDeleteResult): what it came to, the
    // lists re-read.
    void deleted(int idFirma, int result, const QString &error);

    bool FirstShow = true;
    QString sPathXSL;
    QString sPathINI;
    TdmJPK &dm_;
    std::unique_ptr<TXmlTransormer> XmlTransormer;
    std::unique_ptr<TXslStylesheet> XSLDoc;
    QString cardHTML_;

    TVantelPanel *panelGlowny_;
    TViewFrame *frame_;
    QWidget *komunikaty_;
    QWidget *pnlGrid_;
    TVantelDBGrid *grid_;
    QWidget *panelParser_;
    TVantelPanel *panelKosz_;
    QLabel *imageKosz_;
    TVantelButton *btnRemove_;
    QMenu *popup_;
    QAction *usun_;
    THTMLViewerIECh *viewer_;
    TFiltrFirm *filtrFirm_ = nullptr;
    TBackgroundTask *task_ = nullptr;
    TWorkProgress *progress_ = nullptr;
    bool adjusting_ = false;
    int keptCompany_ = -1;
};
