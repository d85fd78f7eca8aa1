#pragma once

#include <QString>

class QWidget;
class TVantelButton;

// A button in the program's look: green face, dark green when hot, darker
// green when pressed, white Arial caption 13 pixels high.
TVantelButton *makeShellButton(QWidget *parent, const QString &caption);
// Colours an existing button the same way.
void paintShellButton(TVantelButton *button);
