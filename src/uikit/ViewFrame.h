#pragma once

#include <QObject>

class QSplitter;
class QWidget;

// The frame the work views are built in. Splitter2 divides the left part
// from PanelPrawy; in PanelPrawy, Splitter3 divides the upper panel from
// the bin below it; with a message panel, the left part is Splitter1, the
// message panel on top of the list. The view puts its panels into the
// splitters, then calls finish().
//
// The frame keeps the message panel's height, PanelPrawy's width and the
// bin's height as shares of the view's size (s1Procent, s2Procent,
// s3Procent): a splitter the user moves records its new share, and
// applyShares() gives the sizes back after a resize.
class TViewFrame : public QObject {
    Q_OBJECT
public:
    // Thin: 3-pixel handles in the program's green (send and companies
    // views); Plain: the style's own handles (merge view).
    enum class Handles { Thin, Plain };

    // view: the view whose size the shares are of (it owns the frame);
    // host: the widget Splitter2 is made in (the caller lays it out).
    TViewFrame(QWidget *view, QWidget *host, bool messagePanel, Handles handles);

    QSplitter *splitter1() const { return splitter1_; } // null without a message panel
    QSplitter *splitter2() const { return splitter2_; }
    QSplitter *splitter3() const { return splitter3_; }
    QWidget *panelPrawy() const { return panelPrawy_; }
    // Without a message panel: the left part, first in Splitter2.
    void setLeft(QWidget *left);

    // Once the panels are in: the list, the upper right panel and the left
    // part take what the view gains; moved splitters record their shares.
    void finish();

    double s1Procent() const { return s1_; }
    double s2Procent() const { return s2_; }
    double s3Procent() const { return s3_; }
    void setShares(double s1, double s2, double s3);
    // The message panel's height, PanelPrawy's width and the bin's height
    // from the shares, each splitter sharing out its own present size.
    void applyShares();

private:
    QSplitter *makeSplitter(Qt::Orientation orientation, QWidget *parent, const char *name);

    QWidget *view_;
    Handles handles_;
    QSplitter *splitter1_ = nullptr;
    QSplitter *splitter2_ = nullptr;
    QSplitter *splitter3_ = nullptr;
    QWidget *panelPrawy_ = nullptr;
    double s1_ = 0, s2_ = 0, s3_ = 0;
};
