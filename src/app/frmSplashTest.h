#pragma once

#include <QDialog>

class QLabel;
class TPictureLabel;

// The splash window shown while the program starts, and again as the
// "O programie" window (then with its close cross).
class TfrmSplashTest : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSplashTest(QWidget *owner = nullptr);

    TPictureLabel *imgSplash() const { return imgSplash_; }
    TPictureLabel *imgZamknij() const { return imgZamknij_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *panel1_;
    TPictureLabel *imgSplash_;
    TPictureLabel *imgZamknij_;
};
