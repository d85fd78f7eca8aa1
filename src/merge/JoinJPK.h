#pragma once

#include "merge/MergeJob.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QRadioButton;
class QSplitter;
class QStackedLayout;
class QStandardItem;
class TDropArea;
class TFileBrowser;
class TGroupTreeModel;
class TGroupTreeView;
class THTMLViewerIECh;
class TPictureLabel;
class TRitchEditMessages;
class TVantelButton;
class TVantelDrawMenu;
class TVantelPanel;
class TWorkProgress;
class TXmlValidator;
struct TGroupDrop;

// The merge view: JPK_VAT files collected into groups, checked, previewed,
// merged into one document that goes straight into the database, and handed
// to the send view. Everything it reports goes into its message log.
//
// Long work (checks, previews, the merge and the store) runs on the
// user-interface thread in steps: each step reports which file it is at and
// how far it got in the progress line of the button bar, and lets pending
// window events run, so the window keeps repainting. While work runs the
// buttons are disabled and anything that would change the tree or start
// other work is refused; a selection changed meanwhile is checked when the
// work is over, and closing the program waits for its end.
class TJoinJPK : public QWidget {
    Q_OBJECT
public:
    explicit TJoinJPK(QWidget *parent = nullptr);
    ~TJoinJPK() override;

    // Adds the files to the selected node's group, or to a new group when
    // nothing is selected; selects and expands the group.
    void AddFiles(const QStringList &FilesList);
    // The selected group's files in tree order, or the one selected file, or
    // nothing; a selected group wins. With checkNodes the selection is
    // checked first.
    QStringList getTreeViewListFiles(bool checkNodes);
    // Splitter1: height of Komunikaty; Splitter2: width of PanelPrawy;
    // Splitter3: height of PanelKosz.
    void MoveSplitter(QSplitter *Splitter, int Location);

    // Stores a merged file and returns the new document key; throws
    // std::runtime_error on failure. The default is TAddDoc.
    using TStoreDoc = TMergeJob::StoreDoc;
    void setStoreDoc(TStoreDoc store) { storeDoc_ = std::move(store); }
    // The pause between the success lines of a merge and the removal of the
    // group (5 seconds).
    void setRemovalPause(int ms) { removalPauseMs_ = ms; }
    int lastDocumentId() const { return lastDocumentId_; }
    // The work file of the last merge (gone once it is stored).
    QString joinFile() const { return sJoinFile; }
    bool isBusy() const { return busy_; }

    TRitchEditMessages *messageBox() const { return RM; }
    TGroupTreeModel *model() const { return model_; }
    TGroupTreeView *TreeView1() const { return tree_; }
    TFileBrowser *FileBrowser() const;
    THTMLViewerIECh *HTMLViewerIECh() const { return viewer_; }
    TWorkProgress *progress() const { return progress_; }
    QWidget *Komunikaty() const { return komunikaty_; }
    QWidget *Grupy() const;
    QWidget *PanelPrawy() const { return panelPrawy_; }
    QWidget *PanelKosz() const;
    QWidget *Nodes() const { return nodes_; }
    QLabel *NazwaPliku() const { return nazwaPliku_; }
    QRadioButton *naglowek() const { return naglowek_; }
    QRadioButton *Sumy() const { return sumy_; }
    QRadioButton *vat7() const { return vat7_; }
    QSplitter *Splitter1() const { return splitter1_; }
    QSplitter *Splitter2() const { return splitter2_; }
    QSplitter *Splitter3() const { return splitter3_; }
    QMenu *PopupMenu1() const { return popup_; }
    // A button by its name (VantelButton1 ... VantelButton8).
    TVantelButton *button(const QString &name) const;
    // A menu item of the buttons' menus or of the tree's menu, by name.
    QAction *menuItem(const QString &name) const;

    int Splitter1Pos() const { return splitter1Position_; }
    int Splitter2Pos() const { return splitter2Position_; }
    double s1Procent() const { return s1Procent_; }
    double s2Procent() const { return s2Procent_; }
    double s3Procent() const { return s3Procent_; }

signals:
    // A merge finished and the user chose to go on to sending (after the
    // main window was asked for the send view).
    void sendViewRequested();

public slots:
    void JoinXML();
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

    void DodajGrupeClick();
    void DodajPlikiClick();
    void UsunWybranyClick();
    void UsunWszystkoClick();
    void RozwinGrupeClick();
    void RozwinWszystkoClick();
    void ZwinGrupeClick();
    void ZwinWszystkoClick();
    void SprawdzClick();
    // Checks the selected node (the current one among several).
    bool CheckNode();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Busy;
    friend class Busy;

    void buildPanels();
    void buildButtons();
    void buildMenus();
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption, const QString &hint,
                     void (TJoinJPK::*slot)());
    void InitColor();
    void loadGroups();
    void saveGroups();

    bool CheckFileNode(QStandardItem *file, bool show, int n, TXmlValidator &validator, qint64 base,
                       qint64 total, int index, int count);
    bool CheckGroupNode(QStandardItem *group);
    void ShowPreview(const QString &path);
    void previewFirstSelectedFile();
    void showDocList(std::optional<Busy> &busy, const QString &xsl, int lp, double share, int source);
    void PokazListe(bool sale);

    QStandardItem *selectedNode() const;
    QStandardItem *firstSelectedGroup() const;
    QStandardItem *firstSelectedFile() const;
    QList<QStandardItem *> selectedItems() const;
    void selectOnly(QStandardItem *item);
    void afterAdd(QStandardItem *group);
    void addPaths(QStandardItem *target, const QStringList &paths);
    void moveNodes(const QList<QStandardItem *> &items, QStandardItem *target);
    void removeItems(const QList<QStandardItem *> &items);
    void treeBecameEmptyCheck(bool clearLog);
    void showTree();
    bool acceptsDrop(const QMimeData *mime) const;
    void dropOnGroups(const TGroupDrop &drop);
    void dropOnBin(const TGroupDrop &drop);
    void closeFileBrowser(const QStringList &chosen, bool choose);
    void applyResizeRules();
    void recordShares();
    void focusTree();
    void pauseAfterMerge();
    bool refuseWhileBusy() const;

    // Folders, taken at creation.
    QString sPathXSD, sPathXSL, sPathJPK, sPathINI, sPathTMP, sPathEXE;
    QString sJoinFile;

    TRitchEditMessages *RM = nullptr;
    THTMLViewerIECh *viewer_ = nullptr;
    QPointer<TFileBrowser> fileBrowser_;
    TGroupTreeModel *model_ = nullptr;
    TGroupTreeView *tree_ = nullptr;
    TWorkProgress *progress_ = nullptr;
    TVantelDrawMenu *drawMenu_ = nullptr;

    TVantelPanel *panelBelkaGorna_ = nullptr;
    QSplitter *splitter1_ = nullptr, *splitter2_ = nullptr, *splitter3_ = nullptr;
    QWidget *komunikaty_ = nullptr;
    TDropArea *grupy_ = nullptr;
    QStackedLayout *grupyStack_ = nullptr;
    TPictureLabel *image2_ = nullptr;
    QWidget *panelPrawy_ = nullptr;
    QWidget *panelParser_ = nullptr;
    QStackedLayout *parserStack_ = nullptr;
    QLabel *imageParser_ = nullptr;
    QWidget *nodes_ = nullptr;
    QLabel *nazwaPliku_ = nullptr;
    QWidget *wybor_ = nullptr;
    QRadioButton *naglowek_ = nullptr, *sumy_ = nullptr, *vat7_ = nullptr;
    QWidget *web_ = nullptr;
    TDropArea *panelKosz_ = nullptr;
    QLabel *imageKosz_ = nullptr;
    QWidget *przyciski_ = nullptr;
    QList<TVantelButton *> buttons_;
    QMenu *popup_ = nullptr;
    QMenu *dodajMenu_ = nullptr;

    int splitter1Position_ = 230;
    int splitter2Position_ = 430;
    double s1Procent_ = 0, s2Procent_ = 0, s3Procent_ = 0;
    bool firstShow_ = true;
    bool busy_ = false;
    bool pendingCheck_ = false;
    bool suppressCheck_ = false;
    bool closeRequested_ = false;
    bool applyingSizes_ = false;
    int removalPauseMs_ = 5000;
    int lastDocumentId_ = 0;
    TStoreDoc storeDoc_;
    QString storeWarning_;
};
