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
class QRadioButton;
class QSplitter;
class TBackgroundTask;
class TdmJPK;
class TFiltrSend;
class THTMLViewerIECh;
class TPathInit;
class TRitchEditMessages;
class TSendBatch;
class TVantelButton;
class TVantelDBGrid;
class TVantelPanel;
class TViewFrame;
class TWysylkaCommands;
class TWysylkaDetails;
class TWysylkaList;
class TWorkProgress;
struct TBatchEvents;
struct TLogLine;

// The send view: every stored document of every company, marked and sent in
// a batch to the test or production gateway, their receipts (UPO) checked
// and shown, unsent documents deleted, a document exported to a file. The
// filter bar sits above the list, the message log above it on the left, the
// current document's details (send information, header, totals, VAT-7) and
// the bin on the right.
//
// Sending, the UPO checks and the export run on the view's TBackgroundTask
// with a database connection of their own; the log fills document by
// document, the progress line of the button bar says which document of how
// many is in hand, and the window stays usable meanwhile (the commands that
// would change documents or start other work wait until it is over).
// Closing the program during a batch stops it after the document in hand.
class TfrmWysylka : public QWidget {
    Q_OBJECT
public:
    // The folders and the data module (the connection and the shared
    // document list) must outlive the view.
    TfrmWysylka(const TPathInit &paths, TdmJPK &dm, QWidget *parent = nullptr);
    ~TfrmWysylka() override;

    // Re-reads the list and selects the document stored last (after a merge).
    void selectLastDocument();
    // Work of the view's task is running.
    bool isBusy() const;
    // While documents are being sent: what the close button asks instead of
    // the usual question; empty otherwise.
    QString closeQuestion() const;
    // The key of the current document; 0 when the list is empty.
    int currentDocument() const;
    // Makes the document with this key current (when the list shows it).
    bool selectDocument(int id);

    TVantelDBGrid *dbgDokumenty() const { return grid_; }
    TFiltrSend *FiltrSend() const { return filtrSend_; }
    TRitchEditMessages *messageBox() const { return RM; }
    THTMLViewerIECh *HTMLViewerIECh() const;
    QCheckBox *checkWysylkaTestowa() const { return testowa_; }
    // The banner shown while "Wysyłka Testowa" is ticked.
    // The strip that says where sending goes when it is not a filing.
    QLabel *testBanner() const { return banner_; }
    // The question before a production batch, naming the documents.
    static QString ProductionQuestion(const QStringList &documents);
    QMenu *AllPopupMenu() const;
    QLabel *ImageKosz() const { return imageKosz_; }
    QWidget *pnlGrid() const { return pnlGrid_; }
    QWidget *PanelParser() const;
    QWidget *Komunikaty() const { return komunikaty_; }
    QWidget *PanelPrawy() const;
    QWidget *PanelKosz() const { return panelKosz_; }
    QSplitter *Splitter1() const;
    QSplitter *Splitter2() const;
    QSplitter *Splitter3() const;
    QRadioButton *rbInfo() const;
    QRadioButton *rbNaglowek() const;
    QRadioButton *rbSumy() const;
    QRadioButton *rbVat7() const;
    // A button by its name (btnWyslij, btnPodpis, btnUPO, btnPokaz, btnZaznacz,
    // btnOdznacz, btnUsun, btnDrukuj, btnEksportuj).
    TVantelButton *button(const QString &name) const;
    // A menu item of the buttons' menus or of the list's menu, by name.
    QAction *menuItem(const QString &name) const;
    // The progress line of the button bar.
    QString progressText() const;
    // The page shown last in the detail panel.
    QString DetailHTML() const;
    double s1Procent() const;
    double s2Procent() const;
    double s3Procent() const;

public slots:
    void WyslijDoUrzeduSelected();
    // The other ways to sign (the "Podpis" menu): the marked documents with
    // income authorization data; the current document's trusted-profile
    // round trip, its unsigned metadata out, the signed file in, or the
    // waiting send given up.
    void WyslijDanymiAutoryzujacymi();
    void EksportujDoPodpisu();
    void ImportujPodpisany();
    void PorzucPodpis();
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
    // The current JPK_V7 document's declaration as the form, on A4 pages:
    // the print options window.
    void PrintDeclaration();
    void ExportDoPliku();
    // "Korekta": a correction of the current document, once filed.
    void Korekta();
    // The rows of the current document's company and period filed without
    // a KSeF number.
    void WierszeBezKSeF();
    // Shows the chosen detail of the current document.
    void allClick();
    // A click in the mark column toggles the row's mark.
    void dbgDokumentyCellClick(const QModelIndex &index);
    // A drop on the bin: the list deletes its current document, the message
    // log is emptied; other sources are ignored.
    void ImageKoszDragDrop(QObject *Source);
    // Re-reads the list, keeping the current document; not when it was read
    // within freshMs (0: always).
    void refreshList(qint64 freshMs = 0);

signals:
    // Work of the view's task is over (its results are shown).
    void jobFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr qint64 kFreshListMs = 1000;
    void buildPanels();
    void buildGrid();
    void InitColor();
    void FormShow();
    void ShowDocumentDetails();
    void ToggleSelection(int id);
    void mark(int command);
    // After a batch: the list back on the remembered document, the log closed.
    void endBatch(int remembered);
    void focusGrid();
    void setTestSend(bool test);
    // The marked documents may go to this gateway now (else the message
    // says why); their descriptions for the question.
    bool MayGo(const QList<int> &ids, bool test, QStringList *whose);
    // Runs a batch on the view's task.
    void startBatch(const std::shared_ptr<TSendBatch> &batch, const QList<int> &ids);
    QString SignatureRoot() const;
    void showOrHideList();

    // Checks of the commands; each writes its refusal.
    bool listHasRows();
    bool AnySelectedSent() const;

    // Work on the view's task: the progress line and the log follow the
    // events; done runs once it is over, the outcome shown.
    void startWork(const QString &title, int count, std::function<void()> work, std::function<void()> done,
                   bool cancellable = false);
    TBatchEvents batchEvents(std::function<QString(int number, int count, int id)> title);
    void workFinished();
    void writeLines(const QList<TLogLine> &lines);

    QString sPathXSD, sPathJPK, sPathINI, sPathXSL, sPathTMP, sPathEXE;
    bool FirstShow = true;
    QString UpoCode;

    const TPathInit &paths_;
    TdmJPK &dm_;
    TViewFrame *frame_ = nullptr;
    TRitchEditMessages *RM = nullptr;
    TFiltrSend *filtrSend_ = nullptr;
    TVantelDBGrid *grid_ = nullptr;
    TWysylkaList *list_ = nullptr;
    TWysylkaDetails *details_ = nullptr;
    QWidget *komunikaty_ = nullptr;
    QWidget *panelLewy_ = nullptr;
    QWidget *pnlGrid_ = nullptr;
    QWidget *panelKosz_ = nullptr;
    QLabel *imageKosz_ = nullptr;
    TWysylkaCommands *commands_ = nullptr;
    QCheckBox *testowa_ = nullptr;
    QLabel *banner_ = nullptr;

    TBackgroundTask *task_ = nullptr;
    TWorkProgress *progress_ = nullptr;
    std::function<void()> workDone_;
    // The document in hand as the progress line names it.
    QString workTitle_;
    bool sending_ = false;
    int workNumber_ = 0, workCount_ = 0;
    bool adjusting_ = false;
    int keptId_ = 0;
    QString exportFolder_;
};
