/*
 * Keeps the bin's pixmap matched to the label's size and to a drag hovering over it, with each
 * change redrawn through look().
 */
#include "uikit/BinLabel.h"

#include "uikit/Pictures.h"

#include <QDragEnterEvent>
#include <QDropEvent>

TBinLabel::TBinLabel(QWidget *parent) : QLabel(parent) {
    setAcceptDrops(true);
    setAlignment(Qt::AlignCenter);
    // The picture follows the panel, never the other way round.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void TBinLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    look(false);
}

void TBinLabel::dragEnterEvent(QDragEnterEvent *event) {
    // Returning without accepting refuses the drag, so no drop from that source reaches
    // dropEvent().
    if (accepts && !accepts(event->source()))
        return;
    event->acceptProposedAction();
    look(true);
}

void TBinLabel::dragLeaveEvent(QDragLeaveEvent *) {
    look(false);
}

void TBinLabel::dropEvent(QDropEvent *event) {
    // Qt sends no leave event after a drop, so the hover look is taken back here.
    look(false);
    event->acceptProposedAction();
    if (onDrop)
        onDrop(event->source());
}

void TBinLabel::look(bool hot) {
    setPixmap(Pictures::bin(width(), height(), hot));
}
