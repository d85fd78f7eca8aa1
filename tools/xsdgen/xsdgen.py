#!/usr/bin/env python3
"""Writes Taliron's own schema files for JPK_VAT(1), (2) and (3) and, through
v7.py, for JPK_V7M and JPK_V7K (1), (2) and (3).

    xsdgen.py [--reference DIR] [--out DIR]

The structures (element order, occurrence, types, facets) are described in
this file and in v7.py. The long code lists (tax offices, countries,
currencies) are read from the Ministry's published code lists in the
reference folder (DIR/codes/*.csv, DIR/xsd/Kody*.xsd, DIR/v7/xsd/Kody*.xsd)
when the files are generated; the generated files are committed and nothing
here runs at build time.

File names, target namespaces, global type names and the import URLs are
those of the published schemas, so that a user can drop the official files
into the program's xsd/ folder in place of these, wholly or in part.
"""

import argparse
import csv
import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsdwriter import (  # noqa: E402
    Attr,
    Complex,
    Elem,
    Schema,
    Seq,
    Simple,
    SimpleContent,
    Unique,
    render,
)

# ---------------------------------------------------------------------------
# Namespaces and locations

ETD_NS = "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/"
KCK_NS = "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2013/05/23/eD/KodyCECHKRAJOW/"

F_STRUKTURY = "StrukturyDanych_v4-0E.xsd"
F_ELEMENTARNE = "ElementarneTypyDanych_v4-0E.xsd"
F_URZEDY = "KodyUrzedowSkarbowych_v4-0E.xsd"
F_KRAJE = "KodyKrajow_v4-1E.xsd"
F_CECHY = "KodyCechKrajow_v3-0E.xsd"

# The published schemas refer to each other by these URLs; the program maps
# each URL to the file of the same name in its xsd/ folder.
URL = {
    F_STRUKTURY: ETD_NS + F_STRUKTURY,
    F_ELEMENTARNE: ETD_NS + F_ELEMENTARNE,
    F_URZEDY: ETD_NS + F_URZEDY,
    F_KRAJE: ETD_NS + F_KRAJE,
    F_CECHY: KCK_NS + F_CECHY,
}

VARIANTS = {
    1: dict(file="Schemat_JPK_VAT(1)_v1-0.xsd", ns="http://jpk.mf.gov.pl/wzor/2016/03/09/03094/",
            kod="JPK_VAT (1)", wersja="1-0"),
    2: dict(file="Schemat_JPK_VAT(2)_v1-0.xsd", ns="http://jpk.mf.gov.pl/wzor/2016/10/26/10261/",
            kod="JPK_VAT (2)", wersja="1-0"),
    3: dict(file="Schemat_JPK_VAT(3)_v1-1.xsd", ns="http://jpk.mf.gov.pl/wzor/2017/11/13/1113/",
            kod="JPK_VAT (3)", wersja="1-1"),
}

# Patterns keep the published spelling and code lists the published order:
# libxml2 quotes the pattern and lists the allowed values in its messages, so
# a user sees the same message whichever schema files lie in xsd/.

GENERATED = (
    "Written for Taliron by tools/xsdgen/xsdgen.py; regenerate instead of\n"
    "editing. Same file name, target namespace and type names as the Ministry's\n"
    "published schema, which may replace this file in the xsd/ folder."
)


def tok(lo, hi):
    """Text of lo..hi characters after whitespace collapsing."""
    return Simple("xs:token", [("minLength", str(lo)), ("maxLength", str(hi))])


# ---------------------------------------------------------------------------
# Common type definitions (namespace etd)


def elementary_types(edition=4):
    """The elementary types of ElementarneTypyDanych_v<edition>-0E (4, 6 or
    8), or of StrukturyDanych_v12-0E (12), which holds them itself."""
    znak = "etd:TZnakowy"
    last_year = {4: "2030", 6: "2030", 8: "2050", 12: "2090"}[edition]
    last_day = {4: "2030-12-31", 6: "2030-12-31", 8: "2050-12-31", 12: "2100-12-31"}[edition]
    if edition == 4:
        email = Simple(znak, [("whiteSpace", "collapse")],
                       patterns=[r"[0-9\p{L}'\.\-_]{1,127}@[0-9\p{L}'\.\-_]{1,127}"], name="TAdresEmail",
                       doc="Adres e-mail")
    else:
        email = Simple("xs:token", [("minLength", "3"), ("maxLength", "255")], patterns=["(.)+@(.)+"],
                       name="TAdresEmail", doc="Adres e-mail")
    tin_length = "30" if edition == 4 else "50"
    types = [
        # texts
        Simple("xs:token", [("minLength", "1"), ("maxLength", "240")], name="TZnakowy",
               doc="Tekst w jednym wierszu, 1-240 znaków"),
        Simple("xs:string", [("minLength", "1"), ("maxLength", "3500")], name="TTekstowy",
               doc="Tekst do 3500 znaków"),
        Simple("xs:token", [("minLength", "1"), ("maxLength", "30")], name="TImie", doc="Imię"),
        Simple("xs:token", [("minLength", "1"), ("maxLength", "81")], name="TNazwisko", doc="Nazwisko"),
        Simple("xs:token", [("minLength", "1"), ("maxLength", "56")], name="TMiejscowosc",
               doc="Nazwa miejscowości"),
        Simple("xs:token", [("minLength", "1"), ("maxLength", "36")], name="TJednAdmin",
               doc="Nazwa województwa, powiatu albo gminy"),
        Simple(znak, [("maxLength", "65")], name="TUlica", doc="Ulica"),
        Simple(znak, [("maxLength", "9")], name="TNrBudynku", doc="Numer budynku"),
        Simple(znak, [("maxLength", "10")], name="TNrLokalu", doc="Numer lokalu"),
        Simple(znak, [("maxLength", "8")], name="TKodPocztowy", doc="Kod pocztowy"),
        # numbers and amounts
        Simple("xs:decimal", [("whiteSpace", "collapse"), ("totalDigits", "5"), ("fractionDigits", "2"),
                              ("minInclusive", "0"), ("maxInclusive", "100")],
               name="TProcentowy", doc="Procent, 0-100, do 2 miejsc po przecinku"),
        Simple("xs:int", [("whiteSpace", "collapse"), ("totalDigits", "14")], name="TCalkowity",
               doc="Liczba całkowita"),
        Simple("xs:nonNegativeInteger", [("whiteSpace", "collapse"), ("totalDigits", "14")],
               name="TNaturalny", doc="Liczba naturalna (z zerem), do 14 cyfr"),
        Simple("xs:decimal", [("whiteSpace", "collapse"), ("totalDigits", "16"), ("fractionDigits", "2")],
               name="TKwota2", doc="Kwota w zł i gr"),
        Simple("etd:TKwota2", [("minInclusive", "0")], name="TRzeczywisty",
               doc="Liczba nieujemna z 2 miejscami po przecinku"),
        Simple("etd:TKwota2", [("minInclusive", "0")], name="TKwota2Nieujemna",
               doc="Kwota nieujemna w zł i gr"),
        Simple("xs:integer", [("totalDigits", "14")], name="TKwotaC", doc="Kwota w pełnych złotych"),
        Simple("etd:TKwotaC", [("minInclusive", "0")], name="TKwotaCNieujemna",
               doc="Kwota nieujemna w pełnych złotych"),
        # dates
        Simple("xs:date", [("minInclusive", "1900-01-01"), ("maxInclusive", last_day)],
               patterns=[r"((\d{4})-(\d{2})-(\d{2}))"], name="TData", doc="Data (bez strefy czasowej)"),
        Simple("xs:dateTime", [("whiteSpace", "collapse")], name="TDataCzas", doc="Data i czas"),
        Simple("xs:gYear", [("minInclusive", "1900"), ("maxInclusive", last_year)], name="TRok", doc="Rok"),
        Simple("xs:byte", [("minInclusive", "1"), ("maxInclusive", "12")], name="TMiesiac",
               doc="Numer miesiąca"),
        Simple("xs:byte", [("minInclusive", "1"), ("maxInclusive", "4")], name="TKwartal",
               doc="Numer kwartału"),
        # identifiers
        email,
        # ten digits; the first one and the second/third pair are never zero
        Simple("xs:string", patterns=[r"[1-9]((\d[1-9])|([1-9]\d))\d{7}"], name="TNrNIP",
               doc="Numer NIP: 10 cyfr bez kresek"),
        Simple("xs:string", patterns=[r"\d{11}"], name="TNrPESEL", doc="Numer PESEL"),
        Simple(union=[Simple("xs:string", patterns=[r"\d{9}"]), Simple("xs:string", patterns=[r"\d{14}"])],
               name="TNrREGON", doc="Numer REGON: 9 albo 14 cyfr"),
        Simple("xs:string", patterns=[r"[A-Z]{2}\d{11}"], name="TNrAKC", doc="Numer akcyzowy"),
        Simple("xs:string", patterns=[r"\d{10}"], name="TNrKRS", doc="Numer KRS"),
        Simple("xs:string", [("whiteSpace", "replace"), ("minLength", "1"), ("maxLength", tin_length)],
               name="TNrIdentyfikacjiPodatkowej", doc="Numer identyfikacji podatkowej (dowolny format)"),
        Simple("xs:string", [("whiteSpace", "replace"), ("minLength", "1"), ("maxLength", "50")],
               name="TNrDokumentuStwierdzajacegoTozsamosc", doc="Numer dokumentu tożsamości"),
        Simple(znak, [("length", "5")], patterns=[r"\d{2}/\d{2}"], name="TNrDokumentu",
               doc="Numer dokumentu w postaci NN/NN"),
        Simple("xs:string", [("length", "2")], patterns=["[A-Z]{2}"], name="TKodKrajuUrodzenia",
               doc="Kod kraju urodzenia"),
        # a foreign country: any listed code but PL
        Simple("etd:TKodKraju", patterns=["P[A-KM-Z]", "[A-OQ-Z][A-Z]"], name="TKodKrajuWydania",
               doc="Kod kraju wydania numeru (bez PL)"),
        # choices
        Simple("xs:byte", values=[("1", "złożenie po raz pierwszy"), ("2", "korekta")], name="TCelZlozenia",
               doc="Cel złożenia dokumentu"),
        Simple("xs:byte", values=[("1", None)], name="TWybor1", doc="Pole wyboru: 1"),
        Simple("xs:byte", values=[("1", None), ("2", None)], name="TWybor1_2", doc="Pole wyboru: 1 albo 2"),
        Simple("xs:byte", values=[("1", None), ("2", None), ("3", None)], name="TWybor1_3",
               doc="Pole wyboru: 1, 2 albo 3"),
    ]
    if edition == 12:
        # these three need the country list, which the 12th edition leaves to its own file
        types = [t for t in types if t.name not in ("TNrDokumentu", "TKodKrajuUrodzenia", "TKodKrajuWydania")]
        types.insert(2, Simple("xs:string", [("minLength", "1"), ("maxLength", "2000")], name="TTekstowy1",
                               doc="Tekst do 2000 znaków"))
    return types


def structures_types():
    """The two structures JPK_VAT(1) and (2) use; the rest of the published
    StrukturyDanych serves other forms."""
    e = lambda name, typ, doc, min=None, fixed=None: Elem(name, typ, min=min, doc=doc, fixed=fixed)  # noqa
    return [
        Complex(
            Seq([
                e("KodKraju", "etd:TKodKraju", "Kraj: zawsze PL", fixed="PL"),
                e("Wojewodztwo", "etd:TJednAdmin", "Województwo"),
                e("Powiat", "etd:TJednAdmin", "Powiat"),
                e("Gmina", "etd:TJednAdmin", "Gmina"),
                e("Ulica", "etd:TUlica", "Ulica", min=0),
                e("NrDomu", "etd:TNrBudynku", "Numer budynku"),
                e("NrLokalu", "etd:TNrLokalu", "Numer lokalu", min=0),
                e("Miejscowosc", "etd:TMiejscowosc", "Miejscowość"),
                e("KodPocztowy", "etd:TKodPocztowy", "Kod pocztowy"),
                e("Poczta", "etd:TMiejscowosc", "Poczta"),
            ]),
            name="TAdresPolski", doc="Adres w Polsce",
        ),
        Complex(
            Seq([
                e("NIP", "etd:TNrNIP", "NIP"),
                e("PelnaNazwa", tok(1, 240), "Pełna nazwa"),
                e("REGON", "etd:TNrREGON", "REGON", min=0),
            ]),
            name="TIdentyfikatorOsobyNiefizycznej", doc="Dane identyfikacyjne osoby niefizycznej",
        ),
    ]


# ---------------------------------------------------------------------------
# Code lists, read from the reference folder


def _xs(tag):
    return "{http://www.w3.org/2001/XMLSchema}" + tag


def _enumeration(path, type_name):
    root = ET.parse(path).getroot()
    for st in root.iter(_xs("simpleType")):
        if st.get("name") == type_name:
            res = st.find(_xs("restriction"))
            out = []
            for en in res.findall(_xs("enumeration")):
                doc = en.find("%s/%s" % (_xs("annotation"), _xs("documentation")))
                text = " ".join("".join(doc.itertext()).split()) if doc is not None else None
                out.append((en.get("value"), text or None))
            return res.get("base"), out
    raise SystemExit("%s: no simple type %s" % (path, type_name))


def tax_offices(ref):
    with open(os.path.join(ref, "codes", "urzedy_skarbowe_TKodUS_v4-0E.csv"), encoding="utf-8") as f:
        rows = [(r["kod"], r["nazwa"]) for r in csv.DictReader(f)]
    if len(rows) < 100:
        raise SystemExit("tax office list looks truncated")
    return rows


def countries(ref):
    base, values = _enumeration(os.path.join(ref, "xsd", F_KRAJE), "TKodKraju")
    if base != "xsd:normalizedString" or len(values) < 200:
        raise SystemExit("unexpected country list in the reference")
    return values


def currencies(ref):
    base, values = _enumeration(os.path.join(ref, "xsd", F_CECHY), "currCode_Type")
    if base != "xsd:string" or len(values) < 100:
        raise SystemExit("unexpected currency list in the reference")
    # names of the currencies stand in the type's own documentation as
    # "CODE Country, Currency" lines
    root = ET.parse(os.path.join(ref, "xsd", F_CECHY)).getroot()
    names = {}
    for st in root.iter(_xs("simpleType")):
        if st.get("name") == "currCode_Type":
            for d in st.iter(_xs("documentation")):
                for ln in "".join(d.itertext()).splitlines():
                    parts = ln.strip().split(" ", 1)
                    if len(parts) == 2 and len(parts[0]) == 3 and parts[0].isupper():
                        names[parts[0]] = parts[1].strip()
    return [(code, names.get(code)) for code, _ in values]


# ---------------------------------------------------------------------------
# JPK_VAT variants

KW = "jpk:TKwotowy"
ZN = "jpk:TZnakowyJPK"

SALE_LABELS = {
    10: "Netto: dostawa/usługi w kraju zwolnione od podatku",
    11: "Netto: dostawa/usługi poza terytorium kraju",
    12: "Netto: w tym usługi z art. 100 ust. 1 pkt 4 ustawy",
    13: "Netto: dostawa/usługi w kraju, stawka 0%",
    14: "Netto: w tym dostawa towarów z art. 129 ustawy",
    15: "Netto: dostawa/usługi w kraju, stawka 5%",
    16: "Podatek należny: dostawa/usługi w kraju, stawka 5%",
    17: "Netto: dostawa/usługi w kraju, stawka 7% albo 8%",
    18: "Podatek należny: dostawa/usługi w kraju, stawka 7% albo 8%",
    19: "Netto: dostawa/usługi w kraju, stawka 22% albo 23%",
    20: "Podatek należny: dostawa/usługi w kraju, stawka 22% albo 23%",
    21: "Netto: wewnątrzwspólnotowa dostawa towarów",
    22: "Netto: eksport towarów",
    23: "Netto: wewnątrzwspólnotowe nabycie towarów",
    24: "Podatek należny: wewnątrzwspólnotowe nabycie towarów",
    25: "Netto: import towarów rozliczany według art. 33a ustawy",
    26: "Podatek należny: import towarów rozliczany według art. 33a ustawy",
    27: "Netto: import usług poza nabywanymi według art. 28b ustawy",
    28: "Podatek należny: import usług poza nabywanymi według art. 28b ustawy",
    29: "Netto: import usług nabywanych według art. 28b ustawy",
    30: "Podatek należny: import usług nabywanych według art. 28b ustawy",
    31: "Netto: podatnikiem nabywca (art. 17 ust. 1 pkt 7 lub 8), wypełnia dostawca",
    32: "Netto: dostawa towarów, podatnikiem nabywca (art. 17 ust. 1 pkt 5)",
    33: "Podatek należny: dostawa towarów, podatnikiem nabywca (art. 17 ust. 1 pkt 5)",
    34: "Netto: podatnikiem nabywca (art. 17 ust. 1 pkt 7 lub 8), wypełnia nabywca",
    35: "Podatek należny: podatnikiem nabywca (art. 17 ust. 1 pkt 7 lub 8), wypełnia nabywca",
    36: "Podatek należny od towarów ze spisu z natury (art. 14 ust. 5)",
    37: "Zwrot kwoty wydanej na kasy rejestrujące (art. 111 ust. 6)",
    38: "Podatek od wewnątrzwspólnotowego nabycia środków transportu (art. 103 ust. 3 i 4)",
    39: "Podatek od wewnątrzwspólnotowego nabycia paliw silnikowych (art. 103 ust. 5a i 5b)",
}

PURCHASE_LABELS = [  # in order; numbered from 42 in variant 1, from 43 later
    "Netto: nabycie środków trwałych",
    "Podatek naliczony: nabycie środków trwałych",
    "Netto: nabycie pozostałych towarów i usług",
    "Podatek naliczony: nabycie pozostałych towarów i usług",
    "Korekta podatku naliczonego od nabycia środków trwałych",
    "Korekta podatku naliczonego od pozostałych nabyć",
    "Korekta podatku naliczonego (art. 89b ust. 1)",
    "Korekta podatku naliczonego (art. 89b ust. 4)",
]


def k(n, labels):
    return Elem("K_%d" % n, KW, doc=labels[n])


def opt(n, labels):
    e = k(n, labels)
    e.min = 0
    return e


def pair(a, labels):
    """Net amount and its tax: both or neither."""
    return Seq([k(a, labels), k(a + 1, labels)], min=0)


def sale_amounts(variant):
    L = SALE_LABELS
    items = [opt(n, L) for n in (10, 11, 12, 13, 14)]
    items += [pair(15, L), pair(17, L), pair(19, L)]
    items += [opt(21, L), opt(22, L)]
    items += [pair(23, L), pair(25, L), pair(27, L), pair(29, L)]
    items += [opt(31, L), pair(32, L), pair(34, L)]
    items += [opt(n, L) for n in (36, 37, 38)]
    if variant >= 2:
        items.append(opt(39, L))
    return items


def purchase_amounts(variant):
    first = 42 if variant == 1 else 43
    count = 7 if variant == 1 else 8
    L = {first + i: PURCHASE_LABELS[i] for i in range(count)}
    items = [pair(first, L), pair(first + 2, L)]
    items += [opt(n, L) for n in range(first + 4, first + count)]
    return items


def sale_row(variant):
    date = "etd:TData" if variant < 3 else "jpk:TDataT"
    lp = Elem("LpSprzedazy", "jpk:TNaturalnyJPK", doc="Numer wiersza ewidencji sprzedaży")
    if variant == 1:
        head = [
            lp,
            Elem("DataSprzedazy", date, min=0, doc="Data sprzedaży, gdy inna niż data wystawienia"),
            Elem("DataWystawienia", date, doc="Data wystawienia"),
            Elem("NrDokumentu", ZN, doc="Numer dokumentu"),
            Elem("NazwaNabywcy", ZN, min=0, doc="Nazwa nabywcy"),
            Elem("AdresNabywcy", ZN, min=0, doc="Adres nabywcy"),
        ]
    else:
        head = [
            lp,
            Elem("NrKontrahenta", "etd:TNrIdentyfikacjiPodatkowej", doc="Numer identyfikacji podatkowej kontrahenta"),
            Elem("NazwaKontrahenta", ZN, doc="Nazwa kontrahenta"),
            Elem("AdresKontrahenta", ZN, doc="Adres kontrahenta"),
            Elem("DowodSprzedazy", ZN, doc="Numer dowodu sprzedaży"),
            Elem("DataWystawienia", date, doc="Data wystawienia dowodu sprzedaży"),
            Elem("DataSprzedazy", date, min=0, doc="Data sprzedaży, gdy inna niż data wystawienia"),
        ]
    attrs = [Attr("typ", fixed="G")] if variant < 3 else []
    return Elem(
        "SprzedazWiersz",
        Complex(Seq(head + sale_amounts(variant)), attrs=attrs),
        max="unbounded",
        doc="Wiersz ewidencji sprzedaży",
    )


def purchase_row(variant):
    date = "etd:TData" if variant < 3 else "jpk:TDataT"
    lp = Elem("LpZakupu", "jpk:TNaturalnyJPK", doc="Numer wiersza ewidencji zakupu")
    if variant == 1:
        head = [
            lp,
            Elem("NazwaWystawcy", ZN, doc="Nazwa wystawcy faktury"),
            Elem("AdresWystawcy", ZN, doc="Adres wystawcy faktury"),
            Elem("NrIdWystawcy", "etd:TNrIdentyfikacjiPodatkowej", doc="Numer identyfikacji podatkowej wystawcy"),
            Elem("NrFaktury", ZN, doc="Numer faktury"),
            Elem("DataWplywuFaktury", date, min=0, doc="Data wpływu faktury"),
        ]
    else:
        head = [
            lp,
            Elem("NrDostawcy", "etd:TNrIdentyfikacjiPodatkowej", doc="Numer identyfikacji podatkowej dostawcy"),
            Elem("NazwaDostawcy", ZN, doc="Nazwa dostawcy"),
            Elem("AdresDostawcy", ZN, doc="Adres dostawcy"),
            Elem("DowodZakupu", ZN, doc="Numer dowodu zakupu"),
            Elem("DataZakupu", date, doc="Data wystawienia dowodu zakupu"),
            Elem("DataWplywu", date, min=0, doc="Data wpływu dowodu zakupu"),
        ]
    attrs = [Attr("typ", fixed="G")] if variant < 3 else []
    return Elem(
        "ZakupWiersz",
        Complex(Seq(head + purchase_amounts(variant)), attrs=attrs),
        max="unbounded",
        doc="Wiersz ewidencji zakupu",
    )


def ctrl(name, count, total, doc):
    return Elem(
        name,
        Complex(Seq([
            Elem(count, "jpk:TNaturalnyJPK", doc="Liczba wierszy"),
            Elem(total, KW, doc="Suma podatku z wierszy"),
        ])),
        doc=doc,
    )


def header(variant):
    v = VARIANTS[variant]
    kod = Elem(
        "KodFormularza",
        SimpleContent("jpk:TKodFormularza", [
            Attr("kodSystemowy", "xs:string", fixed=v["kod"]),
            Attr("wersjaSchemy", "xs:string", fixed=v["wersja"]),
        ]),
    )
    wariant = Elem("WariantFormularza", Simple("xs:byte", values=[(str(variant), None)]))
    if variant == 3:
        return [
            kod,
            wariant,
            Elem("CelZlozenia", Simple("etd:TNaturalny", [("maxInclusive", "999")]), default="0"),
            Elem("DataWytworzeniaJPK", "jpk:TDataCzas", doc="Data i czas wytworzenia pliku"),
            Elem("DataOd", "jpk:TData", doc="Pierwszy dzień okresu"),
            Elem("DataDo", "jpk:TData", doc="Ostatni dzień okresu"),
            Elem("NazwaSystemu", tok(1, 240), doc="Nazwa systemu, który wytworzył plik"),
        ]
    return [
        kod,
        wariant,
        Elem("CelZlozenia", "jpk:TCelZlozenia" if variant == 1 else "etd:TCelZlozenia"),
        Elem("DataWytworzeniaJPK", "etd:TDataCzas", doc="Data i czas wytworzenia pliku"),
        Elem("DataOd", "etd:TData", doc="Pierwszy dzień okresu"),
        Elem("DataDo", "etd:TData", doc="Ostatni dzień okresu"),
        Elem("DomyslnyKodWaluty", "kck:currCode_Type", doc="Kod waluty według ISO 4217"),
        Elem("KodUrzedu", "etd:TKodUS", doc="Kod urzędu skarbowego"),
    ]


def subject(variant):
    if variant == 3:
        items = [
            Elem("NIP", "etd:TNrNIP", doc="NIP podmiotu"),
            Elem("PelnaNazwa", Simple("xs:token", [("minLength", "1"), ("maxLength", "240")]), doc="Pełna nazwa"),
            Elem("Email", "jpk:TAdresEmail", min=0, doc="Adres e-mail"),
        ]
    else:
        items = [
            Elem("IdentyfikatorPodmiotu", "etd:TIdentyfikatorOsobyNiefizycznej", doc="Dane identyfikacyjne"),
            Elem("AdresPodmiotu", "etd:TAdresPolski" if variant == 1 else "jpk:TAdresJPK", doc="Adres"),
        ]
    return Elem("Podmiot1", Complex(Seq(items)), doc="Podmiot, którego dotyczy plik")


def jpk_types(variant):
    types = [
        Simple("xs:string", values=[("JPK_VAT", None)], name="TKodFormularza", doc="Symbol formularza"),
    ]
    if variant == 1:
        types.append(Simple("xs:byte", values=[("1", "złożenie po raz pierwszy")], name="TCelZlozenia",
                            doc="Cel złożenia"))
    if variant == 3:
        types += [
            Simple("etd:TDataCzas", [("minInclusive", "2016-07-01T00:00:00Z"),
                                     ("maxInclusive", "2030-12-31T23:59:59Z")], name="TDataCzas"),
            Simple("etd:TData", [("minInclusive", "2016-07-01"), ("maxInclusive", "2030-01-01")], name="TData"),
            Simple("etd:TData", [("minInclusive", "2006-01-01"), ("maxInclusive", "2030-01-01")], name="TDataT",
                   doc="Data transakcji albo zdarzenia"),
        ]
    types.append(Complex(Seq(header(variant)), name="TNaglowek", doc="Nagłówek"))
    types += [
        Simple("xs:decimal", [("totalDigits", "18"), ("fractionDigits", "2")], name="TKwotowy",
               doc="Kwota: do 18 cyfr, w tym 2 po przecinku"),
        Simple("etd:TNaturalny", [("minExclusive", "0")], name="TNaturalnyJPK", doc="Liczba naturalna od 1"),
        Simple("xs:token", [("minLength", "1"), ("maxLength", "256")], name="TZnakowyJPK",
               doc="Tekst 1-256 znaków"),
    ]
    if variant == 2:
        e = lambda name, typ, doc, min=None: Elem(name, typ, min=min, doc=doc)  # noqa
        types.append(Complex(Seq([
            e("KodKraju", "etd:TKodKraju", "Kraj"),
            e("Wojewodztwo", "etd:TJednAdmin", "Województwo", 0),
            e("Powiat", "etd:TJednAdmin", "Powiat", 0),
            e("Gmina", "etd:TJednAdmin", "Gmina", 0),
            e("Ulica", "etd:TUlica", "Ulica", 0),
            e("NrDomu", "etd:TNrBudynku", "Numer budynku", 0),
            e("NrLokalu", "etd:TNrLokalu", "Numer lokalu", 0),
            e("Miejscowosc", "etd:TMiejscowosc", "Miejscowość"),
            e("KodPocztowy", "etd:TKodPocztowy", "Kod pocztowy", 0),
            e("Poczta", "etd:TMiejscowosc", "Poczta", 0),
        ]), name="TAdresJPK", doc="Adres podmiotu"))
    if variant == 3:
        types.append(Simple("xs:token", [("minLength", "5"), ("maxLength", "50")],
                            patterns=[r"([a-zA-Z0-9_\-\.]+)@([a-zA-Z0-9_\-\.]+)\.([a-zA-Z]{2,5})"],
                            name="TAdresEmail", doc="Adres e-mail"))
    return types


def jpk_schema(variant):
    v = VARIANTS[variant]
    root = Elem(
        "JPK",
        Complex(Seq([
            Elem("Naglowek", "jpk:TNaglowek", doc="Nagłówek"),
            subject(variant),
            Seq([sale_row(variant), ctrl("SprzedazCtrl", "LiczbaWierszySprzedazy", "PodatekNalezny",
                                         "Sumy kontrolne ewidencji sprzedaży")], min=0),
            Seq([purchase_row(variant), ctrl("ZakupCtrl", "LiczbaWierszyZakupow", "PodatekNaliczony",
                                             "Sumy kontrolne ewidencji zakupu")], min=0),
        ])),
        doc="Jednolity plik kontrolny: ewidencja zakupu i sprzedaży VAT",
    )
    if variant == 1:
        # row numbers may not repeat within a section (variant 1 only)
        root.uniques = [
            Unique("klucz_LpSprzedaz", ".//jpk:SprzedazWiersz/jpk:LpSprzedazy", "."),
            Unique("klucz_LpZakup", ".//jpk:ZakupWiersz/jpk:LpZakupu", "."),
        ]
    prefixes = [("jpk", v["ns"]), ("etd", ETD_NS)]
    imports = [(ETD_NS, URL[F_STRUKTURY])]
    if variant < 3:
        prefixes.append(("kck", KCK_NS))
        imports.append((KCK_NS, URL[F_CECHY]))
    return Schema(
        target=v["ns"], prefixes=prefixes, imports=imports,
        types=jpk_types(variant), elements=[root],
        doc="JPK_VAT(%d), schemat %s" % (variant, v["wersja"]),
        comment=GENERATED,
    )


# ---------------------------------------------------------------------------


def build(ref):
    files = {}
    etd = [("etd", ETD_NS)]
    files[F_URZEDY] = Schema(
        ETD_NS, etd, doc="Kody urzędów skarbowych", comment=GENERATED,
        types=[Simple("xs:string", values=tax_offices(ref), name="TKodUS", doc="Kod urzędu skarbowego")],
    )
    files[F_KRAJE] = Schema(
        ETD_NS, etd, doc="Kody krajów", comment=GENERATED,
        types=[Simple("xs:normalizedString", values=countries(ref), name="TKodKraju",
                      doc="Kod kraju (ISO 3166, dwie litery)")],
    )
    files[F_ELEMENTARNE] = Schema(
        ETD_NS, etd, includes=[URL[F_URZEDY], URL[F_KRAJE]], types=elementary_types(),
        doc="Elementarne typy danych", comment=GENERATED,
    )
    files[F_STRUKTURY] = Schema(
        ETD_NS, etd, includes=[URL[F_ELEMENTARNE]], types=structures_types(),
        doc="Struktury danych używane przez JPK_VAT", comment=GENERATED,
    )
    files[F_CECHY] = Schema(
        KCK_NS, [("kck", KCK_NS)], doc="Kody walut", comment=GENERATED,
        types=[Simple("xs:string", values=currencies(ref), name="currCode_Type",
                      doc="Kod waluty (ISO 4217, trzy litery)")],
    )
    for n in VARIANTS:
        files[VARIANTS[n]["file"]] = jpk_schema(n)
    import v7  # here: v7 takes its shared parts from this module

    files.update(v7.build(ref))
    return {name: render(schema) for name, schema in files.items()}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    repo = os.path.dirname(os.path.dirname(here))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--reference", default=os.environ.get("TALIRON_REFERENCE_DIR")
                    or os.path.join(repo, "..", "shared", "reference"),
                    help="folder with the Ministry's reference data (codes/, xsd/)")
    ap.add_argument("--out", default=os.path.join(repo, "data", "xsd"))
    args = ap.parse_args()
    if not os.path.isdir(args.reference):
        raise SystemExit("reference folder not found: %s (use --reference)" % args.reference)
    os.makedirs(args.out, exist_ok=True)
    for name, text in build(args.reference).items():
        with open(os.path.join(args.out, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        print("wrote", name)


if __name__ == "__main__":
    main()
