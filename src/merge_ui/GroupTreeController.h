#pragma once

#include "merge/GroupSorting.h"
#include "merge_ui/GroupDrop.h"

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QTimer>

#include <functional>

class QMimeData;
class QStandardItem;
class TBackgroundTask;
class TGroupTreeModel;
class TGroupTreeView;
class TRitchEditMessages;

// What the merge view does with its group tree: the groups file, the
// selection, adding, dropping, moving and removing nodes, expanding and
// collapsing, and the checks of files and groups, whose verdicts become the
// nodes' pictures and the log's lines. The view decides when (nothing that
// changes the tree runs while other work does); checks run on the view's
// background task.
class TGroupTreeController : public QObject {
    Q_OBJECT
public:
    TGroupTreeController(TGroupTreeModel *model, TGroupTreeView *tree, TRitchEditMessages *log,
                         QObject *parent = nullptr);

    void setPaths(const QString &sPathXSD, const QString &sPathINI);

    // The groups file sPathINI + "grupy.xml": loaded when it passes the
    // structure check, saved as it is (errors ignored).
    void loadGroups();
    void saveGroups();

    // Selected items in tree order: groups by row, files after their group.
    QList<QStandardItem *> selectedItems() const;
    // The current item when it is selected, else the first selected one.
    QStandardItem *selectedNode() const;
    QStandardItem *firstSelectedGroup() const;
    QStandardItem *firstSelectedFile() const;
    void selectOnly(QStandardItem *item);
    // The selected group's files, or the one selected file, or nothing.
    QStringList selectedFiles() const;

    // Sorts the JPK files among paths into groups by their keys
    // (TGroupSorting): the keys are read on the task, then the files are
    // placed and done gets what happened (nothing is placed after a
    // cancel). target: the node dropped on or selected, or null.
    void sortIn(QStandardItem *target, const QStringList &paths, TBackgroundTask *task,
                std::function<void(const TGroupSorting::Result &)> done);
    // The paths a drop of files brings (folders opened, for the desktop's).
    QStringList droppedPaths(const TGroupDrop &drop, QObject *browserList) const;
    QStandardItem *addGroup();
    // Whether a drop onto the groups or the bin brings something for them.
    bool acceptsDrop(const QMimeData *mime) const;
    bool acceptsBinDrop(const QMimeData *mime) const;
    // A drop of tree nodes onto the tree or the group panel: the files move
    // to the group under the pointer (or a new one), as the user put them.
    // The group touched, or null.
    QStandardItem *drop(const TGroupDrop &drop);
    static bool isNodeDrop(const TGroupDrop &drop);
    // A drop onto the bin: true when it took tree nodes (removed, no
    // question); false for anything else.
    bool dropOnBin(const TGroupDrop &drop);
    // Removes the items (a group with its files); false when the tree is
    // empty afterwards.
    bool removeItems(const QList<QStandardItem *> &items);
    void removeAll();
    bool isEmpty() const;

    void expandGroupOfSelection();
    // Collapses the selected node's group; with selectGroup a selected file
    // hands the selection to its group first.
    void collapseGroupOfSelection(bool selectGroup);

    // Checks a node: a file against its schema (with show, a correct file's
    // path goes to done for its preview), a group file by file and then its
    // headers. The lines go to the log as each file is done; done runs at
    // the end (also after a cancel), with the path to preview or empty.
    void check(QStandardItem *node, bool show, TBackgroundTask *task,
               std::function<void(const QString &previewPath)> done);
    // Checks several groups one after another, each file against its
    // schema and then the group's headers; the pictures follow, and the log
    // gets one line per group (of lines, the summary of what was added
    // before them). The group of files that fit no group is not checked.
    void checkGroups(const QList<QStandardItem *> &groups, const QStringList &lines, TBackgroundTask *task,
                     std::function<void()> done);
    // The log's lines telling what sorting did.
    static QStringList sortLines(const TGroupSorting::Result &r);

    // Whether the selection differs from the one checked last (or settled).
    bool selectionChangedSinceCheck() const;
    // The selection as it is needs no check (after the program changed it).
    void settleSelection();

signals:
    // The selection differs from the one checked last; sent once the
    // selection has settled (after the event that changed it).
    void selectionNeedsCheck();

private:
    QList<QPersistentModelIndex> selectionNow() const;
    QStandardItem *moveNodes(const QList<QStandardItem *> &items, QStandardItem *target);
    void checkFile(QStandardItem *file, bool show, TBackgroundTask *task,
                   std::function<void(const QString &)> done);
    void checkGroup(QStandardItem *group, TBackgroundTask *task, std::function<void(const QString &)> done);

    TGroupTreeModel *model_;
    TGroupTreeView *tree_;
    TRitchEditMessages *log_;
    QString sPathXSD;
    QString sPathINI;
    QList<QPersistentModelIndex> checked_;
    // The group whose whole verdict the log shows, if any.
    QPersistentModelIndex loggedGroup_;
    QStringList loggedLines_; // the log as that verdict left it
    QTimer selectionSettled_;
};
