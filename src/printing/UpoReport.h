#pragma once

#include "printing/Report.h"

#include <QMap>
#include <QString>

// The texts of a printed receipt (UPO), one per memo of the report, as the
// receipt window shows them. Whoever has a receipt fills this: the receipt
// window, the command line.
struct TUpoReportFields {
    QString IdentCRD;       // memIdentCRD: NumerReferencyjny
    QString NazwaPodmiotu;  // memNazwaPodmiotu: NazwaPodmiotuPrzyjmujacego
    QString Skrot;          // memSkrot: SkrotDokumentu
    QString Skrot2;         // memSkrot2: SkrotZlozonejStruktury
    QString Logika;         // memLogika: NazwaStrukturyLogicznej
    QString DataICzas;      // memDataICzas: DataWplyniecia
    QString StempelCzasu;   // memStempelCzasu: StempelCzasu, Base64-decoded
    QString Ident1;         // memIdent1: NIP1
    QString Ident2;         // memIdent2: NIP2, or PESEL2 when NIP2 is blank
    QString US;             // memUS: the tax office's name for KodUrzedu
    QString OpisDeklaracji; // memOpisDeklaracji: KodFormularza
    QString Podatnik;       // memPodatnik as the window shows it; empty: "Nazwa firmy: " + Firma
    QString Firma;          // the company's name
    bool Testowa = false;   // memTestowa: the receipt of the test gateway, no filing

    // From memo texts keyed by memo name (memIdentCRD, ..., memPodatnik);
    // a memo missing there is taken from its variable (FmemIdentCRD, ...),
    // whose value is the text in single quotes.
    static TUpoReportFields fromMemos(const QMap<QString, QString> &memos);
};

// The receipt report: one A4 page, 10 mm margins, a banner, the headings and
// a framed box per field. Named "UPO_" + the reference number, so each
// receipt gets its own PDF file.
class TUpoReport {
public:
    static TReport build(const TUpoReportFields &fields);
    // The mark of a receipt from the test gateway, in the window and on paper.
    static QString TestMark();

    // Writes the receipt to a PDF file; false with a Polish message in
    // *error. Needs a QGuiApplication (offscreen is enough).
    static bool writePdf(const TUpoReportFields &fields, const QString &fileName, QString *error = nullptr);

    // The banner picture at the top of the receipt (our own drawing).
    static QImage banner(double widthMm, double heightMm, double dotsPerMm = 10);
};
