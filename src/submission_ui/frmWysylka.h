#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QRadioButton;
class QSplitter;
class QThread;
class TBatchJob;
class TdmJPK;
class TFiltrSend;
class THTMLViewerIECh;
class TPathInit;
class TRitchEditMessages;
class TVantelButton;
class TVantelDBGrid;
class TVantelDrawMenu;
class TVantelPanel;
class TXmlTransormer;
class TXslStylesheet;
struct TLogLine;

// The send view: every stored document of every company, marked and sent in
// a batch to the test or production gateway, their receipts (UPO) checked
// and shown, unsent documents deleted, a document exported to a file. The
// filter bar sits above the list, the message log above it on the left, the
// current document's details (send information, header, totals, VAT-7) and
// the bin on the right.
//
// Sending, the UPO checks and the export run on a thread of their own with
// a database connection of their own; the log fills document by document,
// the button bar says which document of how many is in hand, and the
// window stays usable meanwhile (the commands that would change documents
// or start other work wait until it is over). Closing the program during a
// batch stops it after the document in hand.
class TfrmWysylka : public QWidget {
    Q_OBJECT
public:
    // The folders are copied; the data module gives the connection and the
    // shared document list and must outlive the view.
    TfrmWysylka(const TPathInit &paths, TdmJPK &dm, QWidget *parent = nullptr);
    ~TfrmWysylka() override;

    // Re-reads the list and selects the document stored last (after a merge).
    void SelectLastDocument();
    // Work of the view's thread is running.
    bool isBusy() const { return thread_ != nullptr; }
    // The key of the current document; 0 when the list is empty.
    int CurrentDocument() const;
    // Makes the document with this key current (when the list shows it).
    bool SelectDocument(int id);

    TVantelDBGrid *dbgDokumenty() const { return grid_; }
    TFiltrSend *FiltrSend() const { return filtrSend_; }
    TRitchEditMessages *messageBox() const { return RM; }
    THTMLViewerIECh *HTMLViewerIECh() const { return viewer_; }
    QCheckBox *checkWysylkaTestowa() const { return testowa_; }
    QMenu *AllPopupMenu() const { return popup_; }
    QLabel *ImageKosz() const { return imageKosz_; }
    QWidget *pnlGrid() const { return pnlGrid_; }
    QWidget *PanelParser() const { return parser_; }
    QWidget *Komunikaty() const { return komunikaty_; }
    QWidget *PanelPrawy() const { return panelPrawy_; }
    QWidget *PanelKosz() const { return panelKosz_; }
    QSplitter *Splitter1() const { return splitter1_; }
    QSplitter *Splitter2() const { return splitter2_; }
    QSplitter *Splitter3() const { return splitter3_; }
    QRadioButton *rbInfo() const { return rbInfo_; }
    QRadioButton *rbNaglowek() const { return fRbNaglowek; }
    QRadioButton *rbSumy() const { return fRbSumy; }
    QRadioButton *rbVat7() const { return fRbVat7; }
    // A button by its name (btnWyslij, btnUPO, btnPokaz, btnZaznacz,
    // btnOdznacz, btnUsun, btnDrukuj, btnEksportuj).
    TVantelButton *button(const QString &name) const;
    // A menu item of the buttons' menus or of the list's menu, by name.
    QAction *menuItem(const QString &name) const;
    // The progress line of the button bar.
    QString progressText() const;
    // The page shown last in the detail panel.
    QString DetailHTML() const { return detailHTML_; }
    double s1Procent() const { return s1Procent_; }
    double s2Procent() const { return s2Procent_; }
    double s3Procent() const { return s3Procent_; }

public slots:
    void WyslijDoUrzeduSelected();
    void PobierzUPO();
    void PobierzUPOSelected();
    void PokazJakoListeDokumentowSprzedazy();
    void PokazJakoListeDokumentowZakupu();
    void ZaznaczAll();
    void ZaznaczNiewyslane();
    void ZaznaczWyslane();
    void OdznaczAll();
    void OdznaczNiewyslane();
    void OdznaczWyslane();
    void DeleteDoc();
    void DeleteSelectedDoc();
    void DelMessages();
    void PrintMessages();
    void PrintHeaders();
    void ExportDoPliku();
    // Shows the chosen detail of the current document.
    void allClick();
    // A click in the mark column toggles the row's mark.
    void dbgDokumentyCellClick(const QModelIndex &index);
    // A drop on the bin: the list deletes its current document, the message
    // log is emptied; other sources are ignored.
    void ImageKoszDragDrop(QObject *Source);
    // Re-reads the list, keeping the current document.
    void RefreshList();

signals:
    // Work of the view's thread is over (its results are shown).
    void jobFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPanels();
    void buildButtons();
    void buildMenus();
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption, const QString &hint,
                     void (TfrmWysylka::*slot)());
    void InitColor();
    void FormShow();
    void SetupColumns();
    void GridResize();
    void ApplyProportions();
    void ShowDocumentDetails();
    QString BuildSendInfoHtml(int row);
    QString WrapHtml(const QString &fragment);
    void ToggleSelection(int id);
    void Mark(int command);
    // After a batch: the list back on the remembered document, the log closed.
    void EndBatch(int remembered);
    void FocusGrid();
    void ShowOrHideList();

    // Checks of the commands; each writes its refusal.
    bool ListHasRows();
    bool AnySelected() const;
    bool AnySelectedSent() const;
    // Keys of the marked rows the list shows, in list order.
    // View rows of the marked documents.
    QList<int> MarkedRows() const;
    QList<int> MarkedDocuments() const;
    QVariant CurrentValue(const QString &field) const;
    QVariant RowValue(int viewRow, const QString &field) const;

    void StartJob(TBatchJob *job, std::function<void()> done);
    void JobProgress(int number, int count, int id);
    void JobFinished();
    void WriteLines(const QList<TLogLine> &lines);
    void SetBusy(bool busy);
    void ShowProgress(const QString &text, int done, int total);
    bool RefuseWhileBusy() const;

    QString sPathXSD, sPathJPK, sPathINI, sPathXSL, sPathTMP, sPathEXE;
    int Splitter1Position = 0, Splitter2Position = 0;
    double s1Procent_ = 0, s2Procent_ = 0, s3Procent_ = 0;
    bool FirstShow = true;
    std::unique_ptr<TXmlTransormer> XmlTransormer;
    std::unique_ptr<TXslStylesheet> XSLDoc;
    QString UpoCode;

    TdmJPK &dm_;
    TRitchEditMessages *RM = nullptr;
    THTMLViewerIECh *viewer_ = nullptr;
    TFiltrSend *filtrSend_ = nullptr;
    TVantelDBGrid *grid_ = nullptr;
    QSplitter *splitter1_ = nullptr, *splitter2_ = nullptr, *splitter3_ = nullptr;
    QWidget *komunikaty_ = nullptr;
    QWidget *panelLewy_ = nullptr;
    QWidget *pnlGrid_ = nullptr;
    QWidget *panelPrawy_ = nullptr;
    QWidget *parser_ = nullptr;
    QWidget *parserContent_ = nullptr;
    QWidget *panelKosz_ = nullptr;
    QLabel *imageKosz_ = nullptr;
    QRadioButton *rbInfo_ = nullptr, *fRbNaglowek = nullptr, *fRbSumy = nullptr, *fRbVat7 = nullptr;
    QWidget *przyciski_ = nullptr;
    QList<TVantelButton *> buttons_;
    QCheckBox *testowa_ = nullptr;
    QLabel *progressLabel_ = nullptr;
    QProgressBar *progressBar_ = nullptr;
    QMenu *popup_ = nullptr;
    TVantelDrawMenu *drawMenu_ = nullptr;
    QList<QAction *> workActions_; // refused while work runs
    QString detailHTML_;

    QThread *thread_ = nullptr;
    TBatchJob *job_ = nullptr;
    std::function<void()> fJobDone;
    std::function<QString(int number, int count, int id)> fJobTitle;
    QString jobError_; // what ended the last work early
    bool closeRequested_ = false;
    bool adjusting_ = false;
    int keptId_ = 0;
    QString exportFolder_;
};
