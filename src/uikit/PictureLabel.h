#pragma once

#include <QAbstractButton>
#include <QLabel>

// A picture that reports the mouse: the title bar's tabs and window buttons
// are pairs and triples of these, shown and hidden as the mouse moves.
class TPictureLabel : public QLabel {
    Q_OBJECT
public:
    explicit TPictureLabel(QWidget *parent = nullptr);

signals:
    void mouseEntered();
    void mouseLeft();
    void mousePressed(QMouseEvent *event);
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool pressed_ = false;
};
