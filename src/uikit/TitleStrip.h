#pragma once

#include "widgets/VantelPanel.h"

class TPictureButton;

// The title strip of the program's borderless windows: NamePanel (26 pixels,
// dark green) holding NameChildPanel (25 pixels, green, white caption); a
// press on it drags the window. With a close button it closes the window.
class TTitleStrip : public TVantelPanel {
    Q_OBJECT
public:
    explicit TTitleStrip(const QString &caption, bool closeButton, QWidget *parent = nullptr);

    TVantelPanel *NameChildPanel() const { return child_; }
    TPictureButton *JvCloseButton() const { return close_; }

signals:
    void closeClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    TVantelPanel *child_;
    TPictureButton *close_ = nullptr;
};

// Starts the system move of the widget's window; false when the platform
// cannot.
bool startWindowMove(QWidget *window);
