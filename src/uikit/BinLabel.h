#pragma once

#include <QLabel>

#include <functional>

class QObject;

// The bin of a view: a picture drawn to the size of its place that takes a
// drop (a row of a list dragged onto it) and turns red while one hovers.
class TBinLabel : public QLabel {
public:
    explicit TBinLabel(QWidget *parent = nullptr);

    // Told the drag's source when something is dropped.
    std::function<void(QObject *source)> onDrop;
    // Whether a drag from source may be dropped now; none: every drag.
    std::function<bool(QObject *source)> accepts;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void look(bool hot);
};
