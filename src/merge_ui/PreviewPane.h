#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QRadioButton;
class QStackedLayout;
class TBackgroundTask;
class THTMLViewerIECh;

// The merge view's preview area (PanelParser): a background picture,
// covered while a file is previewed by Nodes: the file's path (NazwaPliku),
// the choice of what to show (wybor: naglowek "Nagłówek", Sumy "Sumy", vat7
// "VAT-7") and the HTML viewer in the box web. The page is made off the GUI
// thread, so even a file of hundreds of megabytes leaves the window
// responsive.
class TPreviewPane : public QWidget {
    Q_OBJECT
public:
    // owner: the window whose tree gets the focus back after each page.
    TPreviewPane(QWidget *owner, QWidget *parent);

    void setPathXSL(const QString &path) { sPathXSL = path; }

    // Shows the file's path and makes its page for the checked choice on
    // task; done runs once the page shows (or the work was cancelled).
    void showFile(const QString &path, TBackgroundTask *task, std::function<void()> done);
    // The background picture again.
    void hideFile();
    bool isShowingFile() const;
    // The choice takes no clicks while work runs.
    void setChoiceEnabled(bool enabled);
    // Prints the page shown.
    void Print();

signals:
    // A choice was clicked: the caller previews the selected file again.
    void choiceClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString sPathXSL;
    QStackedLayout *stack_;
    QLabel *imageParser_;
    QWidget *nodes_;
    QLabel *nazwaPliku_;
    QWidget *wybor_;
    QRadioButton *naglowek_;
    QRadioButton *sumy_;
    QRadioButton *vat7_;
    THTMLViewerIECh *viewer_;
};
