#pragma once

#include <QStringList>

#include <functional>

class QWidget;

// How the main window makes its three work views. The program entry plugs
// in the real views; a slot left empty gives an empty host, so the frame
// runs (and is tested) without them. Each function creates the view as a
// child of the panel it is given; the main window creates each view once.
struct TViewFactory {
    std::function<QWidget *(QWidget *parent)> JoinJPK;   // merge
    std::function<QWidget *(QWidget *parent)> Wysylka;   // send
    std::function<QWidget *(QWidget *parent)> FirmyBrow; // companies
    // After a merge the send view is shown and told to refresh its document
    // list and select the last document (the one just stored).
    std::function<void(QWidget *sendView)> selectLastDocument;
    // The question the close button asks instead of the usual one while the
    // send view has work a close would cut short; empty: the usual one.
    std::function<QString(QWidget *sendView)> closeQuestion;
    // Files the program was started with (from the desktop's "open with")
    // go into the merge view's tree.
    std::function<void(QWidget *mergeView, const QStringList &files)> openFiles;
};
