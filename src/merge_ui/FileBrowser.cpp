/*
 * Shows a folder tree beside the XML files of the current folder and hands the chosen paths to
 * onChoose. Typed paths, shortcuts, recent folders and opened subfolders go through
 * setSelectedPath, which moves the tree and has showFolder point the file list there; a move in
 * the tree reaches showFolder through currentChanged. The tree loads in the background, so the
 * three reveal members keep the current folder in view until the user acts in the tree. Stored
 * folders are read at the first show, so sPathINI must be set by then.
 */
#include "merge_ui/FileBrowser.h"

#include "uikit/ButtonStrip.h"
#include "uikit/Look.h"

#include "jpkxml/ListToXML.h"
#include "jpkxml/XMLToList.h"
#include "shell/Consts.h"
#include "shell/PolishPlural.h"
#include "uikit/ShellButton.h"
#include "widgets/VantelButton.h"
#include "widgets/VantelDrawMenu.h"

#include <QApplication>
#include <QCompleter>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSplitter>
#include <QStorageInfo>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QString withoutTrailingSeparator(QString p) {
    // Stops at one character so that the root "/" survives; "/data/jpk/" becomes "/data/jpk".
    while (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\'))))
        p.chop(1);
    return p;
}

const QString RecentFoldersXml = QStringLiteral("OstatnieFoldery.xml");
constexpr int RecentFoldersKept = 8;

QLocale polish() {
    QLocale l(QLocale::Polish, QLocale::Poland);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

// "693 bajty", "1017 bajtów", "12,5 kB"; "14 gru 2026 10:15".
QString polishSize(qint64 bytes) {
    return TPolishPlural::size(bytes);
}
QString polishTime(const QDateTime &t) {
    return polish().toString(t, QStringLiteral("d MMM yyyy HH:mm"));
}

// The file list in the program's language: column titles, sizes and dates
// in Polish (the model itself asks the system's locale).
class TFileListModel : public QFileSystemModel {
public:
    using QFileSystemModel::QFileSystemModel;
    // The columns are those of QFileSystemModel: 0 name, 1 size, 2 type, 3 date. Just the texts,
    // alignment and icons are replaced; the base model sorts by the real sizes and times, not by
    // these Polish texts.
    QVariant data(const QModelIndex &index, int role) const override {
        if (role == Qt::DisplayRole && index.isValid()) {
            if (index.column() == 1)
                return isDir(index) ? QString() : polishSize(size(index));
            if (index.column() == 3)
                return polishTime(lastModified(index));
        }
        if (role == Qt::TextAlignmentRole && index.column() == 1)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        // The system's icon theme may be missing: a folder must still look
        // like one.
        if (role == Qt::DecorationRole && index.isValid() && index.column() == 0) {
            // data is const and runs again and again while the view paints, so both icons are
            // fetched once, at first use, and kept in mutable members. A null folder icon stands
            // for both not being there yet.
            if (folderIcon_.isNull()) {
                folderIcon_ = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
                fileIcon_ = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
            }
            return isDir(index) ? folderIcon_ : fileIcon_;
        }
        return QFileSystemModel::data(index, role);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            switch (section) {
            case 0:
                return QStringLiteral("Nazwa");
            case 1:
                return QStringLiteral("Rozmiar");
            case 2:
                return QStringLiteral("Typ");
            case 3:
                return QStringLiteral("Data modyfikacji");
            default:
                break;
            }
        }
        return QFileSystemModel::headerData(section, orientation, role);
    }

private:
    mutable QIcon folderIcon_;
    mutable QIcon fileIcon_;
};

} // namespace

TFileBrowser::TFileBrowser(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FileBrowser"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The path row: a folder typed or pasted, and the shortcuts.
    pathPanel_ = new QWidget(this);
    pathPanel_->setObjectName(QStringLiteral("PathPanel"));
    auto *pathRow = new QHBoxLayout(pathPanel_);
    pathRow->setContentsMargins(6, 4, 6, 4);
    pathRow->setSpacing(6);
    auto *pathLabel = new QLabel(QStringLiteral("Folder:"), pathPanel_);
    pathEdit_ = new QLineEdit(pathPanel_);
    pathEdit_->setObjectName(QStringLiteral("PathEdit"));
    pathEdit_->setPlaceholderText(QStringLiteral("Wpisz lub wklej ścieżkę folderu i naciśnij Enter"));
    pathEdit_->setClearButtonEnabled(true);
    pathLabel->setBuddy(pathEdit_);
    // The completer has a model of its own with folders alone, so it offers no files and does not
    // disturb the root or filters of the tree and the list.
    auto *completion = new QFileSystemModel(this);
    completion->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    completion->setRootPath(QDir::rootPath());
    auto *completer = new QCompleter(completion, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    pathEdit_->setCompleter(completer);
    connect(pathEdit_, &QLineEdit::returnPressed, this, [this] { goToPath(pathEdit_->text()); });
    // textEdited comes from the user's typing and not from setText, so the red mark of a bad path
    // goes at the next keystroke; showFolder, which uses setText, clears the mark itself.
    connect(pathEdit_, &QLineEdit::textEdited, this, [this] { markPath(false); });
    pathRow->addWidget(pathLabel);
    pathRow->addWidget(pathEdit_, 1);
    // Buttons stand in the row in the order of the calls. The width follows the caption, so a text
    // 90 pixels wide gives a button of at least 126.
    auto shortcut = [this, pathRow](const QString &name, const QString &caption, const QString &hint) {
        TVantelButton *b = makeShellButton(pathPanel_, caption);
        b->setObjectName(name);
        b->setHint(hint);
        b->setFixedHeight(24);
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(caption) + 36);
        pathRow->addWidget(b);
        return b;
    };
    home_ = shortcut(QStringLiteral("btnHome"), QStringLiteral("Folder domowy"),
                     QStringLiteral("Pokazuje folder domowy"));
    recentButton_ = shortcut(QStringLiteral("btnRecent"), QStringLiteral("Ostatnie"),
                             QStringLiteral("Foldery, z których ostatnio dodano pliki"));
    drivesButton_ =
        shortcut(QStringLiteral("btnDrives"), QStringLiteral("Dyski"), QStringLiteral("Podłączone dyski"));
    connect(home_, &TVantelButton::OnClick, this, [this] { setSelectedPath(QDir::homePath()); });
    recentMenu_ = new QMenu(this);
    recentMenu_->setObjectName(QStringLiteral("RecentMenu"));
    recentButton_->setDropDownMenu(recentMenu_);
    recentButton_->setDropDownMenuOnly(true);
    // Filled anew each time it opens, so it shows the folders remembered since and greys those
    // that are gone; the drives menu does likewise with what is mounted at that moment.
    connect(recentMenu_, &QMenu::aboutToShow, this, &TFileBrowser::fillRecentMenu);
    drivesMenu_ = new QMenu(this);
    drivesMenu_->setObjectName(QStringLiteral("DrivesMenu"));
    drivesButton_->setDropDownMenu(drivesMenu_);
    drivesButton_->setDropDownMenuOnly(true);
    connect(drivesMenu_, &QMenu::aboutToShow, this, &TFileBrowser::fillDrivesMenu);
    auto *drawMenu = new TVantelDrawMenu(this);
    drawMenu->setProgramLook();
    layout->addWidget(pathPanel_);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("Splitter11"));
    splitter_->setChildrenCollapsible(false);
    dirPanel_ = new QWidget(splitter_);
    dirPanel_->setObjectName(QStringLiteral("DirPanel"));
    filePanel_ = new QWidget(splitter_);
    filePanel_->setObjectName(QStringLiteral("FilePanel"));
    splitter_->addWidget(dirPanel_);
    splitter_->addWidget(filePanel_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    layout->addWidget(splitter_, 1);

    // Folders from the root of the file system; hidden ones (settings and
    // caches) are no place for JPK files and only crowd the tree.
    dirModel_ = new TFileListModel(this);
    dirModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // The model starts reading the disk once it has a root path, and it reads folders further down
    // as they are needed.
    dirModel_->setRootPath(QDir::rootPath());
    dirTree_ = new QTreeView(dirPanel_);
    dirTree_->setObjectName(QStringLiteral("VirtualExplorerTreeview1"));
    dirTree_->setModel(dirModel_);
    for (int c = 1; c < dirModel_->columnCount(); ++c)
        dirTree_->hideColumn(c);
    dirTree_->setHeaderHidden(true);
    dirTree_->setRootIsDecorated(true);
    auto *dl = new QVBoxLayout(dirPanel_);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(dirTree_);

    // The files of the chosen folder: the quick filter keeps "*.XML" in any
    // letter case (name filters ignore case unless told otherwise). Its
    // folders come first, a double-click opens one; hidden ones stay out as
    // in the tree.
    fileModel_ = new TFileListModel(this);
    // AllDirs exempts folders from the name filter; with plain Dirs a folder would have to match
    // "*.XML" to be listed.
    fileModel_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    fileModel_->setNameFilters({QStringLiteral("*.XML")});
    // Files that do not match are left out; by default the model would show them greyed.
    fileModel_->setNameFilterDisables(false);
    fileList_ = new QTreeView(filePanel_);
    fileList_->setObjectName(QStringLiteral("VirtualExplorerEasyListview1"));
    fileList_->setModel(fileModel_);
    fileList_->setRootIsDecorated(false);
    // A folder in the list does not unfold in place: openEntry makes it the current folder
    // instead.
    fileList_->setItemsExpandable(false);
    fileList_->setSortingEnabled(true);
    fileList_->sortByColumn(0, Qt::AscendingOrder);
    fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    fileList_->setDragEnabled(true);
    // Files can be dragged out of the list and nothing can be dropped into it; copying is the
    // default, so a drag does not propose to move the file.
    fileList_->setDragDropMode(QAbstractItemView::DragOnly);
    fileList_->setDefaultDropAction(Qt::CopyAction);
    fileList_->hideColumn(2); // the kind of file says nothing here: all are XML
    fileList_->setUniformRowHeights(true);
    QHeaderView *header = fileList_->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // Size and date as wide as their longest Polish texts, titles included.
    const QFontMetrics fm(fileList_->font());
    const int pad = 24;
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->resizeSection(1, qMax(fm.horizontalAdvance(QStringLiteral("1023,9 KB")),
                                  fm.horizontalAdvance(QStringLiteral("Rozmiar"))) +
                                 pad);
    header->setSectionResizeMode(3, QHeaderView::Fixed);
    header->resizeSection(
        3, qMax(fm.horizontalAdvance(polishTime(QDateTime(QDate(2026, 12, 28), QTime(23, 59)))),
                fm.horizontalAdvance(QStringLiteral("Data modyfikacji"))) +
               pad);
    auto *fl = new QVBoxLayout(filePanel_);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->addWidget(fileList_);

    // revealFolder_ is the folder still awaited. While it is the tree's current one, a loaded
    // folder leads to another scroll, and the waiting ends when the awaited folder itself has
    // loaded, or has no index or is no longer current. For /a/b/c, the arrival of /a and /a/b
    // scrolls and waits on; that of /a/b/c scrolls once more and stops.
    connect(dirModel_, &QFileSystemModel::directoryLoaded, this, [this](const QString &loaded) {
        if (revealFolder_.isEmpty())
            return;
        const QModelIndex index = dirModel_->index(revealFolder_);
        if (index.isValid() && index == dirTree_->currentIndex())
            revealCurrent();
        if (loaded == revealFolder_ || !index.isValid() || index != dirTree_->currentIndex())
            revealFolder_.clear();
    });
    // Folders read in the background arrive in batches and are sorted after:
    // each moves the chosen folder down the tree.
    const auto follow = [this] {
        if (revealOnResize_)
            revealCurrent();
    };
    connect(dirModel_, &QAbstractItemModel::rowsInserted, this, follow);
    connect(dirModel_, &QAbstractItemModel::layoutChanged, this, follow);
    // Has to come after setModel, which gives the tree a new selection model; a connection to an
    // earlier one would stay silent.
    connect(dirTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    showFolder(dirModel_->filePath(current));
            });
    connect(fileList_, &QAbstractItemView::doubleClicked, this, &TFileBrowser::openEntry);
    // The list is watched for Enter. The tree needs two filters: keys arrive at the view itself,
    // mouse and wheel events at its viewport.
    fileList_->installEventFilter(this);
    dirTree_->installEventFilter(this);
    dirTree_->viewport()->installEventFilter(this);

    auto *strip = new TButtonStrip(this, 36, TButtonStrip::Place::Right);
    buttonPanel_ = strip;
    ok_ = strip->add(QStringLiteral("Wybierz"), QStringLiteral("ok"));
    cancel_ = strip->add(QStringLiteral("Zamknij"), QStringLiteral("cancel"));
    cancel_->setCancel(true);
    layout->addWidget(buttonPanel_);
    connect(ok_, &TVantelButton::OnClick, this, &TFileBrowser::okClick);
    connect(cancel_, &TVantelButton::OnClick, this, &TFileBrowser::cancelClick);

    splitter_->setSizes({300, 400});
    resize(700, 350);
    // The tree's share of the width, about 0.43 to begin with. Keeping a share and not pixels lets
    // resizeEvent divide any new width in the same way.
    s1Procent_ = 300.0 / 700.0;
    connect(splitter_, &QSplitter::splitterMoved, this, [this] {
        // Sizes set from within resizeEvent do not count as the user's move, and the width test
        // keeps the division from zero.
        if (!resizing_ && width() > 0)
            s1Procent_ = double(dirPanel_->width()) / double(width());
    });
    InitColor();
}

TFileBrowser::~TFileBrowser() {
    // Both buttons save the path too; this covers a browser destroyed while still open. The tree
    // can be asked here, as the base class deletes the child widgets after this body.
    saveLastPath();
}

void TFileBrowser::InitColor() {
    Look::fill(this, Qt::white);
    Look::fill(buttonPanel_, Qt::white);
    Look::fill(pathPanel_, Qt::white);
    for (TVantelButton *b : {ok_, cancel_, home_, recentButton_, drivesButton_})
        paintShellButton(b);
}

void TFileBrowser::markPath(bool bad) {
    QPalette pal = pathEdit_->palette();
    // The normal colour comes from this widget's palette, as the field's own may still hold the
    // red of an earlier mark.
    pal.setColor(QPalette::Text, bad ? QColor(200, 0, 0) : palette().color(QPalette::WindowText));
    pathEdit_->setPalette(pal);
    pathEdit_->setToolTip(bad ? QStringLiteral("Nie ma takiego folderu") : QString());
}

bool TFileBrowser::goToPath(const QString &typed) {
    QString path = typed.trimmed();
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2); // pasted with quotes
    if (path.startsWith(QLatin1String("file://")))
        path = QUrl(path).toLocalFile();
    // mid(1) drops the "~" and keeps the slash, so "~/jpk" is the home folder followed by "/jpk".
    // A form like "~name" is left as it stands.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    const QFileInfo fi(path);
    // A relative path is refused even when it exists, since its meaning would hang on the
    // process's working directory.
    if (path.isEmpty() || !fi.exists() || !fi.isAbsolute()) {
        markPath(true);
        return false;
    }
    markPath(false);
    setSelectedPath(fi.absoluteFilePath());
    // Comes after setSelectedPath, whose showFolder clears the list's selection and would undo
    // this one.
    if (fi.isFile()) {
        const QModelIndex file = fileModel_->index(fi.absoluteFilePath());
        if (file.isValid())
            fileList_->selectionModel()->select(file, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    }
    fileList_->setFocus();
    return true;
}

// Keeps the newest folder first and without repeats: with a, b, c remembered, choosing c gives c,
// a, b. Past eight folders the oldest drops out.
void TFileBrowser::rememberFolder(const QString &folder) {
    if (folder.isEmpty())
        return;
    recent_.removeAll(folder);
    recent_.prepend(folder);
    while (recent_.size() > RecentFoldersKept)
        recent_.removeLast();
    // Without a settings folder the list lives in memory alone.
    if (sPathINI.isEmpty())
        return;
    QStringList list;
    for (const QString &f : std::as_const(recent_))
        list << QStringLiteral("Folder=") + f;
    // The two strings are joined as they stand, so sPathINI has to end with a separator for the
    // file to land inside that folder.
    TListToXML(list).SaveToFile(sPathINI + RecentFoldersXml);
}

void TFileBrowser::fillRecentMenu() {
    recentMenu_->clear();
    for (const QString &folder : std::as_const(recent_)) {
        QAction *a = recentMenu_->addAction(QDir::toNativeSeparators(folder));
        // A folder that is gone, say on an unplugged drive, stays in the menu but cannot be
        // chosen; it works again once the folder is back.
        a->setEnabled(QFileInfo(folder).isDir());
        // Captures the folder by value, since the action fires after the loop variable is gone and
        // choosing files may reorder recent_.
        connect(a, &QAction::triggered, this, [this, folder] { setSelectedPath(folder); });
    }
    if (recent_.isEmpty())
        recentMenu_->addAction(QStringLiteral("Brak ostatnio używanych folderów"))->setEnabled(false);
}

QList<QPair<QString, QString>> TFileBrowser::mountedDrives() {
    QList<QPair<QString, QString>> drives;
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        const QString root = v.rootPath();
        // Offers the root and volumes mounted where Linux desktops and users commonly put drives:
        // "/media/user/USB" is listed, "/boot" is not.
        const bool offered = root == QDir::rootPath() || root.startsWith(QLatin1String("/media/")) ||
                             root.startsWith(QLatin1String("/mnt/")) ||
                             root.startsWith(QLatin1String("/run/media/"));
        if (!v.isValid() || !v.isReady() || !offered)
            continue;
        // A volume without a name of its own, where the display name is empty or just repeats the
        // path, goes by its last folder: "/mnt/backup" is listed as "backup (/mnt/backup)".
        const QString name = root == QDir::rootPath() ? QStringLiteral("System plików")
                             : v.displayName().isEmpty() || v.displayName() == root
                                 ? QFileInfo(root).fileName()
                                 : v.displayName();
        drives.append({name + QStringLiteral(" (") + root + QLatin1Char(')'), root});
    }
    return drives;
}

void TFileBrowser::fillDrivesMenu() {
    drivesMenu_->clear();
    for (const auto &[caption, root] : mountedDrives()) {
        // The lambda takes this copy; a structured binding cannot be captured before C++20.
        const QString folder = root;
        connect(drivesMenu_->addAction(caption), &QAction::triggered, this,
                [this, folder] { setSelectedPath(folder); });
    }
}

void TFileBrowser::saveLastPath() const {
    // The stored path is read at the first show, so a save before that would overwrite it unread.
    if (sPathINI.isEmpty() || firstShow_)
        return; // never shown: nothing new to remember
    const QStringList list{QStringLiteral("LastPath=") + currentFolder()};
    TListToXML(list).SaveToFile(sPathINI + Consts::LastPathXml);
}

// Goes by the tree and not by the path field, which may hold text typed but not yet entered. Empty
// when the tree has no current folder.
QString TFileBrowser::currentFolder() const {
    const QModelIndex current = dirTree_->currentIndex();
    return current.isValid() ? withoutTrailingSeparator(dirModel_->filePath(current)) : QString();
}

// A file stands for the folder it lies in. An empty path, or one that is neither a folder nor a
// file, changes nothing; showEvent counts on that when it tries the stored path after the home
// folder.
void TFileBrowser::setSelectedPath(const QString &sPath) {
    if (sPath.isEmpty())
        return;
    const QFileInfo fi(sPath);
    QString folder;
    if (fi.isDir())
        folder = fi.absoluteFilePath();
    else if (fi.isFile())
        folder = fi.absolutePath();
    else
        return;
    const QModelIndex index = dirModel_->index(folder);
    if (!index.isValid())
        return;
    dirTree_->setCurrentIndex(index);
    // Takes up the following again if a click, wheel turn or key in the tree had ended it.
    revealOnResize_ = true;
    revealCurrent();
    // The tree reads folders in the background: it scrolls again as the
    // folders above this one arrive.
    revealFolder_ = folder;
    // setCurrentIndex sends no signal when the folder is already current, so the list is set here
    // as well; this also brings the path field back to the folder after other text was typed in
    // it.
    showFolder(folder);
}

// Once the tree has laid out the rows just read (and has its size): a
// scroll at once would use the places of rows not yet there.
void TFileBrowser::revealCurrent() {
    // Rows arriving in a burst ask for many scrolls; the flag stays up until the timer fires, so
    // they share one.
    if (revealPosted_)
        return;
    revealPosted_ = true;
    QTimer::singleShot(0, this, [this] {
        revealPosted_ = false;
        // Read when the timer fires, so the scroll goes to the folder current by then. The flag is
        // tested as late, because the user may have moved in the tree in the meantime.
        const QModelIndex current = dirTree_->currentIndex();
        if (revealOnResize_ && current.isValid())
            dirTree_->scrollTo(current, QAbstractItemView::PositionAtCenter);
    });
}

void TFileBrowser::showFolder(const QString &folder) {
    // The model watches the folder it shows; a folder gone from the disk
    // leaves nothing watched.
    if (!QFileInfo(folder).isDir()) {
        fileList_->setRootIndex(QModelIndex());
        fileModel_->setRootPath(QString());
        return;
    }
    // The model's root path decides what is read and watched, not what the view displays; the view
    // needs the returned index as its root.
    fileList_->setRootIndex(fileModel_->setRootPath(folder));
    // The selection may hold files of the folder just left, which selectedPaths would still
    // return.
    fileList_->clearSelection();
    pathEdit_->setText(QDir::toNativeSeparators(withoutTrailingSeparator(folder)));
    markPath(false);
}

QStringList TFileBrowser::selectedPaths() const {
    QStringList paths;
    // selectedRows(0) gives one index a row, so a file comes once although all its cells are
    // selected.
    for (const QModelIndex &i : fileList_->selectionModel()->selectedRows(0))
        if (!fileModel_->isDir(i)) // a folder is opened, never added
            paths << withoutTrailingSeparator(fileModel_->filePath(i));
    return paths;
}

// Double-click and Enter both end here. A file leads to okClick, which takes the whole selection
// and not this entry alone.
void TFileBrowser::openEntry(const QModelIndex &index) {
    if (!index.isValid())
        return;
    if (fileModel_->isDir(index))
        setSelectedPath(fileModel_->filePath(index));
    else
        okClick();
}

void TFileBrowser::okClick() {
    // Has to be read before the selection is cleared below.
    const QStringList paths = selectedPaths();
    // The next opening starts with nothing chosen, so "Wybierz" there does
    // not bring the same files again.
    fileList_->clearSelection();
    fileList_->setCurrentIndex(QModelIndex());
    // With nothing selected the browser still closes and onChoose gets an empty list, but the
    // folder does not count as recently used.
    if (!paths.isEmpty())
        rememberFolder(currentFolder());
    // Hiding and saving come before the callback, so onChoose runs with the browser closed and the
    // path stored.
    hide();
    saveLastPath();
    if (onChoose)
        onChoose(paths);
}

// Reached from the button and from Escape. Closes as okClick does, but adds nothing to the recent
// folders and calls onClose in place of onChoose.
void TFileBrowser::cancelClick() {
    fileList_->clearSelection();
    fileList_->setCurrentIndex(QModelIndex());
    hide();
    saveLastPath();
    if (onClose)
        onClose();
}

// The stored folders are read at the first show; later shows find the browser as it was left.
void TFileBrowser::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!firstShow_)
        return;
    // From here on saveLastPath writes.
    firstShow_ = false;
    // Override cursors stack, so the restore below must be reached once for this call; a return in
    // between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (onFirstShowStart)
        onFirstShowStart();
    QStringList list;
    if (!sPathINI.isEmpty() && TXMLToList::XMLToList(list, sPathINI + Consts::LastPathXml)) {
        // section(..., 1) returns all that follows the first "=", so "LastPath=/data/a=b" gives
        // "/data/a=b". Without such a line sSelectedPath keeps what it held.
        for (const QString &line : list)
            if (line.section(QLatin1Char('='), 0, 0) == QLatin1String("LastPath"))
                sSelectedPath = line.section(QLatin1Char('='), 1);
    }
    list.clear();
    if (!sPathINI.isEmpty() && TXMLToList::XMLToList(list, sPathINI + RecentFoldersXml)) {
        // rememberFolder wrote the newest first, so appending keeps that order; the limit holds
        // for a longer file too.
        for (const QString &line : std::as_const(list))
            if (line.section(QLatin1Char('='), 0, 0) == QLatin1String("Folder") &&
                recent_.size() < RecentFoldersKept)
                recent_ << line.section(QLatin1Char('='), 1);
    }
    // The default folder: the user's home.
    setSelectedPath(QDir::homePath());
    // Comes second, so the home folder stays when the stored path is empty or no longer there.
    setSelectedPath(sSelectedPath);
    QApplication::restoreOverrideCursor();
    if (onFirstShowDone)
        onFirstShowDone();
}

// Gives the tree its share of the new width and the list what is left beside the handle: at
// 300/700 and a width of 1050 the tree gets 450. qMax keeps the list's part from going below zero
// in a very narrow window.
void TFileBrowser::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    resizing_ = true;
    const int dir = qRound(width() * s1Procent_);
    splitter_->setSizes({dir, qMax(0, splitter_->width() - dir - splitter_->handleWidth())});
    resizing_ = false;
}

// Events of the tree are watched and then passed on, while Enter in the list is used up here by
// returning true, so the view does not handle it as well.
bool TFileBrowser::eventFilter(QObject *watched, QEvent *event) {
    if (watched == dirTree_->viewport() || watched == dirTree_) {
        // The tree gets its size after the folder was chosen: the folder is
        // brought into view again until the user moves in the tree.
        switch (event->type()) {
        case QEvent::Resize:
            if (revealOnResize_)
                revealCurrent();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            // The user has taken over: later rows and resizes no longer scroll the tree, and a
            // scroll already posted finds the flag lowered and does nothing.
            revealOnResize_ = false;
            revealFolder_.clear();
            break;
        default:
            break;
        }
    }
    if (watched == fileList_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // With no current entry openEntry returns at once, and the key is used up all the
            // same.
            openEntry(fileList_->currentIndex());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFileBrowser::keyPressEvent(QKeyEvent *event) {
    // Plain Escape closes the browser if the focused child has left the key unhandled; with a
    // modifier it goes on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancelClick();
        return;
    }
    QWidget::keyPressEvent(event);
}
