#pragma once

#include <QDialog>
#include <QStringList>

class TVantelButton;
class QHBoxLayout;
class QTextEdit;
class TTitleStrip;

// What the message window TKomunikat and the question window TPotwierdzenie
// share: a borderless, always-on-top window with the title strip, the text
// box in the middle and a strip of buttons at the bottom.
class TMessageDialog : public QDialog {
    Q_OBJECT
public:
    // Adds Msg as the dialog's text. The text box starts with one empty line;
    // a one-line message gets one more above it, so it sits in the middle.
    void showMessages(const QString &Msg);

    // The lines of the text box.
    QStringList lines() const { return lines_; }

    TTitleStrip *NamePanel() const { return namePanel_; }
    QTextEdit *RichEdit1() const { return richEdit_; }
    QWidget *ButtonPanel() const { return buttonPanel_; }

protected:
    TMessageDialog(QWidget *owner, int height);
    TVantelButton *addButton(const QString &caption, int result);
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void fitText();

    TTitleStrip *namePanel_;
    QWidget *messagePanel_;
    QTextEdit *richEdit_;
    QWidget *buttonPanel_;
    QWidget *buttonChildPanel_;
    QHBoxLayout *buttons_;
    QStringList lines_{QString()};
    int designedHeight_ = 0;
};

// Places a top-level window in the middle of its owner's window, or of the
// screen when it has none.
void centreOn(QWidget *window, QWidget *owner);
