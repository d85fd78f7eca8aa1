#pragma once

#include <QIcon>
#include <QList>
#include <QStandardItemModel>
#include <QStringList>

// The merge view's groups: level 0 items are groups ("Grupa JPK"), level 1
// items are files (the text is the full path). A path appears at most once
// in a group. Each item carries its picture index, 4 × level + state, which
// stands for its state; files whose file is missing are shown grey in
// italics.
class TGroupTreeModel : public QStandardItemModel {
    Q_OBJECT
public:
    enum TNodeState { nsNotChecked = 0, nsCorrect = 1, nsIncorrect = 2, nsMissing = 3 };
    // The picture index (ImageIndex = SelectedIndex) of an item.
    static constexpr int ImageIndexRole = Qt::UserRole + 1;
    // A group's key (TJpkGroupKey), once known: the files that join it.
    // Not kept in the groups file; found again from the files.
    static constexpr int GroupKeyRole = Qt::UserRole + 2;
    // Why a file fits no group (shown with its path).
    static constexpr int ReasonRole = Qt::UserRole + 3;
    // Mime type of items dragged inside the tree (or onto the bin).
    static inline const QString NodeMimeType = QStringLiteral("application/x-taliron-group-nodes");

    explicit TGroupTreeModel(QObject *parent = nullptr);
    ~TGroupTreeModel() override;

    // From now on the tree is written to `file` (grupy.xml, replaced whole)
    // after every change of its groups, files or names, so that an abrupt
    // end loses nothing; picture states do not count. Changes made in one
    // go are written once, when control returns to the event loop.
    void saveOnChange(const QString &file);
    // Writes a change not written yet.
    void flushSave();

    // The eight pictures, index 4 × level + state.
    void setImages(const QList<QIcon> &images);

    QStandardItem *AddGroup(const QString &text = QString());
    // Adds one path to the target: a group, a file (meaning its group), or
    // none (a new group). Only names whose extension in capitals is ".XML"
    // are taken; a path already in the group is not added again. Returns the
    // group (created or given), or null when nothing was touched; *added
    // tells whether the path went in.
    QStandardItem *AddFileToNode(QStandardItem *target, const QString &path, bool *added = nullptr);

    static int level(const QStandardItem *item);
    static bool isGroup(const QStandardItem *item) { return item && level(item) == 0; }
    static QStandardItem *groupOf(QStandardItem *item);
    // The files of a group, in tree order.
    static QStringList filesOf(const QStandardItem *group);
    static QStandardItem *findFile(const QStandardItem *group, const QString &path);

    static int state(const QStandardItem *item);
    // Sets the state (picture 4 × level + state). A file's new state goes
    // up to its group: incorrect when any of its files is incorrect or
    // missing, else not checked. A file checked again with the verdict it
    // had leaves its group's verdict (headers included) as it is.
    void setState(QStandardItem *item, int state);
    // A group's state from its files, as setState leaves it.
    void refreshGroupState(QStandardItem *group);
    // Every item back to "not checked".
    void resetStates();

    // "*.xml" in any letter case.
    static bool IsJpkFileName(const QString &path);
    // Paths as the desktop drops them: a folder gives the JPK files directly
    // inside it (not those of its subfolders), in name order; anything else
    // stays as it is. Trailing separators are dropped.
    static QStringList ExpandDroppedPaths(const QStringList &paths);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A group can be renamed (not to an empty name); files cannot.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override {
        return Qt::MoveAction | Qt::CopyAction | Qt::LinkAction;
    }

    // The items a node drag carries (rows of this model, as encoded by mimeData).
    QList<QStandardItem *> itemsFromMime(const QMimeData *mime) const;

private:
    void scheduleSave();

    QList<QIcon> images_;
    QString saveFile_;
    bool savePending_ = false;
};
