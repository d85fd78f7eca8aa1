#pragma once

#include <QDialog>

class QTextBrowser;
class TTitleStrip;

// The help window: a borderless, always-on-top window with the title strip
// and a read-only page of the program's HTML help.
class TShowHelp : public QDialog {
    Q_OBJECT
public:
    explicit TShowHelp(QWidget *owner = nullptr);

    // Shows the given HTML file modally.
    void ViewHtmlFile(const QString &HTMLFileName);
    // Loads the file without showing the window.
    void load(const QString &HTMLFileName);

    QTextBrowser *WebBrowser1() const { return browser_; }
    TTitleStrip *NamePanel() const { return namePanel_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    TTitleStrip *namePanel_;
    QTextBrowser *browser_;
};
