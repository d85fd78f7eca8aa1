#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class THTMLViewerIECh;
class TTitleStrip;

// Shows one JPK file as a list of documents, a structure or raw XML, in a
// window of its own over the main window. A page made by a style sheet goes
// through a temporary HTML file that is deleted when the window closes.
//
// Making the page (BuildPage) needs no widgets, so a caller may run it off
// the GUI thread and show the result with ShowPage; PokazListeDokumentow
// does both in one go.
class TShowDocList : public QDialog {
    Q_OBJECT
public:
    // What the style sheet reads: the whole file (the structure view, and
    // the raw XML), or the header with the rows of one kind only (the sale
    // and purchase lists), taken from the file in one streaming pass.
    enum class Source { WholeFile, SaleRows, PurchaseRows };
    using Progress = std::function<void(qint64 done, qint64 total)>;

    // Beyond this many megabytes of data to show, only a notice appears.
    static constexpr double MaxPreviewMB = 6.2;

    explicit TShowDocList(QWidget *owner = nullptr);
    ~TShowDocList() override;

    // What the window shows: an HTML page, or the file's own text.
    struct Page {
        QString text;
        bool html = false;
    };

    // sJoinFile: the JPK file; sXslFile: a style sheet, or empty for the raw
    // XML; lp: the number of documents to show (0: the notice "Brak
    // dokumentów do wyświetlenia"); procent: the share of the file shown
    // (0 to 1). A file whose share is larger than MaxPreviewMB gets the size
    // notice instead. Otherwise the window is shown modally. False when only
    // a notice was shown.
    bool PokazListeDokumentow(const QString &sJoinFile, const QString &sXslFile, int lp, double procent,
                              Source source = Source::WholeFile);

    // The notice shown in place of the window for lp documents and that
    // share of the file; empty when the window may be shown.
    static QString NoticeFor(const QString &sJoinFile, int lp, double procent);
    // The page of the file through the style sheet (or the raw XML when
    // sXslFile is empty). Reading a large file reports to progress.
    static Page BuildPage(const QString &sJoinFile, const QString &sXslFile, Source source,
                          const Progress &progress = {});
    // Shows a page made by BuildPage modally.
    void ShowPage(const QString &sJoinFile, const Page &page);

    // The file's size in megabytes (10^6 bytes) times procent; a missing
    // file counts -1 byte, an unreadable one 0.
    static double DataSizeMB(const QString &file, double procent);
    // The size notice for that size and number of documents.
    static QString TooLargeNotice(double sizeMB, int lp);

    QString XMLFileName;
    QString HTMLFileName;

    THTMLViewerIECh *HTMLViewerIECh() const { return viewer_; }
    TTitleStrip *NamePanel() const { return namePanel_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void removeHtmlFile();

    TTitleStrip *namePanel_;
    QWidget *messagePanel_;
    THTMLViewerIECh *viewer_;
};
