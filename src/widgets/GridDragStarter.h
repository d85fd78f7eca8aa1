#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

class QAbstractItemView;

// Starts a drag of a list's current row (onto a bin) as soon as the pressed
// mouse moves inside the list: the row's key travels under the given MIME
// type. Installed on the list's viewport; lives as long as the list.
class TGridDragStarter : public QObject {
public:
    // key: the current row's key, or <= 0 when there is none to drag.
    TGridDragStarter(QAbstractItemView *view, QString mimeType, std::function<int()> key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *view_;
    // Compared by address only: events reach it while the list is being
    // destroyed, when it is a list no more.
    const QObject *viewport_;
    QString mimeType_;
    std::function<int()> key_;
    QPoint start_;
    bool armed_ = false;
};
