#!/usr/bin/env python3
"""Writes the schema corpus: small JPK files that pass (good-*.xml) or break
exactly one schema rule (bad-*.xml), one folder per JPK_VAT variant and per
JPK_V7 form (the V7 cases are in v7corpus.py).

    corpus.py [--out DIR]     (default tests/fixtures/schema-corpus)

Every file is a full base document of its variant with a few text edits;
the first comment of a file says what it shows. check.py then checks that
the program's schemas and the published ones agree on every file.
"""

import argparse
import os
import re

V1_NS = "http://jpk.mf.gov.pl/wzor/2016/03/09/03094/"
V2_NS = "http://jpk.mf.gov.pl/wzor/2016/10/26/10261/"
V3_NS = "http://jpk.mf.gov.pl/wzor/2017/11/13/1113/"
ETD_NS = "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/"
XSI_NS = "http://www.w3.org/2001/XMLSchema-instance"

# Variant 1 with prefixes, as the Ministry's own example file writes it.
BASE1 = """<?xml version="1.0" encoding="UTF-8"?>
<!--NOTE-->
<tns:JPK xmlns:tns="%(v1)s" xmlns:etd="%(etd)s">
\t<tns:Naglowek>
\t\t<tns:KodFormularza kodSystemowy="JPK_VAT (1)" wersjaSchemy="1-0">JPK_VAT</tns:KodFormularza>
\t\t<tns:WariantFormularza>1</tns:WariantFormularza>
\t\t<tns:CelZlozenia>1</tns:CelZlozenia>
\t\t<tns:DataWytworzeniaJPK>2016-08-10T09:15:00</tns:DataWytworzeniaJPK>
\t\t<tns:DataOd>2016-07-01</tns:DataOd>
\t\t<tns:DataDo>2016-07-31</tns:DataDo>
\t\t<tns:DomyslnyKodWaluty>PLN</tns:DomyslnyKodWaluty>
\t\t<tns:KodUrzedu>1471</tns:KodUrzedu>
\t</tns:Naglowek>
\t<tns:Podmiot1>
\t\t<tns:IdentyfikatorPodmiotu>
\t\t\t<etd:NIP>5252248481</etd:NIP>
\t\t\t<etd:PelnaNazwa>Przedsiębiorstwo Handlowe "Łania" Sp. z o.o.</etd:PelnaNazwa>
\t\t\t<etd:REGON>012345678</etd:REGON>
\t\t</tns:IdentyfikatorPodmiotu>
\t\t<tns:AdresPodmiotu>
\t\t\t<etd:KodKraju>PL</etd:KodKraju>
\t\t\t<etd:Wojewodztwo>mazowieckie</etd:Wojewodztwo>
\t\t\t<etd:Powiat>Warszawa</etd:Powiat>
\t\t\t<etd:Gmina>Warszawa</etd:Gmina>
\t\t\t<etd:Ulica>Świętokrzyska</etd:Ulica>
\t\t\t<etd:NrDomu>12</etd:NrDomu>
\t\t\t<etd:NrLokalu>4a</etd:NrLokalu>
\t\t\t<etd:Miejscowosc>Warszawa</etd:Miejscowosc>
\t\t\t<etd:KodPocztowy>00-916</etd:KodPocztowy>
\t\t\t<etd:Poczta>Warszawa</etd:Poczta>
\t\t</tns:AdresPodmiotu>
\t</tns:Podmiot1>
\t<tns:SprzedazWiersz typ="G">
\t\t<tns:LpSprzedazy>1</tns:LpSprzedazy>
\t\t<tns:DataSprzedazy>2016-07-04</tns:DataSprzedazy>
\t\t<tns:DataWystawienia>2016-07-05</tns:DataWystawienia>
\t\t<tns:NrDokumentu>FV/1/07/2016</tns:NrDokumentu>
\t\t<tns:NazwaNabywcy>Hurtownia Żbik s.c.</tns:NazwaNabywcy>
\t\t<tns:AdresNabywcy>ul. Polna 3, 05-400 Otwock</tns:AdresNabywcy>
\t\t<tns:K_19>1000.00</tns:K_19>
\t\t<tns:K_20>230.00</tns:K_20>
\t</tns:SprzedazWiersz>
\t<tns:SprzedazWiersz typ="G">
\t\t<tns:LpSprzedazy>2</tns:LpSprzedazy>
\t\t<tns:DataWystawienia>2016-07-20</tns:DataWystawienia>
\t\t<tns:NrDokumentu>FV/2/07/2016</tns:NrDokumentu>
\t\t<tns:K_10>50</tns:K_10>
\t\t<tns:K_15>100.00</tns:K_15>
\t\t<tns:K_16>5.00</tns:K_16>
\t\t<tns:K_21>300.5</tns:K_21>
\t</tns:SprzedazWiersz>
\t<tns:SprzedazCtrl>
\t\t<tns:LiczbaWierszySprzedazy>2</tns:LiczbaWierszySprzedazy>
\t\t<tns:PodatekNalezny>235.00</tns:PodatekNalezny>
\t</tns:SprzedazCtrl>
\t<tns:ZakupWiersz typ="G">
\t\t<tns:LpZakupu>1</tns:LpZakupu>
\t\t<tns:NazwaWystawcy>Biuro Rachunkowe Ćma</tns:NazwaWystawcy>
\t\t<tns:AdresWystawcy>ul. Długa 7, 00-238 Warszawa</tns:AdresWystawcy>
\t\t<tns:NrIdWystawcy>PL 526-000-12-46</tns:NrIdWystawcy>
\t\t<tns:NrFaktury>12/2016</tns:NrFaktury>
\t\t<tns:DataWplywuFaktury>2016-07-08</tns:DataWplywuFaktury>
\t\t<tns:K_44>500.00</tns:K_44>
\t\t<tns:K_45>115.00</tns:K_45>
\t</tns:ZakupWiersz>
\t<tns:ZakupCtrl>
\t\t<tns:LiczbaWierszyZakupow>1</tns:LiczbaWierszyZakupow>
\t\t<tns:PodatekNaliczony>115.00</tns:PodatekNaliczony>
\t</tns:ZakupCtrl>
</tns:JPK>
""" % dict(v1=V1_NS, etd=ETD_NS)

# Variant 2 with a default namespace; the address is in it, the identifier
# children in etd.
BASE2 = """<?xml version="1.0" encoding="UTF-8"?>
<!--NOTE-->
<JPK xmlns="%(v2)s" xmlns:etd="%(etd)s">
  <Naglowek>
    <KodFormularza kodSystemowy="JPK_VAT (2)" wersjaSchemy="1-0">JPK_VAT</KodFormularza>
    <WariantFormularza>2</WariantFormularza>
    <CelZlozenia>2</CelZlozenia>
    <DataWytworzeniaJPK>2017-03-02T10:00:00Z</DataWytworzeniaJPK>
    <DataOd>2017-02-01</DataOd>
    <DataDo>2017-02-28</DataDo>
    <DomyslnyKodWaluty>PLN</DomyslnyKodWaluty>
    <KodUrzedu>3271</KodUrzedu>
  </Naglowek>
  <Podmiot1>
    <IdentyfikatorPodmiotu>
      <etd:NIP>8512345674</etd:NIP>
      <etd:PelnaNazwa>Zakład Stolarski Dąb sp. j.</etd:PelnaNazwa>
    </IdentyfikatorPodmiotu>
    <AdresPodmiotu>
      <KodKraju>PL</KodKraju>
      <Wojewodztwo>zachodniopomorskie</Wojewodztwo>
      <Powiat>Szczecin</Powiat>
      <Gmina>Szczecin</Gmina>
      <Ulica>Wały Chrobrego</Ulica>
      <NrDomu>4</NrDomu>
      <Miejscowosc>Szczecin</Miejscowosc>
      <KodPocztowy>70-502</KodPocztowy>
      <Poczta>Szczecin</Poczta>
    </AdresPodmiotu>
  </Podmiot1>
  <SprzedazWiersz typ="G">
    <LpSprzedazy>1</LpSprzedazy>
    <NrKontrahenta>DE123456789</NrKontrahenta>
    <NazwaKontrahenta>Holzhandel Müller GmbH</NazwaKontrahenta>
    <AdresKontrahenta>Hauptstraße 1, 10115 Berlin</AdresKontrahenta>
    <DowodSprzedazy>FV 17/02/2017</DowodSprzedazy>
    <DataWystawienia>2017-02-10</DataWystawienia>
    <DataSprzedazy>2017-02-09</DataSprzedazy>
    <K_21>4200.00</K_21>
  </SprzedazWiersz>
  <SprzedazWiersz typ="G">
    <LpSprzedazy>2</LpSprzedazy>
    <NrKontrahenta>brak</NrKontrahenta>
    <NazwaKontrahenta>Sprzedaż detaliczna</NazwaKontrahenta>
    <AdresKontrahenta>Szczecin</AdresKontrahenta>
    <DowodSprzedazy>RK 02/2017</DowodSprzedazy>
    <DataWystawienia>2017-02-28</DataWystawienia>
    <K_19>813.01</K_19>
    <K_20>186.99</K_20>
    <K_39>7.50</K_39>
  </SprzedazWiersz>
  <SprzedazCtrl>
    <LiczbaWierszySprzedazy>2</LiczbaWierszySprzedazy>
    <PodatekNalezny>179.49</PodatekNalezny>
  </SprzedazCtrl>
  <ZakupWiersz typ="G">
    <LpZakupu>1</LpZakupu>
    <NrDostawcy>8510000113</NrDostawcy>
    <NazwaDostawcy>Tartak Sosna</NazwaDostawcy>
    <AdresDostawcy>Leśna 2, 72-100 Goleniów</AdresDostawcy>
    <DowodZakupu>F/0042/2017</DowodZakupu>
    <DataZakupu>2017-02-03</DataZakupu>
    <DataWplywu>2017-02-06</DataWplywu>
    <K_45>2000.00</K_45>
    <K_46>460.00</K_46>
    <K_50>-12.00</K_50>
  </ZakupWiersz>
  <ZakupCtrl>
    <LiczbaWierszyZakupow>1</LiczbaWierszyZakupow>
    <PodatekNaliczony>448.00</PodatekNaliczony>
  </ZakupCtrl>
</JPK>
""" % dict(v2=V2_NS, etd=ETD_NS)

# Variant 3 with a default namespace and no etd declaration.
BASE3 = """<?xml version="1.0" encoding="UTF-8"?>
<!--NOTE-->
<JPK xmlns="%(v3)s">
  <Naglowek>
    <KodFormularza kodSystemowy="JPK_VAT (3)" wersjaSchemy="1-1">JPK_VAT</KodFormularza>
    <WariantFormularza>3</WariantFormularza>
    <CelZlozenia>0</CelZlozenia>
    <DataWytworzeniaJPK>2018-02-20T08:30:00Z</DataWytworzeniaJPK>
    <DataOd>2018-01-01</DataOd>
    <DataDo>2018-01-31</DataDo>
    <NazwaSystemu>Księgowość Plus 4.2</NazwaSystemu>
  </Naglowek>
  <Podmiot1>
    <NIP>7792345678</NIP>
    <PelnaNazwa>Kwiaciarnia Róża Anna Nowak</PelnaNazwa>
    <Email>biuro@kwiaciarnia-roza.pl</Email>
  </Podmiot1>
  <SprzedazWiersz>
    <LpSprzedazy>1</LpSprzedazy>
    <NrKontrahenta>7771234567</NrKontrahenta>
    <NazwaKontrahenta>Hotel Poznań S.A.</NazwaKontrahenta>
    <AdresKontrahenta>ul. Święty Marcin 1, 61-806 Poznań</AdresKontrahenta>
    <DowodSprzedazy>FV/2018/01/001</DowodSprzedazy>
    <DataWystawienia>2018-01-15</DataWystawienia>
    <DataSprzedazy>2018-01-12</DataSprzedazy>
    <K_17>1000.00</K_17>
    <K_18>80.00</K_18>
  </SprzedazWiersz>
  <SprzedazWiersz>
    <LpSprzedazy>2</LpSprzedazy>
    <NrKontrahenta>brak</NrKontrahenta>
    <NazwaKontrahenta>Sprzedaż zaewidencjonowana na kasie</NazwaKontrahenta>
    <AdresKontrahenta>brak</AdresKontrahenta>
    <DowodSprzedazy>RK/01/2018</DowodSprzedazy>
    <DataWystawienia>2018-01-31</DataWystawienia>
    <K_19>200</K_19>
    <K_20>46</K_20>
  </SprzedazWiersz>
  <SprzedazCtrl>
    <LiczbaWierszySprzedazy>2</LiczbaWierszySprzedazy>
    <PodatekNalezny>126.00</PodatekNalezny>
  </SprzedazCtrl>
  <ZakupWiersz>
    <LpZakupu>1</LpZakupu>
    <NrDostawcy>7820000011</NrDostawcy>
    <NazwaDostawcy>Giełda Kwiatowa Wielkopolska</NazwaDostawcy>
    <AdresDostawcy>ul. Ogrodowa 5, 62-081 Przeźmierowo</AdresDostawcy>
    <DowodZakupu>12/01/2018</DowodZakupu>
    <DataZakupu>2018-01-05</DataZakupu>
    <DataWplywu>2018-01-08</DataWplywu>
    <K_45>300.00</K_45>
    <K_46>24.00</K_46>
  </ZakupWiersz>
  <ZakupCtrl>
    <LiczbaWierszyZakupow>1</LiczbaWierszyZakupow>
    <PodatekNaliczony>24.00</PodatekNaliczony>
  </ZakupCtrl>
</JPK>
""" % dict(v3=V3_NS)


def cut(text, start, end):
    """Removes whole lines: from the first line holding `start` to the first
    line from there on holding `end`."""
    lines = text.split("\n")
    i, j = _span(lines, start, end)
    return "\n".join(lines[:i] + lines[j + 1:])


def block(text, start, end):
    """The whole lines that cut() would remove."""
    lines = text.split("\n")
    i, j = _span(lines, start, end)
    return "\n".join(lines[i:j + 1])


def _span(lines, start, end):
    i = next(n for n, ln in enumerate(lines) if start in ln)
    j = next(n for n in range(i, len(lines)) if end in lines[n])
    return i, j


def edit(base, *pairs):
    """Replaces each old text by the new one; every old text must occur
    exactly once, so that an edit never lands in the wrong place."""
    text = base
    for old, new in pairs:
        assert text.count(old) == 1, (old, text.count(old))
        text = text.replace(old, new)
    return text


def swap(base, first, second):
    """Exchanges two unique whole lines (or blocks given as text)."""
    assert base.count(first) == 1 and base.count(second) == 1, (first, second)
    mark = "\0"
    return base.replace(first, mark).replace(second, first).replace(mark, second)


def move_before(base, what, anchor):
    assert base.count(what) == 1 and base.count(anchor) == 1, (what, anchor)
    return base.replace(what, "").replace(anchor, what + anchor)


def name240():
    # 240 characters, most of them two bytes in UTF-8: lengths count characters
    return ("Żółć " * 48)[:239] + "Ł"


# ---------------------------------------------------------------------------


def vat1():
    b = BASE1
    purchases = block(b, "<tns:ZakupWiersz", "</tns:ZakupCtrl>") + "\n"
    all_sale = "\n".join(
        "\t\t<tns:K_%d>%d.00</tns:K_%d>" % (n, n, n) for n in range(10, 39)
    )
    all_purchase = "\n".join(
        "\t\t<tns:K_%d>%d.00</tns:K_%d>" % (n, n, n) for n in range(42, 49)
    )
    return [
        ("good-full", "header, subject, sale and purchase rows with control totals", b),
        ("good-header-only", "no rows at all; REGON and the optional address parts left out",
         cut(cut(cut(cut(b, "<tns:SprzedazWiersz typ", "</tns:ZakupCtrl>"),
                     "<etd:REGON>", "<etd:REGON>"), "<etd:Ulica>", "<etd:Ulica>"),
             "<etd:NrLokalu>", "<etd:NrLokalu>")),
        ("good-sales-only", "sale rows without a purchase section",
         cut(b, "<tns:ZakupWiersz", "</tns:ZakupCtrl>")),
        ("good-purchases-only", "purchase rows without a sale section",
         cut(b, "<tns:SprzedazWiersz typ", "</tns:SprzedazCtrl>")),
        ("good-other-prefixes", "other prefixes for the same namespaces",
         b.replace("tns:", "v1:").replace("xmlns:tns=", "xmlns:v1=").replace("etd:", "d:")
          .replace("xmlns:etd=", "xmlns:d=")),
        ("good-all-amounts", "every amount field of both rows in schema order",
         edit(b, ("\t\t<tns:K_10>50</tns:K_10>\n\t\t<tns:K_15>100.00</tns:K_15>\n"
                  "\t\t<tns:K_16>5.00</tns:K_16>\n\t\t<tns:K_21>300.5</tns:K_21>", all_sale),
              ("\t\t<tns:K_44>500.00</tns:K_44>\n\t\t<tns:K_45>115.00</tns:K_45>", all_purchase))),
        ("good-boundaries", "edge values: 18-digit amount, negative amount, 14-digit row number, "
                            "14-digit REGON, dates at 1900-01-01 and 2030-12-31, 240-character name, "
                            "30-character identifier, blanks around numbers",
         edit(b, ("<tns:K_19>1000.00<", "<tns:K_19>1234567890123456.78<"),
              ("<tns:K_20>230.00<", "<tns:K_20>-0.01<"),
              ("<tns:LpZakupu>1<", "<tns:LpZakupu>99999999999999<"),
              ("<etd:REGON>012345678<", "<etd:REGON>01234567890123<"),
              ("<tns:DataSprzedazy>2016-07-04<", "<tns:DataSprzedazy>1900-01-01<"),
              ("<tns:DataWplywuFaktury>2016-07-08<", "<tns:DataWplywuFaktury>2030-12-31<"),
              ("Przedsiębiorstwo Handlowe \"Łania\" Sp. z o.o.", name240()),
              ("PL 526-000-12-46", "X" * 30),
              ("Hurtownia Żbik s.c.", "Ż" * 256),
              ("<tns:WariantFormularza>1<", "<tns:WariantFormularza> 1 <"),
              ("<tns:LpSprzedazy>2<", "<tns:LpSprzedazy>\n\t\t\t7\n\t\t<"))),
        ("good-datetime-offset", "creation time with a zone offset and fractions of a second",
         edit(b, ("2016-08-10T09:15:00<", "2016-08-10T09:15:00.125+02:00<"))),
        ("good-xsi-type", "xsi:type naming the declared type of the element",
         edit(b, ('xmlns:etd="%s"' % ETD_NS, 'xmlns:etd="%s" xmlns:xsi="%s"' % (ETD_NS, XSI_NS)),
              ("<etd:KodKraju>PL<", '<etd:KodKraju xsi:type="etd:TKodKraju">PL<'))),
        ("good-lp-leading-zeros", "row number with leading zeros beyond 14 digits",
         edit(b, ("<tns:LpZakupu>1<", "<tns:LpZakupu>000000000000001<"))),
        ("good-total-digits-trailing-zeros", "17 integer digits and two zero decimals",
         edit(b, ("1000.00<", "12345678901234567.00<"))),
        ("good-bom", "a UTF-8 byte order mark before the declaration", "\ufeff" + b),
        # element order
        ("bad-order-header", "DataDo before DataOd",
         swap(b, "\t\t<tns:DataOd>2016-07-01</tns:DataOd>", "\t\t<tns:DataDo>2016-07-31</tns:DataDo>")),
        ("bad-order-amount-pair", "tax K_20 before its net amount K_19",
         swap(b, "<tns:K_19>1000.00</tns:K_19>", "<tns:K_20>230.00</tns:K_20>")),
        ("bad-order-dates", "DataWystawienia before DataSprzedazy (variant 1 keeps the sale date first)",
         swap(b, "<tns:DataSprzedazy>2016-07-04</tns:DataSprzedazy>",
              "<tns:DataWystawienia>2016-07-05</tns:DataWystawienia>")),
        ("bad-order-sections", "purchase section before the sale section",
         move_before(b, purchases, "\t<tns:SprzedazWiersz typ=\"G\">\n\t\t<tns:LpSprzedazy>1<")),
        ("bad-order-ctrl", "SprzedazCtrl before the sale rows",
         move_before(b, block(b, "<tns:SprzedazCtrl>", "</tns:SprzedazCtrl>") + "\n",
                     "\t<tns:SprzedazWiersz typ=\"G\">\n\t\t<tns:LpSprzedazy>1<")),
        # missing required parts
        ("bad-missing-kodurzedu", "no KodUrzedu", cut(b, "<tns:KodUrzedu>", "<tns:KodUrzedu>")),
        ("bad-missing-wojewodztwo", "no Wojewodztwo: required in the Polish address of variant 1",
         cut(b, "<etd:Wojewodztwo>", "<etd:Wojewodztwo>")),
        ("bad-missing-podmiot1", "no Podmiot1", cut(b, "<tns:Podmiot1>", "</tns:Podmiot1>")),
        ("bad-missing-tax", "K_15 without its tax K_16", cut(b, "<tns:K_16>", "<tns:K_16>")),
        ("bad-missing-ctrl", "sale rows without SprzedazCtrl", cut(b, "<tns:SprzedazCtrl>", "</tns:SprzedazCtrl>")),
        ("bad-missing-rows", "SprzedazCtrl without any sale row",
         b[:b.index("\t<tns:SprzedazWiersz")] + b[b.index("\t<tns:SprzedazCtrl>"):]),
        ("bad-missing-typ", "sale row without the typ attribute",
         edit(b, ("<tns:SprzedazWiersz typ=\"G\">\n\t\t<tns:LpSprzedazy>2<",
                  "<tns:SprzedazWiersz>\n\t\t<tns:LpSprzedazy>2<"))),
        ("bad-missing-wersjaschemy", "KodFormularza without wersjaSchemy",
         edit(b, (' wersjaSchemy="1-0"', ""))),
        # unexpected content
        ("bad-unexpected-k39", "K_39 exists only from variant 2 on",
         edit(b, ("<tns:K_21>300.5</tns:K_21>", "<tns:K_21>300.5</tns:K_21>\n\t\t<tns:K_39>1.00</tns:K_39>"))),
        ("bad-unexpected-element", "NazwaSystemu in the header of variant 1",
         edit(b, ("\t</tns:Naglowek>", "\t\t<tns:NazwaSystemu>X</tns:NazwaSystemu>\n\t</tns:Naglowek>"))),
        ("bad-unexpected-attribute", "an attribute KodFormularza does not declare",
         edit(b, ('wersjaSchemy="1-0">', 'wersjaSchemy="1-0" wariant="1">'))),
        ("bad-unexpected-second-header", "two Naglowek elements",
         edit(b, ("\t<tns:Podmiot1>", block(b, "<tns:Naglowek>", "</tns:Naglowek>") + "\n\t<tns:Podmiot1>"))),
        # types
        ("bad-type-date", "DataOd is no calendar date", edit(b, ("2016-07-01<", "2016-07-32<"))),
        ("bad-type-date-format", "date written as dd.mm.yyyy", edit(b, ("2016-07-05<", "05.07.2016<"))),
        ("bad-type-date-zone", "date with a time zone: the date pattern forbids it",
         edit(b, ("2016-07-31<", "2016-07-31Z<"))),
        ("bad-type-datetime", "creation time without the time part", edit(b, ("2016-08-10T09:15:00<", "2016-08-10<"))),
        ("bad-type-decimal", "amount with a decimal comma", edit(b, ("1000.00<", "1000,00<"))),
        ("bad-type-decimal-exponent", "amount in exponent notation", edit(b, ("<tns:K_10>50<", "<tns:K_10>5E1<"))),
        ("bad-type-integer", "row number 1.0", edit(b, ("<tns:LpSprzedazy>1<", "<tns:LpSprzedazy>1.0<"))),
        ("bad-type-byte", "WariantFormularza is no number",
         edit(b, ("<tns:WariantFormularza>1<", "<tns:WariantFormularza>jeden<"))),
        # patterns
        ("bad-pattern-nip-dashes", "NIP with dashes", edit(b, (">5252248481<", ">525-224-84-81<"))),
        ("bad-pattern-nip-zeros", "NIP with 00 in the second and third place", edit(b, (">5252248481<", ">5002248481<"))),
        ("bad-pattern-nip-short", "NIP of nine digits", edit(b, (">5252248481<", ">525224848<"))),
        ("bad-pattern-nip-blank", "NIP with a leading blank (the type keeps blanks)",
         edit(b, (">5252248481<", "> 5252248481<"))),
        ("bad-pattern-regon", "REGON of eight digits", edit(b, (">012345678<", ">01234567<"))),
        # enumerations and fixed values
        ("bad-enum-kodurzedu", "tax office 9999 does not exist", edit(b, (">1471<", ">9999<"))),
        ("bad-enum-waluta", "currency XXX", edit(b, (">PLN<", ">XXX<"))),
        ("bad-enum-waluta-lowercase", "currency in lower case", edit(b, (">PLN<", ">pln<"))),
        ("bad-enum-celzlozenia", "CelZlozenia 2: variant 1 knows only 1",
         edit(b, ("<tns:CelZlozenia>1<", "<tns:CelZlozenia>2<"))),
        ("bad-enum-kodformularza", "KodFormularza JPK_FA", edit(b, (">JPK_VAT</tns:KodF", ">JPK_FA</tns:KodF"))),
        ("bad-enum-wariant", "WariantFormularza 2 in a variant 1 file",
         edit(b, ("<tns:WariantFormularza>1<", "<tns:WariantFormularza>2<"))),
        ("bad-fixed-kodkraju", "KodKraju DE: the Polish address is fixed to PL", edit(b, (">PL<", ">DE<"))),
        ("bad-fixed-kodsystemowy", "kodSystemowy of variant 3",
         edit(b, ('kodSystemowy="JPK_VAT (1)"', 'kodSystemowy="JPK_VAT (3)"'))),
        ("bad-fixed-wersjaschemy", "wersjaSchemy 1-1", edit(b, ('wersjaSchemy="1-0"', 'wersjaSchemy="1-1"'))),
        ("bad-fixed-typ", "row typ K", edit(b, ('<tns:ZakupWiersz typ="G">', '<tns:ZakupWiersz typ="K">'))),
        # value ranges
        ("bad-range-date-min", "date before 1900-01-01", edit(b, ("2016-07-04<", "1899-12-31<"))),
        ("bad-range-date-max", "date after 2030-12-31", edit(b, ("2016-07-08<", "2031-01-01<"))),
        ("bad-range-lp-zero", "row number 0", edit(b, ("<tns:LpZakupu>1<", "<tns:LpZakupu>0<"))),
        ("bad-range-lp-negative", "row number -1", edit(b, ("<tns:LpZakupu>1<", "<tns:LpZakupu>-1<"))),
        ("bad-range-lp-digits", "row number of 15 digits", edit(b, ("<tns:LpZakupu>1<", "<tns:LpZakupu>100000000000000<"))),
        ("bad-range-fraction", "amount with three decimal places", edit(b, ("1000.00<", "1000.001<"))),
        ("bad-range-total-digits", "amount of 19 digits", edit(b, ("1000.00<", "12345678901234567.89<"))),
        # lengths
        ("bad-length-nazwa", "buyer name of 257 characters",
         edit(b, ("Hurtownia Żbik s.c.", "Ż" * 257))),
        ("bad-length-empty", "empty document number", edit(b, (">FV/2/07/2016<", "><"))),
        ("bad-length-blanks", "document number of blanks only (collapses to nothing)",
         edit(b, (">FV/2/07/2016<", ">   \t <"))),
        ("bad-length-nrid", "tax identifier of 31 characters", edit(b, ("PL 526-000-12-46", "X" * 31))),
        ("bad-length-pelnanazwa", "full name of 241 characters",
         edit(b, ("Przedsiębiorstwo Handlowe \"Łania\" Sp. z o.o.", name240() + "x"))),
        ("bad-length-kodpocztowy", "postal code of 9 characters", edit(b, (">00-916<", ">00-916 PL<"))),
        ("bad-length-nrdomu", "house number of 10 characters", edit(b, ("<etd:NrDomu>12<", "<etd:NrDomu>1234567890<"))),
        # identity constraint (variant 1 only)
        ("bad-unique-lp", "two sale rows numbered 1", edit(b, ("<tns:LpSprzedazy>2<", "<tns:LpSprzedazy>1<"))),
        # namespaces
        ("bad-namespace-root", "variant 1 content in the variant 2 namespace", b.replace(V1_NS, V2_NS)),
        ("bad-namespace-none", "no namespace at all",
         b.replace("tns:", "").replace(' xmlns:tns="%s"' % V1_NS, "")),
        ("bad-namespace-etd", "identifier children in the form namespace instead of etd",
         edit(b, ("<etd:NIP>5252248481</etd:NIP>", "<tns:NIP>5252248481</tns:NIP>"))),
        ("bad-namespace-row", "a row field in the etd namespace",
         edit(b, ("<tns:NrFaktury>12/2016</tns:NrFaktury>", "<etd:NrFaktury>12/2016</etd:NrFaktury>"))),
    ]


def vat2():
    b = BASE2
    return [
        ("good-full", "header, subject, sale and purchase rows with control totals", b),
        ("good-minimal-address", "address with only KodKraju and Miejscowosc; no rows",
         cut(cut(cut(b, "<Wojewodztwo>", "<NrDomu>"), "<KodPocztowy>", "<Poczta>"),
             "<SprzedazWiersz typ", "</ZakupCtrl>")),
        ("good-foreign-country", "a subject seated abroad: any listed country code",
         edit(b, ("<KodKraju>PL<", "<KodKraju>DE<"))),
        ("good-duplicate-lp", "repeated row numbers are allowed from variant 2 on",
         edit(b, ("<LpSprzedazy>2<", "<LpSprzedazy>1<"))),
        ("good-currency", "another listed currency and the first correction number",
         edit(b, (">PLN<", ">EUR<"))),
        ("good-prefixed", "all elements with prefixes",
         "\n".join(_prefix_line(ln) for ln in b.split("\n"))),
        ("good-xsi-type-derived", "xsi:type naming a published type derived from the country list",
         edit(b, ('xmlns:etd="%s"' % ETD_NS, 'xmlns:etd="%s" xmlns:xsi="%s"' % (ETD_NS, XSI_NS)),
              ("<KodKraju>PL<", '<KodKraju xsi:type="etd:TKodKrajuWydania">DE<'))),
        ("bad-xsi-type-derived", "xsi:type TKodKrajuWydania excludes PL",
         edit(b, ('xmlns:etd="%s"' % ETD_NS, 'xmlns:etd="%s" xmlns:xsi="%s"' % (ETD_NS, XSI_NS)),
              ("<KodKraju>PL<", '<KodKraju xsi:type="etd:TKodKrajuWydania">PL<'))),
        ("bad-xsi-type-unknown", "xsi:type naming a type nobody declares",
         edit(b, ('xmlns:etd="%s"' % ETD_NS, 'xmlns:etd="%s" xmlns:xsi="%s"' % (ETD_NS, XSI_NS)),
              ("<KodKraju>PL<", '<KodKraju xsi:type="etd:TKodKrajuJPK">PL<'))),
        ("good-boundaries", "edge values: 256-character name, 65-character street, 56-character city, "
                            "30-character identifier, 9-character house number, 18-digit amount, "
                            "dates at 1900-01-01 and 2030-12-31, 14-digit REGON",
         edit(b, ("Holzhandel Müller GmbH", "ń" * 256),
              (">Wały Chrobrego<", ">" + "Ś" * 65 + "<"),
              ("<Miejscowosc>Szczecin<", "<Miejscowosc>" + "m" * 56 + "<"),
              ("<NrKontrahenta>DE123456789<", "<NrKontrahenta>" + "DE 1" * 7 + "DE<"),
              ("<NrDomu>4<", "<NrDomu>123456789<"),
              (">2000.00<", ">-9999999999999999.99<"),
              ("<DataWystawienia>2017-02-10<", "<DataWystawienia>1900-01-01<"),
              ("<DataWplywu>2017-02-06<", "<DataWplywu>2030-12-31<"),
              ("<etd:PelnaNazwa>Zakład Stolarski Dąb sp. j.</etd:PelnaNazwa>",
               "<etd:PelnaNazwa>Zakład Stolarski Dąb sp. j.</etd:PelnaNazwa>\n"
               "      <etd:REGON>12345678901234</etd:REGON>"))),
        ("good-windows-1250", "the file encoded in windows-1250",
         edit(b, ('encoding="UTF-8"', 'encoding="windows-1250"'))),
        ("good-entities", "names with character references, CDATA and comments inside values",
         edit(b, (">Tartak Sosna<", ">Tartak &#x17B;ubr &amp; S-ka<"),
              (">Holzhandel Müller GmbH<", "><![CDATA[Holz & Söhne <GmbH>]]><"),
              ("<K_21>4200.00</K_21>", "<K_21>4200<!-- netto -->.00</K_21>"))),
        ("bad-xsi-nil", "xsi:nil on an element that is not nillable",
         edit(b, ('xmlns:etd="%s"' % ETD_NS, 'xmlns:etd="%s" xmlns:xsi="%s"' % (ETD_NS, XSI_NS)),
              ("<Ulica>Wały Chrobrego</Ulica>", '<Ulica xsi:nil="true"/>'))),
        ("bad-order-dates", "DataSprzedazy before DataWystawienia (order of variant 1)",
         swap(b, "<DataWystawienia>2017-02-10</DataWystawienia>", "<DataSprzedazy>2017-02-09</DataSprzedazy>")),
        ("bad-order-address", "Miejscowosc before NrDomu", swap(b, "<NrDomu>4</NrDomu>", "<Miejscowosc>Szczecin</Miejscowosc>")),
        ("bad-missing-miejscowosc", "no Miejscowosc", cut(b, "<Miejscowosc>", "<Miejscowosc>")),
        ("bad-missing-nrkontrahenta", "sale row without NrKontrahenta", cut(b, "<NrKontrahenta>brak<", "<NrKontrahenta>brak<")),
        ("bad-missing-datazakupu", "purchase row without DataZakupu", cut(b, "<DataZakupu>", "<DataZakupu>")),
        ("bad-missing-typ", "purchase row without typ", edit(b, ('<ZakupWiersz typ="G">', "<ZakupWiersz>"))),
        ("bad-unexpected-variant1-field", "NrDokumentu of variant 1 in a variant 2 row",
         edit(b, ("<DowodSprzedazy>RK 02/2017</DowodSprzedazy>", "<NrDokumentu>RK 02/2017</NrDokumentu>"))),
        ("bad-unexpected-k51", "K_51 does not exist",
         edit(b, ("<K_50>-12.00</K_50>", "<K_50>-12.00</K_50>\n    <K_51>1.00</K_51>"))),
        ("bad-type-datetime", "creation time 24:30", edit(b, ("T10:00:00Z", "T24:30:00Z"))),
        ("bad-type-decimal", "amount with a thousands blank", edit(b, (">4200.00<", ">4 200.00<"))),
        ("bad-pattern-nip", "NIP with letters", edit(b, (">8512345674<", ">85123456AB<"))),
        ("bad-enum-kodkraju", "country XX", edit(b, ("<KodKraju>PL<", "<KodKraju>XX<"))),
        ("bad-enum-kodkraju-lowercase", "country in lower case", edit(b, ("<KodKraju>PL<", "<KodKraju>pl<"))),
        ("bad-enum-kodkraju-blank", "country code followed by a blank", edit(b, ("<KodKraju>PL<", "<KodKraju>PL <"))),
        ("bad-enum-celzlozenia", "CelZlozenia 3", edit(b, ("<CelZlozenia>2<", "<CelZlozenia>3<"))),
        ("bad-enum-kodurzedu", "tax office 0201 does not exist", edit(b, (">3271<", ">0201<"))),
        ("bad-enum-waluta", "currency BYN is not in the list", edit(b, (">PLN<", ">BYN<"))),
        ("bad-fixed-kodsystemowy", "kodSystemowy of variant 1",
         edit(b, ('kodSystemowy="JPK_VAT (2)"', 'kodSystemowy="JPK_VAT (1)"'))),
        ("bad-fixed-wersjaschemy", "wersjaSchemy 1-1", edit(b, ('wersjaSchemy="1-0"', 'wersjaSchemy="1-1"'))),
        ("bad-missing-kodsystemowy", "KodFormularza without kodSystemowy",
         edit(b, (' kodSystemowy="JPK_VAT (2)"', ""))),
        ("bad-range-fraction", "amount with three decimal places", edit(b, (">460.00<", ">460.005<"))),
        ("bad-range-lp-zero", "row number 0", edit(b, ("<LpSprzedazy>1<", "<LpSprzedazy>0<"))),
        ("bad-length-ulica", "street of 66 characters", edit(b, (">Wały Chrobrego<", ">" + "Ś" * 66 + "<"))),
        ("bad-length-miejscowosc", "city of 57 characters", edit(b, ("<Miejscowosc>Szczecin<", "<Miejscowosc>" + "m" * 57 + "<"))),
        ("bad-length-empty-adres", "empty AdresKontrahenta", edit(b, (">Szczecin</AdresKontrahenta>", "></AdresKontrahenta>"))),
        ("bad-namespace-address-etd", "address children in etd (variant 2 keeps them in the form namespace)",
         edit(b, ("<KodKraju>PL</KodKraju>", "<etd:KodKraju>PL</etd:KodKraju>"))),
        ("bad-namespace-root", "variant 2 content in the variant 3 namespace", b.replace(V2_NS, V3_NS)),
    ]


def _prefix_line(ln):
    """Puts the default-namespace elements of BASE2 under the prefix f."""
    if "<JPK xmlns=" in ln:
        return ln.replace("<JPK xmlns=", "<f:JPK xmlns:f=")
    return re.sub(r"<(/?)(?!etd:|\?|!)([A-Za-z])", r"<\1f:\2", ln)


def vat3():
    b = BASE3
    return [
        ("good-full", "header, subject, sale and purchase rows with control totals", b),
        ("good-header-only", "no rows, no Email", cut(cut(b, "<SprzedazWiersz>", "</ZakupCtrl>"), "<Email>", "<Email>")),
        ("good-boundaries", "dates at the edges of their ranges, CelZlozenia 999, 256-character name",
         edit(b, ("<CelZlozenia>0<", "<CelZlozenia>999<"),
              ("<DataOd>2018-01-01<", "<DataOd>2016-07-01<"),
              ("<DataDo>2018-01-31<", "<DataDo>2030-01-01<"),
              ("<DataWystawienia>2018-01-15<", "<DataWystawienia>2006-01-01<"),
              ("<DataSprzedazy>2018-01-12<", "<DataSprzedazy>2030-01-01<"),
              ("2018-02-20T08:30:00Z", "2030-12-31T23:59:59Z"),
              ("Hotel Poznań S.A.", "ą" * 256))),
        ("good-empty-celzlozenia", "empty CelZlozenia takes the default 0",
         edit(b, ("<CelZlozenia>0</CelZlozenia>", "<CelZlozenia/>"))),
        ("good-celzlozenia-blanks", "CelZlozenia with blanks around the number",
         edit(b, ("<CelZlozenia>0<", "<CelZlozenia>  1  <"))),
        ("good-decimal-forms", "amount spellings: +5.00, .5, 5., -0, 007.10",
         edit(b, ("<K_19>200</K_19>\n    <K_20>46</K_20>",
                  "<K_13>+5.00</K_13>\n    <K_14>.5</K_14>\n    <K_19>5.</K_19>\n    <K_20>-0</K_20>\n"
                  "    <K_21>007.10</K_21>"))),
        ("good-duplicate-lp", "repeated row numbers", edit(b, ("<LpSprzedazy>2<", "<LpSprzedazy>1<"))),
        ("good-email-forms", "e-mail with dots, dashes and a five-letter domain",
         edit(b, (">biuro@kwiaciarnia-roza.pl<", ">a.b-c_d@sub.domena.firma<"))),
        ("good-etd-declared", "an unused etd declaration on the root, as many producers write it",
         edit(b, ('<JPK xmlns="%s">' % V3_NS, '<JPK xmlns:etd="%s" xmlns="%s">' % (ETD_NS, V3_NS)))),
        ("good-datetime-no-zone-late", "creation time without a zone, well inside the range",
         edit(b, ("2018-02-20T08:30:00Z", "2018-02-20T08:30:00"))),
        ("good-xsi-schemalocation", "an xsi:schemaLocation hint (never loaded)",
         edit(b, ('<JPK xmlns="%s">' % V3_NS,
                  '<JPK xmlns="%s" xmlns:xsi="%s" xsi:schemaLocation="%s Schemat_JPK_VAT(3)_v1-1.xsd">'
                  % (V3_NS, XSI_NS, V3_NS)))),
        ("bad-celzlozenia-blanks-only", "CelZlozenia of blanks only",
         edit(b, ("<CelZlozenia>0<", "<CelZlozenia>   <"))),
        ("bad-type-decimal-empty", "empty amount", edit(b, ("<K_18>80.00<", "<K_18><"))),
        ("bad-order-second-ctrl", "a second SprzedazCtrl",
         edit(b, ("  </SprzedazCtrl>\n", "  </SprzedazCtrl>\n" + block(b, "<SprzedazCtrl>", "</SprzedazCtrl>") + "\n"))),
        ("bad-order-podmiot", "Email before PelnaNazwa",
         swap(b, "<PelnaNazwa>Kwiaciarnia Róża Anna Nowak</PelnaNazwa>", "<Email>biuro@kwiaciarnia-roza.pl</Email>")),
        ("bad-order-ctrl", "ZakupCtrl before the purchase row",
         move_before(b, block(b, "<ZakupCtrl>", "</ZakupCtrl>") + "\n", "  <ZakupWiersz>")),
        ("bad-order-amounts", "K_19 after K_20", swap(b, "<K_19>200</K_19>", "<K_20>46</K_20>")),
        ("bad-missing-nazwasystemu", "no NazwaSystemu", cut(b, "<NazwaSystemu>", "<NazwaSystemu>")),
        ("bad-missing-nip", "no NIP in Podmiot1", cut(b, "<NIP>", "<NIP>")),
        ("bad-missing-celzlozenia", "no CelZlozenia element (a default needs the element)",
         cut(b, "<CelZlozenia>", "<CelZlozenia>")),
        ("bad-missing-tax", "K_45 without K_46", cut(b, "<K_46>", "<K_46>")),
        ("bad-missing-zakupctrl", "purchase row without ZakupCtrl", cut(b, "<ZakupCtrl>", "</ZakupCtrl>")),
        ("bad-unexpected-typ", "typ attribute on a variant 3 row", edit(b, ("<ZakupWiersz>", '<ZakupWiersz typ="G">'))),
        ("bad-unexpected-waluta", "DomyslnyKodWaluty in a variant 3 header",
         edit(b, ("</NazwaSystemu>", "</NazwaSystemu>\n    <DomyslnyKodWaluty>PLN</DomyslnyKodWaluty>"))),
        ("bad-unexpected-k51", "K_51 does not exist",
         edit(b, ("<K_46>24.00</K_46>", "<K_46>24.00</K_46>\n    <K_51>1.00</K_51>"))),
        ("bad-unexpected-text", "text between elements", edit(b, ("  <Podmiot1>", "  tekst\n  <Podmiot1>"))),
        ("bad-type-date", "February 30th", edit(b, ("<DataDo>2018-01-31<", "<DataDo>2018-02-30<"))),
        ("bad-type-decimal", "amount with a currency sign", edit(b, ("<K_17>1000.00<", "<K_17>1000.00 zł<"))),
        ("bad-type-integer", "row count with letters",
         edit(b, ("<LiczbaWierszySprzedazy>2<", "<LiczbaWierszySprzedazy>dwa<"))),
        ("bad-pattern-nip", "NIP with a PL prefix", edit(b, ("<NIP>7792345678<", "<NIP>PL7792345678<"))),
        ("bad-pattern-email", "e-mail without a domain part", edit(b, (">biuro@kwiaciarnia-roza.pl<", ">biuro.kwiaciarnia.pl<"))),
        ("bad-pattern-email-tld", "e-mail with a six-letter top-level domain",
         edit(b, (">biuro@kwiaciarnia-roza.pl<", ">biuro@kwiaty.sklepy<"))),
        ("bad-enum-wariant", "WariantFormularza 2", edit(b, ("<WariantFormularza>3<", "<WariantFormularza>2<"))),
        ("bad-enum-kodformularza", "KodFormularza in lower case", edit(b, (">JPK_VAT</KodF", ">jpk_vat</KodF"))),
        ("bad-fixed-kodsystemowy", "kodSystemowy of variant 2",
         edit(b, ('kodSystemowy="JPK_VAT (3)"', 'kodSystemowy="JPK_VAT (2)"'))),
        ("bad-fixed-kodsystemowy-blank", "kodSystemowy without the blank",
         edit(b, ('kodSystemowy="JPK_VAT (3)"', 'kodSystemowy="JPK_VAT(3)"'))),
        ("bad-fixed-wersjaschemy", "wersjaSchemy 1-0", edit(b, ('wersjaSchemy="1-1"', 'wersjaSchemy="1-0"'))),
        ("bad-range-celzlozenia", "CelZlozenia 1000", edit(b, ("<CelZlozenia>0<", "<CelZlozenia>1000<"))),
        ("bad-range-celzlozenia-negative", "CelZlozenia -1", edit(b, ("<CelZlozenia>0<", "<CelZlozenia>-1<"))),
        ("bad-range-dataod", "period starting before 2016-07-01", edit(b, ("<DataOd>2018-01-01<", "<DataOd>2016-06-30<"))),
        ("bad-range-datado", "period ending after 2030-01-01", edit(b, ("<DataDo>2018-01-31<", "<DataDo>2030-01-02<"))),
        ("bad-range-datawytworzenia", "creation time after 2030-12-31T23:59:59Z",
         edit(b, ("2018-02-20T08:30:00Z", "2031-01-01T00:00:00Z"))),
        ("bad-range-datawytworzenia-early", "creation time before 2016-07-01T00:00:00Z",
         edit(b, ("2018-02-20T08:30:00Z", "2016-06-30T23:59:59Z"))),
        ("bad-range-datat", "invoice date before 2006-01-01",
         edit(b, ("<DataWystawienia>2018-01-15<", "<DataWystawienia>2005-12-31<"))),
        ("bad-range-datawytworzenia-no-zone", "creation time without a zone at the zoned lower bound: "
                                               "the comparison is indeterminate, so the value fails",
         edit(b, ("2018-02-20T08:30:00Z", "2016-07-01T00:00:00"))),
        ("bad-range-lp-zero", "row number 0", edit(b, ("<LpZakupu>1<", "<LpZakupu>0<"))),
        ("bad-range-total-digits", "amount of 19 digits", edit(b, ("<K_45>300.00<", "<K_45>1234567890123456789<"))),
        ("bad-length-nazwa", "contractor name of 257 characters", edit(b, ("Hotel Poznań S.A.", "ą" * 257))),
        ("bad-length-nrkontrahenta", "contractor identifier of 31 characters",
         edit(b, ("<NrKontrahenta>7771234567<", "<NrKontrahenta>" + "1" * 31 + "<"))),
        ("bad-length-nazwasystemu", "empty NazwaSystemu", edit(b, (">Księgowość Plus 4.2<", "><"))),
        ("bad-length-email", "e-mail of 51 characters",
         edit(b, (">biuro@kwiaciarnia-roza.pl<", ">" + "b" * 42 + "@firma.pl<"))),
        ("bad-namespace-root", "variant 3 content in the variant 2 namespace", b.replace(V3_NS, V2_NS)),
        ("bad-namespace-etd-nip", "NIP in the etd namespace",
         edit(b, ('<JPK xmlns="%s">' % V3_NS, '<JPK xmlns="%s" xmlns:etd="%s">' % (V3_NS, ETD_NS)),
              ("<NIP>7792345678</NIP>", "<etd:NIP>7792345678</etd:NIP>"))),
        ("bad-namespace-unknown", "a namespace no schema declares",
         b.replace(V3_NS, "http://jpk.mf.gov.pl/wzor/2099/01/01/0101/")),
        ("bad-not-wellformed", "a closing tag is missing", edit(b, ("</NazwaSystemu>", ""))),
    ]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    repo = os.path.dirname(os.path.dirname(here))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(repo, "tests", "fixtures", "schema-corpus"))
    args = ap.parse_args()
    import v7corpus  # here: it takes its helpers from this module

    for folder, cases in [("vat1", vat1()), ("vat2", vat2()), ("vat3", vat3())] + v7corpus.folders():
        path = os.path.join(args.out, folder)
        os.makedirs(path, exist_ok=True)
        for old in os.listdir(path):
            if old.endswith(".xml"):
                os.remove(os.path.join(path, old))
        names = set()
        for name, note, text in cases:
            assert name.startswith(("good-", "bad-")) and name not in names, name
            names.add(name)
            assert "--" not in note, note
            text = text.replace("<!--NOTE-->", "<!-- %s -->" % note, 1)
            m = re.search(r'encoding="([^"]+)"', text)
            with open(os.path.join(path, name + ".xml"), "wb") as f:
                f.write(text.encode(m.group(1) if m else "utf-8"))
        print("%s: %d files" % (folder, len(cases)))


if __name__ == "__main__":
    main()
