#pragma once

#include <QString>

class QAbstractButton;
class QWidget;

// A button in the program's look: green face, dark green when hot, darker
// green when pressed, white Arial caption.
QAbstractButton *makeShellButton(QWidget *parent, const QString &caption);
// Makes the button the one Enter presses.
void setDefaultShellButton(QAbstractButton *button);
