/*
 * Makes push buttons of one fixed size and style and hands them out as QAbstractButton, so callers
 * need not know the concrete class.
 */
#include "shell/ShellButton.h"

#include <QPushButton>

QAbstractButton *makeShellButton(QWidget *parent, const QString &caption) {
    auto *b = new QPushButton(caption, parent);
    b->setFixedSize(80, 25);
    b->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgb(70,187,81); color: white; border: none; font-family: Arial; "
        "font-size: 13px; } QPushButton:hover { background: rgb(20,46,22); } "
        "QPushButton:pressed { background: rgb(32,81,28); } QPushButton:focus { border: 1px dotted white; "
        "}"));
    return b;
}

void setDefaultShellButton(QAbstractButton *button) {
    // Only a QPushButton can be a default button; any other kind is left alone.
    if (auto *pb = qobject_cast<QPushButton *>(button))
        pb->setDefault(true);
}
