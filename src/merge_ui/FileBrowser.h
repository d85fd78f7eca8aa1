#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QFileSystemModel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QSplitter;
class QTreeView;
class TVantelButton;

// The file browser the merge view docks into its message panel: a path
// field that takes a typed or pasted folder, shortcuts to the home folder,
// the folders files were last taken from and the mounted drives, a folder
// tree (hidden folders left out) and the list of the chosen folder's
// folders and JPK files ("*.XML", any letter case), several files
// selectable, both following changes on disk. The folder shown last is kept in
// "LastPath.xml" of the settings folder, the folders last used in
// "OstatnieFoldery.xml" (the same name=value format).
class TFileBrowser : public QWidget {
    Q_OBJECT
public:
    explicit TFileBrowser(QWidget *parent = nullptr);
    ~TFileBrowser() override;

    void setPathINI(const QString &sPath) { sPathINI = sPath; }
    // Shows the folder sPath (or the folder holding the file sPath) when it
    // exists; a folder that is gone leaves the browser where it is.
    void setSelectedPath(const QString &sPath);
    void InitColor();

    // The folder the tree shows as selected, without a trailing separator.
    QString currentFolder() const;
    // The selected entries of the file list, full paths without trailing
    // separators.
    QStringList selectedPaths() const;
    // The folders files were last chosen from, latest first.
    QStringList recentFolders() const { return recent_; }
    // Mounted drives worth offering: the root and what is mounted under
    // /media, /mnt or /run/media; "name (path)" and path pairs.
    static QList<QPair<QString, QString>> mountedDrives();

    // What the path field does on Enter: shows the folder (a file's folder,
    // with the file selected); false, and the field marked, when there is
    // no such folder.
    bool goToPath(const QString &typed);

    // Told by the merge view: what "Wybierz" hands over (the selected
    // paths, possibly none) and what "Zamknij" does.
    std::function<void(const QStringList &paths)> onChoose;
    std::function<void()> onClose;
    // Called on the first showing, before and after the folders are read.
    std::function<void()> onFirstShowStart;
    std::function<void()> onFirstShowDone;

    QTreeView *VirtualExplorerTreeview1() const { return dirTree_; }
    QTreeView *VirtualExplorerEasyListview1() const { return fileList_; }
    QFileSystemModel *dirModel() const { return dirModel_; }
    QFileSystemModel *fileModel() const { return fileModel_; }
    QWidget *DirPanel() const { return dirPanel_; }
    QSplitter *Splitter11() const { return splitter_; }
    TVantelButton *ok() const { return ok_; }
    TVantelButton *cancel() const { return cancel_; }
    QLineEdit *PathEdit() const { return pathEdit_; }
    TVantelButton *btnHome() const { return home_; }
    QMenu *RecentMenu() const { return recentMenu_; }
    QMenu *DrivesMenu() const { return drivesMenu_; }
    double s1Procent() const { return s1Procent_; }

public slots:
    void okClick();
    void cancelClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void revealCurrent();
    void showFolder(const QString &folder);
    // Double-click or Enter in the list: a folder opens, a file is chosen.
    void openEntry(const QModelIndex &index);
    void saveLastPath() const;
    void rememberFolder(const QString &folder);
    void fillRecentMenu();
    void fillDrivesMenu();
    void markPath(bool bad);

    QString sPathINI;
    QString sSelectedPath;
    QStringList recent_;
    QString revealFolder_;        // the folder the tree scrolls to while it loads
    bool revealOnResize_ = false; // the chosen folder comes back into view as the tree grows
    bool revealPosted_ = false;
    double s1Procent_ = 0.0;
    bool firstShow_ = true;
    bool resizing_ = false;

    QSplitter *splitter_;
    QWidget *dirPanel_;
    QWidget *filePanel_;
    QWidget *buttonPanel_;
    QTreeView *dirTree_;
    QTreeView *fileList_;
    QFileSystemModel *dirModel_;
    QFileSystemModel *fileModel_;
    TVantelButton *ok_;
    TVantelButton *cancel_;
    QWidget *pathPanel_;
    QLineEdit *pathEdit_;
    TVantelButton *home_;
    TVantelButton *recentButton_;
    TVantelButton *drivesButton_;
    QMenu *recentMenu_;
    QMenu *drivesMenu_;
};
