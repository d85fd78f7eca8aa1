"""The schema corpus of JPK_V7M and JPK_V7K (1)-(3): small files that pass
(good-*) or break exactly one rule (bad-*), one folder per form. corpus.py
writes them with the JPK_VAT ones.

Every file is the base document of its form (header, subject, declaration,
sale and purchase rows with control totals) with a few text edits; most
cases apply to every form, some to a variant only.
"""

from corpus import block, cut, edit, swap
from v7 import FORMS, LIBRARIES

KSEF = "5252248481-20260205-8F3A21-C90B47-5D"

# period and dates per variant: within the years each form is for
YEARS = {1: "2021", 2: "2023", 3: "2026"}


def base(f):
    """The base document of form f (a v7.Form)."""
    y = YEARS[f.variant]
    v3 = f.variant >= 3
    quarter = "\n      <Kwartal>1</Kwartal>" if f.kind == "K" else ""
    ksef_sale1 = "\n      <NrKSeF>%s</NrKSeF>" % KSEF if v3 else ""
    ksef_sale2 = "\n      <DI>1</DI>" if v3 else ""
    ksef_purchase = "\n      <BFK>1</BFK>" if v3 else ""
    return """<?xml version="1.0" encoding="UTF-8"?>
<!--NOTE-->
<JPK xmlns="%(ns)s" xmlns:etd="%(etd)s">
  <Naglowek>
    <KodFormularza kodSystemowy="%(kod)s" wersjaSchemy="%(wersja)s">JPK_VAT</KodFormularza>
    <WariantFormularza>%(variant)d</WariantFormularza>
    <DataWytworzeniaJPK>%(y)s-03-10T12:30:00+01:00</DataWytworzeniaJPK>
    <NazwaSystemu>Księgowość Plus 7.1</NazwaSystemu>
    <CelZlozenia poz="P_7">1</CelZlozenia>
    <KodUrzedu>1471</KodUrzedu>
    <Rok>%(y)s</Rok>
    <Miesiac>2</Miesiac>
  </Naglowek>
  <Podmiot1 rola="Podatnik">
    <OsobaNiefizyczna>
      <NIP>5252248481</NIP>
      <PelnaNazwa>Przedsiębiorstwo Handlowe "Łania" Sp. z o.o.</PelnaNazwa>
      <Email>biuro@lania.pl</Email>
      <Telefon>+48 22 123 45 67</Telefon>
    </OsobaNiefizyczna>
  </Podmiot1>
  <Deklaracja>
    <Naglowek>
      <KodFormularzaDekl kodSystemowy="%(dekl_kod)s" kodPodatku="VAT" rodzajZobowiazania="Z" wersjaSchemy="%(dekl_wersja)s">%(dekl)s</KodFormularzaDekl>
      <WariantFormularzaDekl>%(dekl_wariant)d</WariantFormularzaDekl>%(quarter)s
    </Naglowek>
    <PozycjeSzczegolowe>
      <P_13>50</P_13>
      <P_19>1000</P_19>
      <P_20>230</P_20>
      <P_37>1050</P_37>
      <P_38>230</P_38>
      <P_42>500</P_42>
      <P_43>115</P_43>
      <P_48>115</P_48>
      <P_51>115</P_51>
    </PozycjeSzczegolowe>
    <Pouczenia>1</Pouczenia>
  </Deklaracja>
  <Ewidencja>
    <SprzedazWiersz>
      <LpSprzedazy>1</LpSprzedazy>
      <KodKrajuNadaniaTIN>PL</KodKrajuNadaniaTIN>
      <NrKontrahenta>7792345678</NrKontrahenta>
      <NazwaKontrahenta>Hurtownia Żbik s.c.</NazwaKontrahenta>
      <DowodSprzedazy>FV/1/02/%(y)s</DowodSprzedazy>
      <DataWystawienia>%(y)s-02-05</DataWystawienia>
      <DataSprzedazy>%(y)s-02-04</DataSprzedazy>%(ksef_sale1)s
      <GTU_12>1</GTU_12>
      <K_19>1000.00</K_19>
      <K_20>230.00</K_20>
    </SprzedazWiersz>
    <SprzedazWiersz>
      <LpSprzedazy>2</LpSprzedazy>
      <NrKontrahenta>brak</NrKontrahenta>
      <NazwaKontrahenta>Sprzedaż detaliczna</NazwaKontrahenta>
      <DowodSprzedazy>RO/02/%(y)s</DowodSprzedazy>
      <DataWystawienia>%(y)s-02-28</DataWystawienia>%(ksef_sale2)s
      <TypDokumentu>RO</TypDokumentu>
      <K_13>50.00</K_13>
    </SprzedazWiersz>
    <SprzedazCtrl>
      <LiczbaWierszySprzedazy>2</LiczbaWierszySprzedazy>
      <PodatekNalezny>230.00</PodatekNalezny>
    </SprzedazCtrl>
    <ZakupWiersz>
      <LpZakupu>1</LpZakupu>
      <KodKrajuNadaniaTIN>PL</KodKrajuNadaniaTIN>
      <NrDostawcy>8510000113</NrDostawcy>
      <NazwaDostawcy>Biuro Rachunkowe Ćma</NazwaDostawcy>
      <DowodZakupu>12/02/%(y)s</DowodZakupu>
      <DataZakupu>%(y)s-02-03</DataZakupu>
      <DataWplywu>%(y)s-02-06</DataWplywu>%(ksef_purchase)s
      <K_42>500.00</K_42>
      <K_43>115.00</K_43>
    </ZakupWiersz>
    <ZakupCtrl>
      <LiczbaWierszyZakupow>1</LiczbaWierszyZakupow>
      <PodatekNaliczony>115.00</PodatekNaliczony>
    </ZakupCtrl>
  </Ewidencja>
</JPK>
""" % dict(ns=f.ns, etd=LIBRARIES[f.variant].etd, kod=f.kod, wersja=f.wersja, variant=f.variant, y=y,
           dekl_kod=f.dekl_kod, dekl_wersja="1-0E" if f.variant >= 2 else "1-2E", dekl=f.dekl,
           dekl_wariant=f.dekl_wariant, quarter=quarter, ksef_sale1=ksef_sale1, ksef_sale2=ksef_sale2,
           ksef_purchase=ksef_purchase)


def after(b, anchor, text):
    """Inserts text as new lines after the unique line holding anchor."""
    line = next(ln for ln in b.split("\n") if anchor in ln)
    indent = line[:len(line) - len(line.lstrip())]
    return edit(b, (line + "\n", line + "\n" + "".join(indent + t + "\n" for t in text.split("\n"))))


def cases(f):
    """(name, note, text) of form f."""
    b = base(f)
    v = f.variant
    y = YEARS[v]
    other = {"M": "K", "K": "M"}[f.kind]
    sibling = next(g for g in FORMS.values() if g.variant == v and g.kind == other)
    earlier = next((g for g in FORMS.values() if g.variant == v - 1 and g.kind == f.kind), None)
    ways = {1: "P_55", 2: "P_540", 3: "P_540"}[v]
    name_len = 512 if v >= 3 else 256
    fizyczna = edit(b, ("""    <OsobaNiefizyczna>
      <NIP>5252248481</NIP>
      <PelnaNazwa>Przedsiębiorstwo Handlowe "Łania" Sp. z o.o.</PelnaNazwa>
      <Email>biuro@lania.pl</Email>
      <Telefon>+48 22 123 45 67</Telefon>
    </OsobaNiefizyczna>""", """    <OsobaFizyczna>
      <etd:NIP>7792345678</etd:NIP>
      <etd:ImiePierwsze>Anna</etd:ImiePierwsze>
      <etd:Nazwisko>Nowak-Żółkiewska</etd:Nazwisko>
      <etd:DataUrodzenia>1980-04-30</etd:DataUrodzenia>
      <Email>anna@nowak.pl</Email>
    </OsobaFizyczna>"""))
    out = [
        ("good-full", "header, company, declaration, sale and purchase rows with control totals", b),
        ("good-osoba-fizyczna", "a natural person: identity in the etd namespace, e-mail in the form's, no phone",
         fizyczna),
        ("good-registers-only", "a correction of the registers only: no Deklaracja, CelZlozenia 2",
         edit(cut(b, "<Deklaracja>", "</Deklaracja>"), (">1</CelZlozenia>", ">2</CelZlozenia>"))),
        ("good-declaration-only", "a correction of the declaration only: no Ewidencja, P_ORDZU given",
         after(edit(cut(b, "<Ewidencja>", "</Ewidencja>"), (">1</CelZlozenia>", ">2</CelZlozenia>")),
               "<P_51>", "<P_ORDZU>Korekta błędnej stawki na fakturze FV/1/02/%s</P_ORDZU>" % y)),
        ("good-empty-registers", "registers without rows: control totals of zero; no NazwaSystemu",
         _empty_registers(b)),
        ("good-refund", "surplus of input tax, part refunded (%s), part set against future tax, rest carried" % ways,
         refund(b, "<%s>1</%s>\n<P_59>1</P_59>\n<P_60>100</P_60>\n<P_61>podatek dochodowy</P_61>\n"
                   "<P_62>300</P_62>" % (ways, ways), surplus=900)),
        ("good-all-declaration-fields", "every P_ field of a sale and purchase declaration of the variant in order",
         edit(b, (block(b, "<P_13>", "<P_51>"), _all_p(v)))),
        ("good-all-row-fields", "every marker and K_ field of both rows in order",
         edit(b, ("      <GTU_12>1</GTU_12>\n      <K_19>1000.00</K_19>\n      <K_20>230.00</K_20>\n",
                  _all_sale_fields(v)),
              ("      <K_42>500.00</K_42>\n      <K_43>115.00</K_43>\n", _all_purchase_fields(v)))),
        ("good-country-el", "counterparty of Greece under the EU code EL",
         edit(b, ("<KodKrajuNadaniaTIN>PL</KodKrajuNadaniaTIN>\n      <NrKontrahenta>7792345678<",
                  "<KodKrajuNadaniaTIN>EL</KodKrajuNadaniaTIN>\n      <NrKontrahenta>094259216<"))),
        ("good-boundaries", "edge values: %d-character name, 18-digit amount, 14-digit P_ amount, "
                            "negative corrections, dates at the ends of their ranges" % name_len,
         edit(b, ("Hurtownia Żbik s.c.", ("Żółć " * 103)[:name_len - 1] + "Ł"),
              ("<K_19>1000.00<", "<K_19>1234567890123456.78<"),
              ("<P_19>1000<", "<P_19>99999999999999<"),
              ("<DataZakupu>%s-02-03<" % y, "<DataZakupu>2006-01-01<"),
              ("<K_43>115.00<", "<K_43>-0.01<"))),
        # order
        ("bad-order-sections", "Ewidencja before Deklaracja",
         edit(cut(b, "<Deklaracja>", "</Deklaracja>"),
              ("  </Ewidencja>\n", "  </Ewidencja>\n" + block(b, "<Deklaracja>", "</Deklaracja>") + "\n"))),
        ("bad-order-p37-p38", "P_38 before P_37", swap(b, "<P_37>1050</P_37>", "<P_38>230</P_38>")),
        ("bad-order-k-pair", "tax K_20 before its base K_19", swap(b, "<K_19>1000.00</K_19>", "<K_20>230.00</K_20>")),
        ("bad-order-header", "Miesiac before Rok", swap(b, "<Rok>%s</Rok>" % y, "<Miesiac>2</Miesiac>")),
        ("bad-order-marker", "GTU_12 after the K_ amounts",
         edit(b, ("      <GTU_12>1</GTU_12>\n", ""), ("<K_20>230.00</K_20>\n", "<K_20>230.00</K_20>\n      <GTU_12>1</GTU_12>\n"))),
        # missing
        ("bad-missing-p51", "declaration without P_51 (required)", cut(b, "<P_51>", "<P_51>")),
        ("bad-missing-pouczenia", "declaration without Pouczenia", cut(b, "<Pouczenia>", "<Pouczenia>")),
        ("bad-missing-zakupctrl", "registers without ZakupCtrl", cut(b, "<ZakupCtrl>", "</ZakupCtrl>")),
        ("bad-missing-email", "company without Email", cut(b, "<Email>", "<Email>")),
        ("bad-missing-rok", "header without Rok", cut(b, "<Rok>", "<Rok>")),
        ("bad-missing-tax", "K_42 without its tax K_43", cut(b, "<K_43>", "<K_43>")),
        ("bad-missing-refund-way", "P_54 without the way of the refund",
         refund(b)),
        ("bad-missing-rola", "Podmiot1 without the rola attribute", edit(b, (' rola="Podatnik"', ""))),
        # unexpected
        ("bad-unexpected-second-refund-way", "two ways of the refund",
         refund(b, "<P_55>1</P_55>\n<P_58>1</P_58>")),
        ("bad-unexpected-pesel", "PESEL in a natural person's identity (that type has none)",
         after(fizyczna, "<etd:DataUrodzenia>", "<etd:PESEL>80043012345</etd:PESEL>")),
        ("bad-unexpected-kwartal" if f.kind == "M" else "bad-missing-kwartal",
         "Kwartal in a monthly declaration" if f.kind == "M" else "quarterly declaration without Kwartal",
         after(b, "<WariantFormularzaDekl>", "<Kwartal>1</Kwartal>") if f.kind == "M"
         else cut(b, "<Kwartal>", "<Kwartal>")),
        # types
        ("bad-type-p-decimal", "P_ amounts are whole złoty", edit(b, ("<P_20>230<", "<P_20>230.50<"))),
        ("bad-type-date", "February 30th", edit(b, ("-02-28<", "-02-30<"))),
        ("bad-type-amount-comma", "amount with a decimal comma", edit(b, ("<K_43>115.00<", "<K_43>115,00<"))),
        # patterns and enumerations
        ("bad-pattern-nip", "company NIP with dashes", edit(b, ("<NIP>5252248481<", "<NIP>525-224-84-81<"))),
        ("bad-pattern-email", "e-mail without @", edit(b, (">biuro@lania.pl<", ">biuro.lania.pl<"))),
        ("bad-pattern-country-gr", "Greece as GR: the form takes EL", edit(b, (
            "<KodKrajuNadaniaTIN>PL</KodKrajuNadaniaTIN>\n      <NrKontrahenta>7792345678<",
            "<KodKrajuNadaniaTIN>GR</KodKrajuNadaniaTIN>\n      <NrKontrahenta>7792345678<"))),
        ("bad-enum-kodurzedu", "tax office 9999 does not exist", edit(b, (">1471<", ">9999<"))),
        ("bad-enum-celzlozenia", "CelZlozenia 3", edit(b, (">1</CelZlozenia>", ">3</CelZlozenia>"))),
        ("bad-enum-typdokumentu", "TypDokumentu FV is no code", edit(b, ("<TypDokumentu>RO<", "<TypDokumentu>FV<"))),
        ("bad-enum-marker", "a marker holds 1 only", edit(b, ("<GTU_12>1<", "<GTU_12>2<"))),
        ("bad-enum-wariantdekl", "the declaration variant of %s" % sibling.key,
         edit(b, ("<WariantFormularzaDekl>%d<" % f.dekl_wariant, "<WariantFormularzaDekl>%d<" % sibling.dekl_wariant))),
        ("bad-enum-kodformularzadekl", "the declaration code of the other form",
         edit(b, (">%s</KodFormularzaDekl>" % f.dekl, ">%s</KodFormularzaDekl>" % sibling.dekl))),
        # fixed values
        ("bad-fixed-kodsystemowy", "kodSystemowy of %s" % sibling.kod,
         edit(b, ('kodSystemowy="%s"' % f.kod, 'kodSystemowy="%s"' % sibling.kod))),
        ("bad-fixed-wersjaschemy", "wersjaSchemy without the E",
         edit(b, ('wersjaSchemy="%s">JPK_VAT' % f.wersja, 'wersjaSchemy="%s">JPK_VAT' % f.wersja[:-1]))),
        ("bad-fixed-poz", "CelZlozenia poz P_8", edit(b, ('poz="P_7"', 'poz="P_8"'))),
        ("bad-fixed-rola", "rola Pełnomocnik", edit(b, ('rola="Podatnik"', 'rola="Pełnomocnik"'))),
        ("bad-fixed-dekl-kodsystemowy", "declaration kodSystemowy of %s" % sibling.dekl_kod,
         edit(b, ('kodSystemowy="%s"' % f.dekl_kod, 'kodSystemowy="%s"' % sibling.dekl_kod))),
        # ranges
        ("bad-range-miesiac", "Miesiac 13", edit(b, ("<Miesiac>2<", "<Miesiac>13<"))),
        ("bad-range-rok", "a year before the form", edit(b, ("<Rok>%s<" % y, "<Rok>%d<" % {1: 2019, 2: 2021, 3: 2025}[v]))),
        ("bad-range-datawytworzenia", "created before the form came into force",
         edit(b, ("%s-03-10T12:30:00+01:00" % y, {1: "2020-06-30T23:59:59Z", 2: "2021-12-31T23:59:59Z",
                                                   3: "2026-01-31T23:59:59Z"}[v]))),
        ("bad-range-p46", "P_46 above zero", after(b, "<P_43>", "<P_46>5</P_46>")),
        ("bad-range-p33", "P_33 below zero", after(b, "<P_20>", "<P_33>-1</P_33>")),
        ("bad-range-p60", "P_60 of zero",
         refund(b, "<%s>1</%s>\n<P_59>1</P_59>\n<P_60>0</P_60>\n<P_61>CIT</P_61>" % (ways, ways))),
        ("bad-range-pouczenia", "Pouczenia 2", edit(b, ("<Pouczenia>1<", "<Pouczenia>2<"))),
        ("bad-range-datat", "invoice date before 2006", edit(b, ("<DataZakupu>%s-02-03<" % y, "<DataZakupu>2005-12-31<"))),
        ("bad-range-lp-zero", "row number 0", edit(b, ("<LpZakupu>1<", "<LpZakupu>0<"))),
        # digits and lengths
        ("bad-digits-fraction", "amount with three decimal places", edit(b, ("<K_13>50.00<", "<K_13>50.001<"))),
        ("bad-digits-total", "amount of 19 digits", edit(b, ("<K_19>1000.00<", "<K_19>12345678901234567.89<"))),
        ("bad-digits-p", "P_ amount of 15 digits", edit(b, ("<P_19>1000<", "<P_19>100000000000000<"))),
        ("bad-length-name", "counterparty name of %d characters" % (name_len + 1),
         edit(b, ("Hurtownia Żbik s.c.", "ż" * (name_len + 1)))),
        ("bad-length-telefon", "phone number of 17 characters", edit(b, (">+48 22 123 45 67<", ">+48 22 123 45 678<"))),
        ("bad-length-nrkontrahenta", "counterparty number of 51 characters",
         edit(b, ("<NrKontrahenta>7792345678<", "<NrKontrahenta>" + "1" * 51 + "<"))),
        # namespaces and well-formedness
        ("bad-namespace-root", "%s content in the namespace of %s" % (f.key, sibling.key), b.replace(f.ns, sibling.ns)),
        ("bad-namespace-nip-etd", "a company's NIP in the etd namespace (it is the form's own)",
         edit(b, ("<NIP>5252248481</NIP>", "<etd:NIP>5252248481</etd:NIP>"))),
        ("bad-namespace-imie", "a natural person's first name in the form's namespace (it is etd's)",
         edit(fizyczna, ("<etd:ImiePierwsze>Anna</etd:ImiePierwsze>", "<ImiePierwsze>Anna</ImiePierwsze>"))),
        ("bad-not-wellformed", "a closing tag is missing", edit(b, ("</NazwaSystemu>", ""))),
    ]
    if earlier:
        out.append(("bad-namespace-earlier", "%s content in the namespace of %s" % (f.key, earlier.key),
                    b.replace(f.ns, earlier.ns)))
    if v == 1:
        out += [
            ("good-markers-v1", "markers SW, EE and MPP of variant 1",
             after(after(b, "<GTU_12>", "<SW>1</SW>\n<EE>1</EE>\n<MPP>1</MPP>"), "<DataWplywu>", "<MPP>1</MPP>")),
            ("good-korekta-v1", "KorektaPodstawyOpodt without a payment date (variant 1)",
             after(b, "<GTU_12>", "<KorektaPodstawyOpodt>1</KorektaPodstawyOpodt>")),
            ("bad-unexpected-wsto", "WSTO_EE exists from variant 2 on", after(b, "<GTU_12>", "<WSTO_EE>1</WSTO_EE>")),
            ("bad-unexpected-p540", "P_540 exists from variant 2 on",
             refund(b, "<P_540>1</P_540>")),
            ("bad-range-rok-late", "Rok 2031: variant 1 ends with 2030", edit(b, ("<Rok>%s<" % y, "<Rok>2031<"))),
            ("bad-enum-country-xi", "XI enters the country list in variant 2", country(b, "XI")),
        ]
    if v >= 2:
        out += [
            ("good-korekta", "bad-debt relief: KorektaPodstawyOpodt with the payment term, P_68 and P_69",
             after(after(b, "<GTU_12>", "<KorektaPodstawyOpodt>1</KorektaPodstawyOpodt>\n"
                                        "<TerminPlatnosci>%s-01-15</TerminPlatnosci>" % y),
                   "<P_51>", "<P_68>-1000</P_68>\n<P_69>-230</P_69>")),
            ("good-korekta-zaplata", "bad-debt correction undone: DataZaplaty",
             after(b, "<GTU_12>", "<KorektaPodstawyOpodt>1</KorektaPodstawyOpodt>\n"
                                  "<DataZaplaty>%s-02-20</DataZaplaty>" % y)),
            ("bad-missing-termin", "KorektaPodstawyOpodt without TerminPlatnosci or DataZaplaty",
             after(b, "<GTU_12>", "<KorektaPodstawyOpodt>1</KorektaPodstawyOpodt>")),
            ("bad-unexpected-both-dates", "KorektaPodstawyOpodt with both TerminPlatnosci and DataZaplaty",
             after(b, "<GTU_12>", "<KorektaPodstawyOpodt>1</KorektaPodstawyOpodt>\n"
                                  "<TerminPlatnosci>%s-01-15</TerminPlatnosci>\n<DataZaplaty>%s-02-20</DataZaplaty>"
                                  % (y, y))),
            ("bad-range-datatp", "payment term before 2016",
             after(b, "<GTU_12>", "<KorektaPodstawyOpodt>1</KorektaPodstawyOpodt>\n"
                                  "<TerminPlatnosci>2015-12-31</TerminPlatnosci>")),
            ("bad-unexpected-mpp", "MPP exists in variant 1 only", after(b, "<DataWplywu>", "<MPP>1</MPP>")),
            ("bad-unexpected-sw", "SW exists in variant 1 only", after(b, "<GTU_12>", "<SW>1</SW>")),
        ]
    if v == 2:
        out += [
            ("good-refund-p57", "refund within 60 days (P_57, variant 2)",
             refund(b, "<P_57>1</P_57>")),
            ("bad-unexpected-nrksef", "NrKSeF exists from variant 3 on",
             after(b, "<DataWplywu>", "<NrKSeF>%s</NrKSeF>" % KSEF)),
            ("bad-unexpected-k360", "K_360 exists from variant 3 on", after(b, "<K_13>", "<K_360>1.00</K_360>")),
            ("good-country-xi", "XI (Northern Ireland), new in the country list of variant 2", country(b, "XI")),
            ("bad-enum-country-xu", "XU enters the country list in variant 3", country(b, "XU")),
        ]
    if v >= 3:
        out += [
            ("good-ksef-markers", "rows marked OFF, BFK and DI, and a KSeF number without its inner dash",
             edit(b, (KSEF, KSEF.replace("-C90B47", "C90B47")), ("<DI>1</DI>", "<OFF>1</OFF>"),
                  ("<BFK>1</BFK>", "<DI>1</DI>"))),
            ("good-k360", "deposit tax K_360 and P_360",
             after(after(b, "<K_13>", "<K_360>12.00</K_360>"), "<P_20>", "<P_360>12</P_360>")),
            ("good-country-xu", "XU (the United Kingdom but Northern Ireland), new in the country list of "
                                "variant 3", country(b, "XU")),
            ("bad-missing-ksef-choice", "a sale row with none of NrKSeF, OFF, BFK, DI", cut(b, "<DI>", "<DI>")),
            ("bad-unexpected-ksef-two", "a row with both NrKSeF and DI",
             after(b, "<NrKSeF>", "<DI>1</DI>")),
            ("bad-order-ksef", "NrKSeF before DataSprzedazy",
             swap(b, "<DataSprzedazy>%s-02-04</DataSprzedazy>" % y, "<NrKSeF>%s</NrKSeF>" % KSEF)),
            ("bad-pattern-nrksef", "KSeF number with lower-case hex digits", edit(b, (KSEF, KSEF.lower()))),
            ("bad-pattern-nrksef-date", "KSeF number with month 13", edit(b, (KSEF, KSEF.replace("20260205", "20261305")))),
            ("bad-enum-off", "OFF holds 1 only", edit(b, ("<DI>1</DI>", "<OFF>2</OFF>"))),
            ("bad-unexpected-p57", "P_57 was dropped in variant 3",
             refund(b, "<P_57>1</P_57>")),
            ("bad-order-k360", "K_360 before K_36", after(after(b, "<K_13>", "<K_360>1.00</K_360>"), "<K_360>",
                                                         "<K_36>1.00</K_36>")),
        ]
    return out


def refund(b, after_p54="", surplus=600):
    """No tax to pay (P_51 0), a surplus (P_53) of which 600 is refunded
    (P_54), then the given lines."""
    lines = ["<P_51>0</P_51>", "<P_53>%d</P_53>" % surplus, "<P_54>600</P_54>"]
    lines += after_p54.split("\n") if after_p54 else []
    return edit(b, ("      <P_51>115</P_51>\n", "".join("      %s\n" % ln for ln in lines)))


def country(b, code):
    """The supplier's country code set to code."""
    return edit(b, ("<KodKrajuNadaniaTIN>PL</KodKrajuNadaniaTIN>\n      <NrDostawcy>",
                    "<KodKrajuNadaniaTIN>%s</KodKrajuNadaniaTIN>\n      <NrDostawcy>" % code))


def _empty_registers(b):
    text = edit(b, ("<LiczbaWierszySprzedazy>2<", "<LiczbaWierszySprzedazy>0<"),
                ("<PodatekNalezny>230.00<", "<PodatekNalezny>0.00<"),
                ("<LiczbaWierszyZakupow>1<", "<LiczbaWierszyZakupow>0<"),
                ("<PodatekNaliczony>115.00<", "<PodatekNaliczony>0<"))
    text = cut(text, "<ZakupWiersz>", "</ZakupWiersz>")
    text = cut(text, "<SprzedazWiersz>", "</SprzedazWiersz>")
    text = cut(text, "<SprzedazWiersz>", "</SprzedazWiersz>")
    return cut(text, "<NazwaSystemu>", "<NazwaSystemu>")


def _all_p(v):
    """Every P_ field of the declaration once, in order (one refund way,
    and no P_ORDZU, which needs a correction)."""
    names = [10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
             33, 34, 35, 36] + ([360] if v >= 3 else []) + [37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50,
                                                            51, 52, 53, 54, 56, 59, 60, 61, 62, 63, 64, 65, 66] \
        + ([660] if v >= 2 else []) + [67, 68, 69]
    values = {46: "-3", 60: "1", 61: "CIT-8", 68: "-10", 69: "-2"}
    marks = {56, 63, 64, 65, 66, 660, 67, 59}
    return "\n".join("      <P_%d>%s</P_%d>" % (n, "1" if n in marks else values.get(n, str(n)), n) for n in names)


def _all_sale_fields(v):
    flags = ["GTU_%02d" % i for i in range(1, 14)]
    flags += (["SW", "EE"] if v == 1 else ["WSTO_EE", "IED"])
    flags += ["TP", "TT_WNT", "TT_D", "MR_T", "MR_UZ", "I_42", "I_63", "B_SPV", "B_SPV_DOSTAWA", "B_MPV_PROWIZJA"]
    flags += ["MPP"] if v == 1 else []
    lines = ["      <%s>1</%s>" % (n, n) for n in flags]
    lines.append("      <KorektaPodstawyOpodt>1</KorektaPodstawyOpodt>")
    if v >= 2:
        lines.append("      <DataZaplaty>%s-02-20</DataZaplaty>" % YEARS[v])
    ks = list(range(10, 37)) + ([360] if v >= 3 else [])
    lines += ["      <K_%d>%d.00</K_%d>" % (n, n, n) for n in ks]
    lines.append("      <SprzedazVAT_Marza>99.99</SprzedazVAT_Marza>")
    return "\n".join(lines) + "\n"


def _all_purchase_fields(v):
    lines = ["      <DokumentZakupu>VAT_RR</DokumentZakupu>"]
    if v == 1:
        lines.append("      <MPP>1</MPP>")
    lines.append("      <IMP>1</IMP>")
    lines += ["      <K_%d>%d.00</K_%d>" % (n, n, n) for n in range(40, 48)]
    lines.append("      <ZakupVAT_Marza>10.00</ZakupVAT_Marza>")
    return "\n".join(lines) + "\n"


def folders():
    """[(folder, cases)] of the six forms."""
    return [(f.key, cases(f)) for f in FORMS.values()]
