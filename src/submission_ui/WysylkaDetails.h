#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class QRadioButton;
class THTMLViewerIECh;
class TXmlTransormer;
class TXslStylesheet;

// The send view's detail panel (PanelParser): the current document's send
// information, header, totals or VAT-7 as the radio buttons choose,
// rendered in the HTML viewer; while the list is empty only the panel's
// placeholder picture shows.
class TWysylkaDetails : public QWidget {
    Q_OBJECT
public:
    // A field of the current document's row of the list.
    using TField = std::function<QVariant(const QString &field)>;

    // owner: the view the viewer hands the focus back to; db: the data
    // module's connection.
    TWysylkaDetails(QWidget *owner, const QSqlDatabase &db, const QString &sPathXSL, QWidget *parent);
    ~TWysylkaDetails() override;

    // Shows the chosen detail of the document whose row field reads.
    void ShowDocumentDetails(const TField &field);
    // The content (Nodes) shown or, with the placeholder, hidden.
    void setContentVisible(bool visible);
    // The page can be printed: the viewer shows one.
    bool isShowingPage() const;
    void InitColor();

    QRadioButton *rbInfo() const { return rbInfo_; }
    QRadioButton *rbNaglowek() const { return rbNaglowek_; }
    QRadioButton *rbSumy() const { return rbSumy_; }
    QRadioButton *rbVat7() const { return rbVat7_; }
    THTMLViewerIECh *HTMLViewerIECh() const { return viewer_; }
    // The page shown last; empty while the list is empty.
    QString DetailHTML() const { return detailHTML_; }

signals:
    // A radio button was clicked (the view's allClick).
    void choiceClicked();

private:
    QString BuildSendInfoHtml(const TField &field);
    QString WrapHtml(const QString &fragment);
    QString JournalHtml(int id);

    QSqlDatabase db_;
    std::unique_ptr<TXmlTransormer> XmlTransormer;
    std::unique_ptr<TXslStylesheet> XSLDoc;
    QWidget *content_ = nullptr;
    QRadioButton *rbInfo_ = nullptr, *rbNaglowek_ = nullptr, *rbSumy_ = nullptr, *rbVat7_ = nullptr;
    THTMLViewerIECh *viewer_ = nullptr;
    QString detailHTML_;
};
