// Writes the files of twenty clients at a month's end into one folder, for
// trying the merge view as an accountant does (not a test):
//   taliron-month-end-files OUTPUT_DIR
// Fifteen JPK_VAT(3) clients of 2020-09, each with a sales and a purchase
// file (one of them under two spellings of its name, one with a third
// file), four JPK_V7M clients and one JPK_V7K client, and two files that
// are no JPK. Amounts are whole grosze, written as exact decimals.

#include "forms/V7Fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {
// A NIP with its check digit: weights 6 5 7 2 3 4 5 6 7, the sum modulo 11.
QString nip(int seed) {
    static const int weights[] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
    // A remainder of 10 can't be written as one digit, so such a number is dropped and the next n
    // tried. The result then equals that of the next seed, so neighbouring seeds can share a NIP;
    // main keeps its clients 17 or 23 seeds apart.
    for (int n = seed;; ++n) {
        // The base runs from 100000000 to 999999998, so it has nine digits and no leading zero.
        // Seed 1000 gives 107919000, the weighted sum 112 and the remainder 2, hence 1079190002.
        QString digits =
            QStringLiteral("%1").arg(100000000 + (n * 7919) % 899999999, 9, 10, QLatin1Char('0'));
        int sum = 0;
        for (int i = 0; i < 9; ++i)
            sum += weights[i] * digits[i].digitValue();
        if (sum % 11 != 10)
            return digits + QString::number(sum % 11);
    }
}

QString amount(qint64 grosze) {
    // The sign is taken off first because the remainder of a negative number is negative too. So
    // -5 becomes -0.05, and 12345 becomes 123.45.
    const QString sign = grosze < 0 ? QStringLiteral("-") : QString();
    const qint64 a = grosze < 0 ? -grosze : grosze;
    return sign + QStringLiteral("%1.%2").arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

void save(const QString &path, const QString &text) {
    QFile f(path);
    // Ends the program at the first file that can't be opened, so the set is not left with a
    // silent gap. Files from an earlier run are overwritten.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(text.toUtf8());
}

// A JPK_VAT(3) file of 2020-09: rows sale rows (net, 23 % tax) or purchase rows.
QString vat3(const QString &nipText, const QString &name, bool sale, int rows, int seed) {
    // The seed gives only the minute of creation here. The name is escaped because one client has
    // an ampersand in it, which would break the XML. The three texts go in with one arg call, so a
    // percent sign in one of them would not be taken for a place marker.
    QString s =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<JPK xmlns=\"http://jpk.mf.gov.pl/wzor/2017/11/13/1113/\" "
            "xmlns:etd=\"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/\">\n"
            "  <Naglowek>\n"
            "    <KodFormularza kodSystemowy=\"JPK_VAT (3)\" wersjaSchemy=\"1-1\">JPK_VAT</KodFormularza>\n"
            "    <WariantFormularza>3</WariantFormularza>\n    <CelZlozenia>0</CelZlozenia>\n"
            "    <DataWytworzeniaJPK>2020-10-05T09:%1:00</DataWytworzeniaJPK>\n"
            "    <DataOd>2020-09-01</DataOd>\n    <DataDo>2020-09-30</DataDo>\n"
            "    <NazwaSystemu>%2</NazwaSystemu>\n  </Naglowek>\n"
            "  <Podmiot1>\n    <NIP>%3</NIP>\n    <PelnaNazwa>%4</PelnaNazwa>\n  </Podmiot1>\n")
            .arg(seed % 60, 2, 10, QLatin1Char('0'))
            .arg(sale ? QStringLiteral("Sprzedaż") : QStringLiteral("Zakupy"), nipText, name.toHtmlEscaped());
    qint64 tax = 0;
    for (int r = 1; r <= rows; ++r) {
        // Net lies between 100.00 and 9099.99. For seed 0 and row 1 it is 10977 grosze, and the
        // tax 10977 * 23 / 100 is 2524, the fraction being cut off.
        const qint64 net = 10000 + (seed * 3571 + r * 977) % 900000;
        const qint64 vat = net * 23 / 100;
        // Adds up the tax already cut to whole grosze, so the control total equals the sum of the
        // rows as written.
        tax += vat;
        // The day stays within 1 to 28, always valid in September: seed 50 and row 1 give 53 % 28
        // + 1 = 26.
        const QString day =
            QStringLiteral("2020-09-%1").arg(1 + (r * 3 + seed) % 28, 2, 10, QLatin1Char('0'));
        // The first arg call puts the row number into every %1, and the second fills %2 to %5 in
        // one go. The factors 31 and 37 draw the other parties' NIPs from different seeds for
        // sales and purchases.
        if (sale)
            s += QStringLiteral("  <SprzedazWiersz>\n    <LpSprzedazy>%1</LpSprzedazy>\n"
                                "    <NrKontrahenta>%2</NrKontrahenta>\n    <NazwaKontrahenta>Odbiorca "
                                "%1</NazwaKontrahenta>\n"
                                "    <AdresKontrahenta>ul. Polna %1, 00-950 Warszawa</AdresKontrahenta>\n"
                                "    <DowodSprzedazy>FV/%1/09/2020</DowodSprzedazy>\n"
                                "    <DataWystawienia>%3</DataWystawienia>\n"
                                "    <K_19>%4</K_19>\n    <K_20>%5</K_20>\n  </SprzedazWiersz>\n")
                     .arg(r)
                     .arg(nip(seed * 31 + r), day, amount(net), amount(vat));
        else
            s += QStringLiteral(
                     "  <ZakupWiersz>\n    <LpZakupu>%1</LpZakupu>\n"
                     "    <NrDostawcy>%2</NrDostawcy>\n    <NazwaDostawcy>Dostawca %1</NazwaDostawcy>\n"
                     "    <AdresDostawcy>ul. Długa %1, 80-831 Gdańsk</AdresDostawcy>\n"
                     "    <DowodZakupu>Z/%1/09/2020</DowodZakupu>\n"
                     "    <DataZakupu>%3</DataZakupu>\n"
                     "    <K_45>%4</K_45>\n    <K_46>%5</K_46>\n  </ZakupWiersz>\n")
                     .arg(r)
                     .arg(nip(seed * 37 + r), day, amount(net), amount(vat));
    }
    // Only the control of the register the file holds.
    if (sale)
        s += QStringLiteral("  <SprzedazCtrl>\n    <LiczbaWierszySprzedazy>%1</LiczbaWierszySprzedazy>\n"
                            "    <PodatekNalezny>%2</PodatekNalezny>\n  </SprzedazCtrl>\n")
                 .arg(rows)
                 .arg(amount(tax));
    else
        s += QStringLiteral("  <ZakupCtrl>\n    <LiczbaWierszyZakupow>%1</LiczbaWierszyZakupow>\n"
                            "    <PodatekNaliczony>%2</PodatekNaliczony>\n  </ZakupCtrl>\n")
                 .arg(rows)
                 .arg(amount(tax));
    s += QStringLiteral("</JPK>\n");
    return s;
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Without an argument the folder is made under the current directory. One that exists already
    // is reused.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("klienci");
    QDir().mkpath(out);
    const QDir dir(out);
    const QStringList vatClients{
        QStringLiteral("Biuro Rachunkowe „Ćma” Sp. z o.o."),
        QStringLiteral("Piekarnia Złoty Kłos Jan Kowalski"),
        QStringLiteral("Przedsiębiorstwo Handlowo-Usługowe „Żuraw” Spółka Jawna"),
        QStringLiteral("Auto-Serwis Nowak i Synowie"),
        QStringLiteral("Hurtownia Łącz & Syn Sp. z o.o."),
        QStringLiteral("Kwiaciarnia Róża"),
        QStringLiteral("Zakład Stolarski Dąb Sp. z o.o."),
        QStringLiteral("Apteka Pod Orłem s.c."),
        QStringLiteral("Transport Międzynarodowy Wiśniewski Spółka z ograniczoną odpowiedzialnością"),
        QStringLiteral("Studio Fryzjerskie Ewa"),
        QStringLiteral("Drukarnia Grafik Sp. z o.o."),
        QStringLiteral("Sklep Spożywczy Żabka-Mini"),
        QStringLiteral("Gabinet Stomatologiczny Uśmiech"),
        QStringLiteral("Ośrodek Szkoleniowy Ćwikła"),
        QStringLiteral("Pracownia Ceramiki Glinka"),
    };
    int files = 0;
    for (int c = 0; c < vatClients.size(); ++c) {
        // All files of a client carry this one NIP, whatever name they spell.
        const QString id = nip(1000 + c * 17);
        const QString base = QStringLiteral("%1-2020-09").arg(id);
        // Three to seven sale rows, depending on the client's place in the list.
        save(dir.filePath(base + QStringLiteral("-sprzedaz.xml")),
             vat3(id, vatClients[c], true, 3 + c % 5, c));
        // One client's second system spells its name otherwise: the merge asks.
        const QString purchaseName =
            c == 1 ? QStringLiteral("PIEKARNIA ZŁOTY KŁOS J. KOWALSKI") : vatClients[c];
        // The seed is moved by 50 so that the purchases get other amounts and dates than the
        // sales; there are two to four rows.
        save(dir.filePath(base + QStringLiteral("-zakup.xml")),
             vat3(id, purchaseName, false, 2 + c % 3, c + 50));
        files += 2;
        // A second sales file for the same NIP and month, with its own seed, so that its rows
        // differ from the first.
        if (c == 6) {
            save(dir.filePath(base + QStringLiteral("-sprzedaz-2.xml")),
                 vat3(id, vatClients[c], true, 2, c + 90));
            ++files;
        }
    }
    const QStringList v7Clients{
        QStringLiteral("Fabryka Mebli Wierzba S.A."), QStringLiteral("Kancelaria Prawna Lex"),
        QStringLiteral("Restauracja Pod Lipami"), QStringLiteral("Salon Rowerowy Koło")};
    // Runs one step past the list: the last round writes the JPK_V7K client, and the checks on c
    // keep v7Clients from being read beyond its end.
    for (int c = 0; c < v7Clients.size() + 1; ++c) {
        v7test::File f;
        f.key = c < v7Clients.size() ? QStringLiteral("JPK_V7M(3)") : QStringLiteral("JPK_V7K(3)");
        f.nip = nip(5000 + c * 23);
        f.name = c < v7Clients.size() ? v7Clients[c] : QStringLiteral("Gospodarstwo Ogrodnicze Jabłonka");
        f.month = 3;
        // The key, NIP, name and month are set before this, because f itself is passed to the
        // helpers that make the rows. For c = 1 the net is 1012.34 and the tax 232.83, cut to
        // whole grosze.
        f.sales = {v7test::sale(f, QStringLiteral("FV/1/03"),
                                {{QStringLiteral("K_19"), amount(100000 + c * 1234)},
                                 {QStringLiteral("K_20"), amount((100000 + c * 1234) * 23 / 100)}})};
        f.purchases = {v7test::purchase(f, QStringLiteral("Z/1/03"),
                                        {{QStringLiteral("K_42"), amount(20000 + c * 321)},
                                         {QStringLiteral("K_43"), amount((20000 + c * 321) * 23 / 100)}})};
        v7test::write(f, dir.filePath(QStringLiteral("%1-v7.xml").arg(f.nip)));
        ++files;
    }
    // Well-formed XML whose root is not JPK. Neither this file nor the next is added to the count.
    save(dir.filePath(QStringLiteral("notatki-klienta.xml")),
         QStringLiteral("<notatki><n>zadzwonić</n></notatki>"));
    // Breaks off with its elements still open, so an XML parser has to reject it.
    save(dir.filePath(QStringLiteral("uszkodzony.xml")),
         QStringLiteral("<?xml version=\"1.0\"?><JPK><Naglowek>"));
    // The count comes to 36: two files for each of fifteen clients, the extra one and five JPK_V7
    // files.
    QTextStream(stdout) << files << " plików JPK dwudziestu klientów i 2 inne w " << dir.absolutePath()
                        << "\n";
    return 0;
}
