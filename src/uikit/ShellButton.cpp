/*
 * Styles buttons for the program: makeShellButton fixes the size at 80 by 25 and leaves colours
 * and font to paintShellButton, which gives face and gradient the same colour in each state, so
 * change them in pairs.
 */
#include "uikit/ShellButton.h"

#include "uikit/Look.h"
#include "widgets/VantelButton.h"

void paintShellButton(TVantelButton *b) {
    b->setColorFace(Look::Green);
    b->setColorGrad(Look::Green);
    b->setHotColorFace(Look::DarkGreen);
    b->setHotColorGrad(Look::DarkGreen);
    b->setSelectedColorFace(Look::Pressed);
    b->setSelectedColorGrad(Look::Pressed);
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(13);
    b->setFont(f);
    b->setFontColor(Qt::white);
}

TVantelButton *makeShellButton(QWidget *parent, const QString &caption) {
    auto *b = new TVantelButton(caption, parent);
    b->setFixedSize(80, 25);
    paintShellButton(b);
    return b;
}
