#pragma once

#include <QLabel>

// The words on the main window's title bar that say sending does not go to
// the Ministry's production gateway ("WYSYŁKA TESTOWA", the local
// gateway's address). Hidden when there are none.
class TTitleNote : public QLabel {
    Q_OBJECT
public:
    explicit TTitleNote(QWidget *parent);

    void setNote(const QString &note);
    // Keeps the note between x = left and x = right on the title bar.
    void place(int left, int right, int top, int height);
};
