#pragma once

#include <QPoint>
#include <QWidget>

class QLabel;
class TPictureButton;

// The title strip of the program's borderless windows: NamePanel (26 pixels,
// dark green) holding NameChildPanel (25 pixels, green, white caption); a
// press on it drags the window. With a close button it closes the window.
class TTitleStrip : public QWidget {
    Q_OBJECT
public:
    explicit TTitleStrip(const QString &caption, bool closeButton, QWidget *parent = nullptr);

    QWidget *NameChildPanel() const { return child_; }
    TPictureButton *JvCloseButton() const { return close_; }

signals:
    void closeClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *child_;
    QLabel *caption_;
    TPictureButton *close_ = nullptr;
    QPoint dragOffset_;
    bool manualDrag_ = false;
};

// Starts the system move of the window under a press; false when the
// platform cannot (the caller may then move the window itself).
bool startWindowMove(QWidget *window);
