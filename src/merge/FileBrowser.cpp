/*
 * Shows a folder tree beside a list of the chosen folder's XML files. A change of the tree's
 * current folder leads through showFolder to the list's root. Confirming (button or double click)
 * and closing (button or Escape) both hide the widget and store the folder, then run onChoose with
 * the selected paths or onClose. The first show reads the stored folder back, so sPathINI and the
 * first-show callbacks have to be set before it.
 */
#include "merge/FileBrowser.h"

#include "jpkxml/ListToXML.h"
#include "jpkxml/XMLToList.h"
#include "shell/Consts.h"
#include "shell/ShellButton.h"
#include "widgets/VantelButton.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// The length test keeps a lone "/" whole, so the root folder never becomes an empty string;
// "/home/" becomes "/home".
QString withoutTrailingSeparator(QString p) {
    while (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\'))))
        p.chop(1);
    return p;
}

// The file list's column titles in the program's language.
class TFileListModel : public QFileSystemModel {
public:
    using QFileSystemModel::QFileSystemModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Only the horizontal display text is replaced; alignment, icons and any further column
        // still come from the base class. The numbers follow QFileSystemModel's fixed column
        // order.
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
};

// A plain child widget does not paint its palette's Window colour by itself, hence the switch to
// automatic background filling.
void fill(QWidget *w, const QColor &c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}
} // namespace

TFileBrowser::TFileBrowser(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FileBrowser"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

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

    // Folders, hidden ones included, from the root of the file system.
    dirModel_ = new QFileSystemModel(this);
    dirModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::Drives);
    dirModel_->setRootPath(QDir::rootPath());
    dirTree_ = new QTreeView(dirPanel_);
    dirTree_->setObjectName(QStringLiteral("VirtualExplorerTreeview1"));
    dirTree_->setModel(dirModel_);
    // Column 0, the name, stays; the size, kind and date columns would only take width from the
    // tree.
    for (int c = 1; c < dirModel_->columnCount(); ++c)
        dirTree_->hideColumn(c);
    dirTree_->setHeaderHidden(true);
    dirTree_->setRootIsDecorated(true);
    auto *dl = new QVBoxLayout(dirPanel_);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(dirTree_);

    // The files of the chosen folder: the quick filter keeps "*.XML" in any
    // letter case (name filters ignore case unless told otherwise).
    fileModel_ = new TFileListModel(this);
    fileModel_->setFilter(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    fileModel_->setNameFilters({QStringLiteral("*.XML")});
    // With this off, files that don't match the filter are hidden instead of being shown greyed
    // out.
    fileModel_->setNameFilterDisables(false);
    fileList_ = new QTreeView(filePanel_);
    fileList_->setObjectName(QStringLiteral("VirtualExplorerEasyListview1"));
    fileList_->setModel(fileModel_);
    fileList_->setRootIsDecorated(false);
    fileList_->setItemsExpandable(false);
    fileList_->setSortingEnabled(true);
    fileList_->sortByColumn(0, Qt::AscendingOrder);
    fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Files can be dragged out of the list as copies, but nothing can be dropped into it.
    fileList_->setDragEnabled(true);
    fileList_->setDragDropMode(QAbstractItemView::DragOnly);
    fileList_->setDefaultDropAction(Qt::CopyAction);
    fileList_->hideColumn(2); // the kind of file says nothing here: all are XML
    // The section must exist before its mode is set, so this comes after setModel. The name column
    // takes the spare width, which is why the last section's own stretching is turned off.
    fileList_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    fileList_->header()->setStretchLastSection(false);
    auto *fl = new QVBoxLayout(filePanel_);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->addWidget(fileList_);

    // setModel gives the view a new selection model, so this connection has to come after it. It
    // reacts to the current index, so moving by keyboard changes the folder as well as a click.
    connect(dirTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    showFolder(dirModel_->filePath(current));
            });
    connect(fileList_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!fileModel_->isDir(index))
            okClick();
    });

    buttonPanel_ = new QWidget(this);
    buttonPanel_->setObjectName(QStringLiteral("ButtonPanel"));
    buttonPanel_->setFixedHeight(36);
    auto *bl = new QHBoxLayout(buttonPanel_);
    bl->setContentsMargins(8, 4, 8, 4);
    bl->setSpacing(12);
    bl->addStretch(1);
    ok_ = makeShellButton(buttonPanel_, QStringLiteral("Wybierz"));
    ok_->setObjectName(QStringLiteral("ok"));
    cancel_ = makeShellButton(buttonPanel_, QStringLiteral("Zamknij"));
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setCancel(true);
    for (TVantelButton *b : {ok_, cancel_}) {
        b->setFixedSize(90, 26);
        bl->addWidget(b);
    }
    layout->addWidget(buttonPanel_);
    connect(ok_, &TVantelButton::OnClick, this, &TFileBrowser::okClick);
    connect(cancel_, &TVantelButton::OnClick, this, &TFileBrowser::cancelClick);

    // The tree starts with 300 of 700 pixels, a share of about 0.43, which resizeEvent then keeps.
    splitter_->setSizes({300, 400});
    resize(700, 350);
    s1Procent_ = 300.0 / 700.0;
    // Dragging the handle sets a new share; resizing_ keeps the sizes that resizeEvent sets from
    // being taken for the user's choice.
    connect(splitter_, &QSplitter::splitterMoved, this, [this] {
        if (!resizing_ && width() > 0)
            s1Procent_ = double(dirPanel_->width()) / double(width());
    });
    InitColor();
}

// Covers a browser destroyed while still open. The child widgets still exist in this body, so the
// current folder can be read.
TFileBrowser::~TFileBrowser() {
    saveLastPath();
}

void TFileBrowser::InitColor() {
    fill(this, Qt::white);
    fill(buttonPanel_, Qt::white);
    paintShellButton(ok_);
    paintShellButton(cancel_);
}

void TFileBrowser::saveLastPath() const {
    // Before the first show the stored folder has not been read yet, and saving would overwrite it
    // with an empty one.
    if (sPathINI.isEmpty() || firstShow_)
        return; // never shown: nothing new to remember
    const QStringList list{QStringLiteral("LastPath=") + currentFolder()};
    TListToXML(list).SaveToFile(sPathINI + Consts::LastPathXml);
}

QString TFileBrowser::currentFolder() const {
    const QModelIndex current = dirTree_->currentIndex();
    return current.isValid() ? withoutTrailingSeparator(dirModel_->filePath(current)) : QString();
}

// A file's path selects the folder that holds it. An empty path or one that no longer exists
// changes nothing, so callers can try several paths in turn.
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
    dirTree_->scrollTo(index);
    // Setting the current index already shows the folder through currentChanged, but not when the
    // index was current before; this call covers that case.
    showFolder(folder);
}

void TFileBrowser::showFolder(const QString &folder) {
    // The model watches the folder it shows; a folder gone from the disk
    // leaves nothing watched.
    if (!QFileInfo(folder).isDir()) {
        fileList_->setRootIndex(QModelIndex());
        fileModel_->setRootPath(QString());
        return;
    }
    // setRootPath returns the folder's index in the model, and the view must be rooted there to
    // list that folder's content.
    fileList_->setRootIndex(fileModel_->setRootPath(folder));
}

QStringList TFileBrowser::selectedPaths() const {
    QStringList paths;
    // Asking for column 0 gives one index per selected row, so no path appears twice.
    for (const QModelIndex &i : fileList_->selectionModel()->selectedRows(0))
        paths << withoutTrailingSeparator(fileModel_->filePath(i));
    return paths;
}

// The callback comes last and finds the browser hidden and the folder stored. With nothing
// selected it gets an empty list.
void TFileBrowser::okClick() {
    const QStringList paths = selectedPaths();
    hide();
    saveLastPath();
    if (onChoose)
        onChoose(paths);
}

void TFileBrowser::cancelClick() {
    hide();
    saveLastPath();
    if (onClose)
        onClose();
}

void TFileBrowser::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!firstShow_)
        return;
    // Cleared before the work starts, so a further show event during the callbacks can't repeat
    // it.
    firstShow_ = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (onFirstShowStart)
        onFirstShowStart();
    QStringList list;
    if (!sPathINI.isEmpty() && TXMLToList::XMLToList(list, sPathINI + Consts::LastPathXml)) {
        // Only the first "=" separates name and value: "LastPath=/a=b" gives "/a=b".
        for (const QString &line : list)
            if (line.section(QLatin1Char('='), 0, 0) == QLatin1String("LastPath"))
                sSelectedPath = line.section(QLatin1Char('='), 1);
    }
    // The default folder: the user's home.
    setSelectedPath(QDir::homePath());
    // Comes after the home folder, which stays selected when the stored path is empty or gone.
    setSelectedPath(sSelectedPath);
    QApplication::restoreOverrideCursor();
    if (onFirstShowDone)
        onFirstShowDone();
}

void TFileBrowser::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    resizing_ = true;
    // At a share of 300/700, a width of 1000 gives the tree 429 pixels; the list gets the rest
    // less the handle, and never a negative size.
    const int dir = qRound(width() * s1Procent_);
    splitter_->setSizes({dir, qMax(0, splitter_->width() - dir - splitter_->handleWidth())});
    resizing_ = false;
}

void TFileBrowser::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancelClick();
        return;
    }
    QWidget::keyPressEvent(event);
}
