#pragma once

#include "merge/GroupSorting.h"
#include "merge/MergeJob.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QSplitter;
class QStackedLayout;
class QStandardItem;
class TBackgroundTask;
class TDropArea;
class TFileBrowser;
class TGroupTreeController;
class TGroupTreeModel;
class TGroupTreeView;
class TJoinJPKCommands;
class TMergeAllRunner;
class TMergeRunner;
class TPathInit;
class TPictureLabel;
class TPreviewPane;
class TRitchEditMessages;
class TVantelPanel;
class TViewFrame;
class TWorkProgress;
class TdmJPK;
struct TGroupDrop;

// The merge view: JPK_VAT files collected into groups, checked, previewed,
// merged into one document that goes straight into the database, and handed
// to the send view. Everything it reports goes into its message log.
//
// The view lays out its parts and decides what may run when: the group tree
// (TGroupTreeController), the preview (TPreviewPane) and the merge
// (TMergeRunner). Long work (checks, previews, document lists, the merge
// and the store) runs off the GUI thread, one piece at a time, and reports
// to the progress line of the button bar by queued signals; "Przerwij"
// stops a check, a preview or a merge before its store. Meanwhile the
// buttons are disabled and nothing changes the tree; a selection changed
// meanwhile is checked once the work is over (a check in hand gives way to
// it at once), and a close waits for the end of the work.
class TJoinJPK : public QWidget {
    Q_OBJECT
public:
    // The folders and the data module (whose database a merge is stored
    // in, through a connection of the worker's own) must outlive the view.
    TJoinJPK(const TPathInit &paths, TdmJPK &dm, QWidget *parent = nullptr);
    ~TJoinJPK() override;

    // Sorts the files into groups by taxpayer, form and period (the
    // selected node's group takes the files of its own key; files that fit
    // no group go apart with the reason); one group touched is selected,
    // expanded and checked, several are checked one by one with a line each.
    void AddFiles(const QStringList &FilesList);
    // The selected group's files in tree order, or the one selected file, or
    // nothing; a selected group wins. With checkNodes the check of the
    // selection starts first.
    QStringList getTreeViewListFiles(bool checkNodes);
    // Splitter1: height of Komunikaty; Splitter2: width of PanelPrawy;
    // Splitter3: height of PanelKosz.
    void MoveSplitter(QSplitter *Splitter, int Location);

    // Stores a merged file (on a worker thread) and returns the new document
    // key; throws std::runtime_error on failure. The default is TAddDoc on a
    // connection of the worker's own to the data module's database.
    using TStoreDoc = TMergeJob::StoreDoc;
    void setStoreDoc(TStoreDoc store);
    // The pause between the success lines of a merge and the removal of the
    // group (5 seconds).
    void setRemovalPause(int ms);
    int lastDocumentId() const;
    // The work file of the last merge (gone once it is stored).
    QString joinFile() const;
    // Whether work is in hand (a check, a preview, a list or a merge).
    bool isBusy() const { return work_ != Work::None; }

    TRitchEditMessages *messageBox() const { return RM; }
    TFileBrowser *FileBrowser() const;
    int Splitter1Pos() const { return splitter1Position_; }
    int Splitter2Pos() const { return splitter2Position_; }
    double s2Procent() const;

signals:
    // A merge finished and the user chose to go on to sending; the main
    // window connects it.
    void sendViewRequested();
    // The work in hand is over.
    void workFinished();

public slots:
    void JoinXML();
    // "Scal wszystkie": every group with files merged in one go
    // (TMergeAllRunner), the group of files apart left out.
    void JoinAllXML();
    void PokazJakoListeDokumentowSprzedazy();
    void PokazJakoListeDokumentowZakupow();
    void PokazJakoXML();
    void PokazJakoTree();
    // Removes the selected nodes (no question).
    void RemoveTreeViewNode();
    void PrintMessages();
    void PrintHeaders();
    void ClearAndShowMessageWindow();
    void ClearAndHideMessageWindow();

    void dodajGrupeClick();
    // Opens the selected group's name for editing (F2 in the tree too).
    void zmienNazweClick();
    void dodajPlikiClick();
    void usunWybranyClick();
    void usunWszystkoClick();
    void rozwinGrupeClick();
    void rozwinWszystkoClick();
    void zwinGrupeClick();
    void zwinWszystkoClick();
    void sprawdzClick();
    // Checks the selected node (the current one among several); a check in
    // hand gives way.
    void CheckNode();
    // "Przerwij": stops the work in hand where it may be stopped.
    void cancelWork();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Work { None, Sort, Check, Preview, List, Merge, MergeAll };

    void buildPanels();
    void InitColor();

    void beginWork(Work work, const QString &text, bool cancellable);
    void endWork();
    bool closeAfterWork(QEvent *event);

    void showPreview(const QString &path);
    void previewFirstSelectedFile();
    void showDocList(const QString &file, const QString &xsl, int lp, double share, int source);
    void pokazListe(bool sale);

    void afterAdd(QStandardItem *group);
    void sortFiles(QStandardItem *target, const QStringList &paths);
    void afterSort(const TGroupSorting::Result &r);
    void dropOnGroups(const TGroupDrop &drop);
    void dropOnBin(const TGroupDrop &drop);
    void treeChanged();
    void closeFileBrowser(const QStringList &chosen, bool choose);
    void applyResizeRules();
    void recordShares();
    void focusTree();

    // Folders, taken at creation.
    QString sPathXSD, sPathXSL, sPathJPK, sPathINI, sPathTMP, sPathEXE;

    TBackgroundTask *task_ = nullptr;
    TGroupTreeModel *model_ = nullptr;
    TGroupTreeController *groups_ = nullptr;
    TMergeRunner *merger_ = nullptr;
    TMergeAllRunner *mergeAll_ = nullptr;
    Work work_ = Work::None;
    QPersistentModelIndex mergedGroup_;

    TRitchEditMessages *RM = nullptr;
    QPointer<TFileBrowser> fileBrowser_;
    TGroupTreeView *tree_ = nullptr;
    TPreviewPane *preview_ = nullptr;
    TJoinJPKCommands *commands_ = nullptr;
    TWorkProgress *progress_ = nullptr;

    TVantelPanel *panelBelkaGorna_ = nullptr;
    TViewFrame *frame_ = nullptr;
    QWidget *komunikaty_ = nullptr;
    TDropArea *grupy_ = nullptr;
    QStackedLayout *grupyStack_ = nullptr;
    TPictureLabel *image2_ = nullptr;
    TDropArea *panelKosz_ = nullptr;
    QLabel *imageKosz_ = nullptr;

    int splitter1Position_ = 230;
    int splitter2Position_ = 430;
    bool firstShow_ = true;
    bool applyingSizes_ = false;
};
