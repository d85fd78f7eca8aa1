#pragma once

#include "printing/Report.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QTreeWidget;
class TVantelButton;

// The print preview: the prepared pages with an outline, zoom buttons,
// printing with a page range and export to PDF under a name and in a
// folder the user chooses (first offered: the folder used last, else "PDF"
// beside the program).
class TfrmDrukPodglad : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDrukPodglad(QWidget *AOwner = nullptr);
    ~TfrmDrukPodglad() override;

    // The prepared pages to show.
    void setReport(const TReport &report);
    const TReport &Report() const { return report_; }

    // "110,00 %" for 1.1 (the user's decimal separator), "100 %" for 1.0.
    static QString ZoomText(double zoom);

    QPrintPreviewWidget *frxPreview1() const { return preview_; }
    QTreeWidget *Outline() const { return outline_; }
    QLabel *StatusPanel(int i) const { return status_[i]; }
    TVantelButton *btnCalaStrona() const { return btnCalaStrona_; }
    TVantelButton *btn100() const { return btn100_; }
    TVantelButton *btnSzerokosc() const { return btnSzerokosc_; }
    TVantelButton *btnPlus() const { return btnPlus_; }
    TVantelButton *btnMinus() const { return btnMinus_; }
    TVantelButton *btnWydruk() const { return btnWydruk_; }
    TVantelButton *btnPDF() const { return btnPDF_; }
    TVantelButton *btnZamknij() const { return btnZamknij_; }

    // The page list of the last print ("2,3,4"; empty: every page).
    QString PageNumbers() const { return pageNumbers_; }
    // The file the last "PDF" wrote.
    QString LastPdf() const { return lastPdf_; }

public slots:
    void CalaStronaClick();
    void Zoom100Click();
    void SzerokoscClick();
    void PlusClick();
    void MinusClick();
    void WydrukClick();
    void PDFClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void UpdatePageText();
    void UpdateZoomText();
    void FillOutline();

    std::unique_ptr<QPrinter> printer_; // the preview's; outlives preview_
    TReport report_;
    QString pageNumbers_;
    QString lastPdf_;
    QPrintPreviewWidget *preview_;
    QTreeWidget *outline_;
    QLabel *status_[3];
    TVantelButton *btnCalaStrona_;
    TVantelButton *btn100_;
    TVantelButton *btnSzerokosc_;
    TVantelButton *btnPlus_;
    TVantelButton *btnMinus_;
    TVantelButton *btnWydruk_;
    TVantelButton *btnPDF_;
    TVantelButton *btnZamknij_;
};
