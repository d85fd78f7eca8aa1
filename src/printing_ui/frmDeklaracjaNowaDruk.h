#pragma once

#include "printing/Report.h"

#include <QDialog>
#include <QList>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QVBoxLayout;
class TDrukPanelStrona;
class TTitleStrip;
class TVantelButton;

// The print options window: paper size, orientation and the margins of every
// page of the reports handed to it, then print or preview. Options live in
// "ust_druku.ini" in the program folder: read when the window shows, written
// when it is destroyed.
//
//   TfrmDeklaracjaNowaDruk druk(owner);
//   druk.DodajRaport(report);
//   TDialogs::current().exec(&druk);
class TfrmDeklaracjaNowaDruk : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDeklaracjaNowaDruk(QWidget *AOwner = nullptr);
    ~TfrmDeklaracjaNowaDruk() override;

    // Adds a copy of a report to print; returns how many there are now.
    int DodajRaport(const TReport &ARaport);

    // The pages as the options make them (filled by PrzygotujRaport).
    const TReport &PrepRaport() const { return FPrepRaport; }
    const QList<TDrukPanelStrona *> &ListaMarginesow() const { return FListaMarginesow; }
    // Where the options are kept.
    QString SettingsFile() const;

    QComboBox *cbRozmiarPapieru() const { return cbRozmiarPapieru_; }
    QRadioButton *rbPionowa() const { return rbPionowa_; }
    QRadioButton *rbPozioma() const { return rbPozioma_; }
    QLabel *imgOrientacja() const { return imgOrientacja_; }
    QGroupBox *gbMarginesy() const { return gbMarginesy_; }
    QScrollArea *sbMarginesy() const { return sbMarginesy_; }
    QScrollArea *ScrollBox() const { return scrollBox_; }
    TVantelButton *btnPodglad() const { return btnPodglad_; }
    TVantelButton *btnDrukuj() const { return btnDrukuj_; }
    TVantelButton *btnZamknij() const { return btnZamknij_; }

public slots:
    void PrzygotujRaport();
    void DrukujRaport();
    void PokazPodglad();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void CzytajUstawienia();
    void ZapiszUstawienia();
    void UstawObrazekOrientacji();
    void ZbudujMarginesy();
    TDrukPanelStrona *PanelStrony(int raport, int numer) const;

    QList<TReport> FRaporty;
    TReport FPrepRaport;
    QList<TDrukPanelStrona *> FListaMarginesow;
    bool FWspolnyMargines = false;
    bool FDuplexZDrukarki = false;
    bool FDuplexStronaWierzch = false;
    bool FDuplexKolejnoscPierwsza = false;
    bool shown_ = false;

    TTitleStrip *namePanel_;
    QScrollArea *scrollBox_;
    QWidget *content_;
    QVBoxLayout *contentLayout_;
    QGroupBox *gbRodzajPapieru_;
    QButtonGroup *rgRodzajPapieru_;
    QGroupBox *gbJakoscDruku_;
    QButtonGroup *rgJakoscDruku_;
    QComboBox *cbRozmiarPapieru_;
    QRadioButton *rbPionowa_;
    QRadioButton *rbPozioma_;
    QLabel *imgOrientacja_;
    QGroupBox *gbMarginesy_;
    QScrollArea *sbMarginesy_;
    QWidget *marginesyPanel_;
    QVBoxLayout *marginesyLayout_;
    TDrukPanelStrona *wspolnyPanel_ = nullptr;
    QGroupBox *gbOprawa_;
    QSpinBox *edOprawaLewo_;
    QSpinBox *edOprawaGora_;
    QGroupBox *gbDataWydruku_;
    QCheckBox *cbDataWydruku_;
    QDateEdit *edDataWydruku_;
    QGroupBox *gbSzarosci_;
    QCheckBox *cbSzarosci_;
    QGroupBox *gbKomentarz_;
    QLineEdit *edKomentarz_;
    QGroupBox *gbOpcjeDodatkowe_;
    QWidget *pnlPrzyciski_;
    TVantelButton *btnPodglad_;
    TVantelButton *btnDrukuj_;
    TVantelButton *btnZamknij_;
    TVantelButton *btn2Stronny_;
};
