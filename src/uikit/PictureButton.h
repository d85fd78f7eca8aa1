#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A flat button drawn from three pictures: normal, hot and pressed.
class TPictureButton : public QAbstractButton {
    Q_OBJECT
public:
    TPictureButton(const QPixmap &normal, const QPixmap &hot, const QPixmap &pressed,
                   QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPixmap normal_, hot_, pressed_;
    bool hover_ = false;
};
