#pragma once

#include <QDialog>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

class QLabel;
class TTitleStrip;
class TVantelButton;
class TVantelPanel;

// The receipt window: the fields of a received UPO, with "Wydruk" and
// "Zamknij". Borderless; dragged by its title panels. Every label has the
// object name of its field (lblIdentzfikator, lblNazwaPodmiotu, lblSkrot1,
// lblSkrot2, lblNazwa, lbldnia, lblStempel, lblNIP1, lblNIP2,
// lblUrzadSkarbowy, lblOpisDeklaracji, lblPodatnik).
class TfrmShowUPO : public QDialog {
    Q_OBJECT
public:
    // db: where the tax offices are looked up (SLO_US).
    explicit TfrmShowUPO(QSqlDatabase db, QWidget *owner = nullptr);

    // Fills the labels from ATextUPO (the whole Status answer, or the UPO
    // document itself) and shows the window modally (through TDialogs).
    void ShowUPO(const QString &ATextUPO, const QString &AFirm);
    // The filling alone.
    void Fill(const QString &ATextUPO, const QString &AFirm);

    // Creates the window for one display and frees it when it closes.
    // test: the receipt came from the test gateway (marked as such).
    static void ShowUpoWindow(QWidget *owner, QSqlDatabase db, const QString &text, const QString &firm,
                              bool test = false);
    // Marks the receipt as the test gateway's, in the window and its print.
    void setTest(bool test);
    bool isTest() const { return test_; }

    // The report's memos (memIdentCRD, memNazwaPodmiotu, ...) and the
    // variables FmemIdentCRD, FmemSkrot, FmemSkrot2, with the captions of
    // their labels.
    QMap<QString, QString> FillReport() const;

    QLabel *label(const QString &objectName) const;
    TTitleStrip *NamePanel() const { return namePanel_; }
    TVantelButton *ButtonPrint() const { return print_; }
    TVantelButton *ButtonClose() const { return close_; }

    QString GetNazwaUrzedu(const QString &kodUrzedu) const;

public slots:
    void ButtonPrintClick();
    void WindowClose();

protected:
    // Hands the receipt to the print options window.
    virtual void PrintReport();
    void showEvent(QShowEvent *event) override;

private:
    void InitColor();
    QLabel *addField(class QGridLayout *grid, int row, int column, const QString &caption,
                     const QString &name, int span = 1);

    QSqlDatabase db_;
    bool test_ = false;
    QLabel *testMark_ = nullptr;
    TTitleStrip *namePanel_;
    TVantelPanel *headPanel_;
    TVantelPanel *infoPanel_;
    QWidget *content_;
    QWidget *buttonPanel_;
    TVantelButton *print_;
    TVantelButton *close_;
    QMap<QString, QString> captions_; // label name -> field caption
};
