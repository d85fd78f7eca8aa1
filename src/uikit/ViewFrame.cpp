/*
 * Builds nested splitters from the constructor and converts between their pane sizes in pixels and
 * shares of the whole view. The caller fills the panes first, because finish() addresses them by
 * index. From then on a dragged handle writes s1_, s2_ or s3_, and applyShares() reads them back
 * into setSizes().
 */
#include "uikit/ViewFrame.h"

#include <QSplitter>
#include <QVBoxLayout>

TViewFrame::TViewFrame(QWidget *view, QWidget *host, bool messagePanel, Handles handles)
    : QObject(view), view_(view), handles_(handles) {
    splitter2_ = makeSplitter(Qt::Horizontal, host, "Splitter2");
    // Being a child of splitter2_, it becomes that splitter's first pane; PanelPrawy, made next,
    // therefore lands to its right.
    if (messagePanel)
        splitter1_ = makeSplitter(Qt::Vertical, splitter2_, "Splitter1");
    panelPrawy_ = new QWidget(splitter2_);
    panelPrawy_->setObjectName(QStringLiteral("PanelPrawy"));
    auto *right = new QVBoxLayout(panelPrawy_);
    right->setContentsMargins(0, 0, 0, 0);
    splitter3_ = makeSplitter(Qt::Vertical, panelPrawy_, "Splitter3");
    right->addWidget(splitter3_);
}

QSplitter *TViewFrame::makeSplitter(Qt::Orientation orientation, QWidget *parent, const char *name) {
    auto *s = new QSplitter(orientation, parent);
    s->setObjectName(QLatin1String(name));
    s->setChildrenCollapsible(false);
    if (handles_ == Handles::Thin) {
        s->setHandleWidth(3);
        s->setStyleSheet(QStringLiteral("QSplitter::handle { background: rgb(70,187,81); }"));
    }
    return s;
}

void TViewFrame::setLeft(QWidget *left) {
    // Index 0 puts it before PanelPrawy, which the constructor has already added.
    splitter2_->insertWidget(0, left);
}

void TViewFrame::finish() {
    if (splitter1_) {
        // A stretch factor for an index with no widget yet is ignored, so the panels must be in
        // place by now.
        splitter1_->setStretchFactor(0, 0);
        splitter1_->setStretchFactor(1, 1);
        connect(splitter1_, &QSplitter::splitterMoved, this, [this] {
            if (view_->height() > 0)
                s1_ = double(splitter1_->widget(0)->height()) / view_->height();
        });
    }
    splitter3_->setStretchFactor(0, 1);
    splitter3_->setStretchFactor(1, 0);
    splitter2_->setStretchFactor(0, 1);
    splitter2_->setStretchFactor(1, 0);
    connect(splitter2_, &QSplitter::splitterMoved, this, [this] {
        if (view_->width() > 0)
            s2_ = double(panelPrawy_->width()) / view_->width();
    });
    connect(splitter3_, &QSplitter::splitterMoved, this, [this] {
        if (view_->height() > 0)
            s3_ = double(splitter3_->widget(1)->height()) / view_->height();
    });
}

void TViewFrame::setShares(double s1, double s2, double s3) {
    s1_ = s1;
    s2_ = s2;
    s3_ = s3;
}

void TViewFrame::applyShares() {
    if (splitter1_) {
        const int logHeight = int(view_->height() * s1_);
        // With a view 600 high, s1_ 0.25, a splitter 580 high and a 3-pixel handle, the panes get
        // 150 and 580 - 150 - 3 = 427. qMax keeps a very small splitter from giving a negative
        // size.
        splitter1_->setSizes(
            {logHeight, qMax(0, splitter1_->height() - logHeight - splitter1_->handleWidth())});
    }
    const int rightWidth = int(view_->width() * s2_);
    splitter2_->setSizes({qMax(0, splitter2_->width() - rightWidth - splitter2_->handleWidth()), rightWidth});
    const int binHeight = int(view_->height() * s3_);
    splitter3_->setSizes({qMax(0, splitter3_->height() - binHeight - splitter3_->handleWidth()), binHeight});
}
