#pragma once

#include <QWidget>

class QHBoxLayout;
class TVantelButton;

// The strip of buttons under a dialog ("ButtonPanel"): the program's
// buttons, 90 by 26, in a row, centred or at the right.
class TButtonStrip : public QWidget {
public:
    enum class Place { Centre, Right };
    TButtonStrip(QWidget *parent, int height, Place place);

    // A button in the program's look named name, after the others.
    TVantelButton *add(const QString &caption, const QString &name);

private:
    QHBoxLayout *row_;
    Place place_;
};
