"""Taliron's own schema files for JPK_V7M and JPK_V7K, variants 1, 2 and 3,
and the common type libraries they import.

xsdgen.py writes them beside the JPK_VAT ones. As there, the structures are
described here and only the long code lists (tax offices, countries) are read
from the Ministry's files in the reference folder (DIR/v7/xsd) when the files
are generated.

Three of the six forms have a published schema: V7M(1), V7K(1) and V7M(3);
ours give the same verdicts and components. For the other three no published
final file was available, so they are rebuilt and say so in the file itself:

    <xs:annotation><xs:appinfo>taliron:rebuilt</xs:appinfo>...

as the first child of xs:schema (REBUILT_MARK). V7M(2) and V7K(2) are the
structure of the July 2021 drafts (07081/07082) in the final namespaces
(11148/11149); V7K(3) is the structure of V7K(2) with the changes from
V7M(2) to V7M(3).

The documentation of every declaration field (P_*), row field (K_*) and
control total keeps its meaning and the formulas of the published schemas,
in our own words; the declaration rules are built from it.
"""

import os
from dataclasses import dataclass

from xsdgen import GENERATED, _enumeration, elementary_types, tok
from xsdwriter import Attr, Choice, Complex, Elem, Schema, Seq, Simple, SimpleContent

REBUILT_MARK = "taliron:rebuilt"

_MF = "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/"
ETD6_NS = _MF + "2020/03/11/eD/DefinicjeTypy/"
ETD8_NS = _MF + "2021/06/08/eD/DefinicjeTypy/"
ETD12_NS = _MF + "2022/09/13/eD/DefinicjeTypy/"
KK13_NS = _MF + "2023/09/06/eD/KodyKrajow/"
KUS8_NS = _MF + "2022/01/05/eD/KodyUrzedowSkarbowych/"


@dataclass(frozen=True)
class Library:
    """The common files one variant imports. In editions 6 and 8 the codes
    sit in the etd namespace, included by the elementary types; edition 12
    keeps the elementary types in StrukturyDanych and the codes in their own
    namespaces, imported by the form itself."""

    struktury: str
    elementarne: str  # None in edition 12
    urzedy: str
    kraje: str
    etd: str
    kus: str  # namespace of TKodUS
    kk: str  # namespace of TKodKraju
    edition: int


LIBRARIES = {
    1: Library("StrukturyDanych_v6-0E.xsd", "ElementarneTypyDanych_v6-0E.xsd", "KodyUrzedowSkarbowych_v6-0E.xsd",
               "KodyKrajow_v6-0E.xsd", ETD6_NS, ETD6_NS, ETD6_NS, 6),
    2: Library("StrukturyDanych_v8-0E.xsd", "ElementarneTypyDanych_v8-0E.xsd", "KodyUrzedowSkarbowych_v7-0E.xsd",
               "KodyKrajow_v8-0E.xsd", ETD8_NS, ETD8_NS, ETD8_NS, 8),
    3: Library("StrukturyDanych_v12-0E.xsd", None, "KodyUrzedowSkarbowych_v8-0E.xsd", "KodyKrajow_v13-0E.xsd",
               ETD12_NS, KUS8_NS, KK13_NS, 12),
}


def library_urls():
    """{file name: the URL the published schemas import it by}."""
    urls = {}
    for lib in LIBRARIES.values():
        urls[lib.struktury] = lib.etd + lib.struktury
        urls[lib.urzedy] = lib.kus + lib.urzedy
        urls[lib.kraje] = lib.kk + lib.kraje
        if lib.elementarne:
            urls[lib.elementarne] = lib.etd + lib.elementarne
    return urls


URL = library_urls()


@dataclass(frozen=True)
class Form:
    key: str  # corpus folder name
    kind: str  # M (monthly declaration VAT-7) or K (quarterly VAT-7K)
    variant: int
    file: str
    ns: str
    wersja: str
    dekl_wariant: int
    rebuilt: str = None  # what a rebuilt schema was made from

    @property
    def kod(self):
        return "JPK_V7%s (%d)" % (self.kind, self.variant)

    @property
    def dekl(self):
        return "VAT-7" if self.kind == "M" else "VAT-7K"

    @property
    def dekl_kod(self):
        return "%s (%d)" % (self.dekl, self.dekl_wariant)


_W = "http://crd.gov.pl/wzor/"
FORMS = {
    f.key: f
    for f in [
        Form("v7m1", "M", 1, "Schemat_JPK_V7M(1)_v1-2E.xsd", _W + "2020/05/08/9393/", "1-2E", 21),
        Form("v7k1", "K", 1, "Schemat_JPK_V7K(1)_v1-2E.xsd", _W + "2020/05/08/9394/", "1-2E", 15),
        Form("v7m2", "M", 2, "Schemat_JPK_V7M(2)_v1-0E.xsd", _W + "2021/12/27/11148/", "1-0E", 22,
             rebuilt="the structure of the Ministry's July 2021 draft 07081"),
        Form("v7k2", "K", 2, "Schemat_JPK_V7K(2)_v1-0E.xsd", _W + "2021/12/27/11149/", "1-0E", 16,
             rebuilt="the structure of the Ministry's July 2021 draft 07082"),
        Form("v7m3", "M", 3, "Schemat_JPK_V7M(3)_v1-0E.xsd", _W + "2025/12/19/14090/", "1-0E", 23),
        Form("v7k3", "K", 3, "Schemat_JPK_V7K(3)_v1-0E.xsd", _W + "2025/12/19/14089/", "1-0E", 17,
             rebuilt="the structure of JPK_V7K(2) with the changes from JPK_V7M(2) to JPK_V7M(3)"),
    ]
}

# Where the Ministry's drafts stand in for a final file: the draft's file
# name and namespace (check.py compares verdicts through them).
DRAFTS = {
    "v7m2": ("Schemat_JPK_V7M(2)_v1-0E_07081-superseded.xsd", _W + "2021/07/08/07081/"),
    "v7k2": ("Schemat_JPK_V7K(2)_v1-0E_07082-superseded.xsd", _W + "2021/07/08/07082/"),
}


# ---------------------------------------------------------------------------
# Documentation. Meaning first, then the rule or formula; "art." always
# refers to the VAT act (ustawa o podatku od towarów i usług).

# Amounts the declaration and the rows share: P_n sums K_n over the rows.
SHARED = {
    10: "Podstawa opodatkowania: dostawa towarów i świadczenie usług w kraju, zwolnione od podatku",
    11: "Podstawa opodatkowania: dostawa towarów i świadczenie usług poza terytorium kraju",
    12: "W tym (z pola 11): usługi z art. 100 ust. 1 pkt 4",
    13: "Podstawa opodatkowania: dostawa towarów i świadczenie usług w kraju, stawka 0%",
    14: "W tym (z pola 13): dostawa towarów z art. 129",
    15: "Podstawa opodatkowania: dostawa towarów i świadczenie usług w kraju, stawka 5%, "
        "z korektą z art. 89a ust. 1 i 4",
    16: "Podatek należny od podstawy z pola 15 (stawka 5%)",
    17: "Podstawa opodatkowania: dostawa towarów i świadczenie usług w kraju, stawka 7% albo 8%, "
        "z korektą z art. 89a ust. 1 i 4",
    18: "Podatek należny od podstawy z pola 17 (stawka 7% albo 8%)",
    19: "Podstawa opodatkowania: dostawa towarów i świadczenie usług w kraju, stawka 22% albo 23%, "
        "z korektą z art. 89a ust. 1 i 4",
    20: "Podatek należny od podstawy z pola 19 (stawka 22% albo 23%)",
    21: "Podstawa opodatkowania: wewnątrzwspólnotowa dostawa towarów (art. 13 ust. 1 i 3)",
    22: "Podstawa opodatkowania: eksport towarów",
    23: "Podstawa opodatkowania: wewnątrzwspólnotowe nabycie towarów",
    24: "Podatek należny od wewnątrzwspólnotowego nabycia towarów (pole 23)",
    25: "Podstawa opodatkowania: import towarów rozliczany według art. 33a",
    26: "Podatek należny od importu towarów rozliczanego według art. 33a (pole 25)",
    27: "Podstawa opodatkowania: import usług, bez usług od podatników VAT, do których stosuje się art. 28b",
    28: "Podatek należny od importu usług z pola 27",
    29: "Podstawa opodatkowania: import usług od podatników VAT, do których stosuje się art. 28b",
    30: "Podatek należny od importu usług z pola 29",
    31: "Podstawa opodatkowania: dostawa towarów, dla której podatnikiem jest nabywca (art. 17 ust. 1 pkt 5)",
    32: "Podatek należny od dostawy towarów z pola 31, rozliczany przez nabywcę",
    33: "Podatek należny od towarów ze spisu z natury (art. 14 ust. 5)",
    34: "Zwrot odliczonej albo zwróconej kwoty wydanej na kasy rejestrujące (art. 111 ust. 6)",
    35: "Podatek należny od wewnątrzwspólnotowego nabycia środków transportu, ujęty także w polu 24, "
        "płatny w terminie z art. 103 ust. 3 w związku z ust. 4",
    36: "Podatek należny od wewnątrzwspólnotowego nabycia towarów z art. 103 ust. 5aa, "
        "płatny w terminach z art. 103 ust. 5a i 5b",
    360: "Podatek od niezwróconej kaucji za napoje w opakowaniach objętych systemem kaucyjnym, "
         "płatny przez podmiot reprezentujący (art. 17b)",
    40: "Nabycie towarów i usług zaliczanych do środków trwałych: wartość netto",
    41: "Nabycie towarów i usług zaliczanych do środków trwałych: podatek naliczony do odliczenia (art. 86 ust. 2)",
    42: "Nabycie pozostałych towarów i usług: wartość netto",
    43: "Nabycie pozostałych towarów i usług: podatek naliczony do odliczenia (art. 86 ust. 2)",
    44: "Korekta podatku naliczonego od nabycia środków trwałych (art. 90a-90c i 91)",
    45: "Korekta podatku naliczonego od nabycia pozostałych towarów i usług (art. 90a-90c i 91)",
    46: "Korekta podatku naliczonego z art. 89b ust. 1",
    47: "Korekta podatku naliczonego z art. 89b ust. 4",
}


# How a sum of the rows becomes a declaration amount (TKwotaC holds whole
# złoty): the rounding of the tax ordinance, art. 63 § 1.
WHOLE_ZLOTY = ("zaokrąglona do pełnych złotych: końcówki poniżej 50 groszy pomija się, od 50 groszy "
               "podwyższa do pełnego złotego (kwoty ujemne tak samo, według wartości bezwzględnej)")


def shared_doc(n, variant):
    text = SHARED[n]
    if n == 36 and variant >= 3:
        text = text.replace("ust. 5a i 5b", "ust. 5a i 5ac")
    return text


def p_doc(n, variant):
    """Documentation of declaration field P_n (n: 10..69, 360, 540, 560, 660)."""
    if n in SHARED:
        text = shared_doc(n, variant)
        if n == 46:
            text += "; zero albo mniej"
        rows = "wierszy zakupu" if 40 <= n <= 47 else "wierszy sprzedaży (bez oznaczonych FP)"
        return text + ". W deklaracji: suma K_%d z %s, %s" % (n, rows, WHOLE_ZLOTY)
    minus = "P_35, P_36 i P_360" if variant >= 3 else "P_35 i P_36"
    # not the published text: how we read it
    korekta = ("według naszego odczytania wynika z wierszy oznaczonych KorektaPodstawyOpodt"
               + (" z TerminPlatnosci" if variant >= 2 else ""))
    p53 = {
        1: "P_53 = P_48 - P_38 + P_52, gdy P_48 - P_38 >= 0; inaczej 0",
        2: "P_53 = 0, gdy P_51 > 0; inaczej P_48 - P_38 + P_49 + P_52, gdy (P_48 + P_49 + P_52) - P_38 >= 0; "
           "inaczej 0",
        3: "P_53 = 0, gdy P_51 > 0; inaczej P_48 - P_38 + P_49 + P_50 + P_52, gdy "
           "(P_48 + P_49 + P_50 + P_52) - P_38 > 0; inaczej 0",
    }[variant]
    refund = {
        1: {55: "Zwrot na rachunek VAT (art. 87 ust. 6a), w terminie 25 dni",
            56: "Zwrot w terminie z art. 87 ust. 6 (na rachunek rozliczeniowy, 25 dni)",
            57: "Zwrot w terminie z art. 87 ust. 2 (na rachunek rozliczeniowy, 60 dni)",
            58: "Zwrot w terminie z art. 87 ust. 5a zdanie pierwsze (na rachunek rozliczeniowy, 180 dni)"},
        2: {540: "Zwrot na rachunek rozliczeniowy w terminie 15 dni",
            55: "Zwrot na rachunek VAT w terminie 25 dni",
            56: "Zwrot na rachunek rozliczeniowy w terminie 25 dni (art. 87 ust. 6)",
            560: "Zwrot na rachunek rozliczeniowy w terminie 40 dni",
            57: "Zwrot na rachunek rozliczeniowy w terminie 60 dni",
            58: "Zwrot na rachunek rozliczeniowy w terminie 180 dni"},
    }[min(variant, 2)]
    if n in refund:
        return refund[n] + ": 1 = tak. Wybiera się dokładnie jeden sposób zwrotu, gdy jest P_54"
    texts = {
        37: "Razem podstawa opodatkowania: P_10 + P_11 + P_13 + P_15 + P_17 + P_19 + P_21 + P_22 + P_23 + P_25 "
            "+ P_27 + P_29 + P_31",
        38: "Razem podatek należny: P_16 + P_18 + P_20 + P_24 + P_26 + P_28 + P_30 + P_32 + P_33 + P_34, "
            "pomniejszone o " + minus,
        39: "Nadwyżka podatku naliczonego nad należnym z poprzedniej deklaracji: jej P_62 albo kwota z decyzji",
        48: "Razem podatek naliczony do odliczenia: P_39 + P_41 + P_43 + P_44 + P_45 + P_46 + P_47",
        49: "Kwota wydana na kasy rejestrujące, odliczana w tym okresie od podatku należnego: najwyżej "
            "P_38 - P_48; 0, gdy P_38 - P_48 <= 0",
        50: "Podatek objęty zaniechaniem poboru: najwyżej P_38 - P_48 - P_49; 0, gdy ta różnica jest ujemna",
        51: "Podatek do wpłaty do urzędu skarbowego: P_51 = P_38 - P_48 - P_49 - P_50, gdy P_38 - P_48 > 0; "
            "inaczej 0",
        52: "Kwota wydana na kasy rejestrujące, nieodliczona w P_49, do zwrotu w tym okresie albo do odliczenia "
            "w następnych: wykazuje się ją, gdy P_48 >= P_38 albo gdy ulga przewyższa nadwyżkę podatku "
            "należnego nad naliczonym",
        53: "Nadwyżka podatku naliczonego nad należnym: " + p53,
        54: "Nadwyżka do zwrotu na rachunek wskazany przez podatnika (część P_53)",
        59: "Zaliczenie zwrotu na poczet przyszłych zobowiązań podatkowych: 1 = tak",
        60: "Kwota zwrotu zaliczana na poczet przyszłych zobowiązań podatkowych; większa od 0",
        61: "Rodzaj przyszłego zobowiązania podatkowego, na którego poczet zalicza się zwrot",
        62: "Nadwyżka podatku naliczonego nad należnym do przeniesienia na następny okres: P_62 = P_53 - P_54",
        63: "W okresie wykonano usługi turystyki z art. 119: 1 = tak",
        64: "W okresie wykonano czynności z art. 120 ust. 4 lub 5 (marża na towarach używanych, dziełach sztuki, "
            "przedmiotach kolekcjonerskich i antykach): 1 = tak",
        65: "W okresie wykonano czynności z art. 122 (złoto inwestycyjne): 1 = tak",
        66: "W okresie wykonano czynności z art. 136 (drugi podatnik w transakcji trójstronnej): 1 = tak",
        660: "Podatnik ułatwiał w okresie czynności z art. 109b ust. 4: 1 = tak",
        67: "Podatnik korzysta z obniżenia zobowiązania podatkowego z art. 108d: 1 = tak",
        68: "Korekta podstawy opodatkowania z art. 89a ust. 1 (ulga na złe długi), zero albo mniej; " + korekta
            + " (bez oznaczonych FP): suma K_15, K_17 i K_19 tych wierszy, " + WHOLE_ZLOTY,
        69: "Korekta podatku należnego z art. 89a ust. 1 (ulga na złe długi), zero albo mniej; " + korekta
            + " (bez oznaczonych FP): suma K_16, K_18 i K_20 tych wierszy, " + WHOLE_ZLOTY,
    }
    return texts[n]


def k_doc(n, variant):
    return shared_doc(n, variant) + ". Sumuje się do P_%d deklaracji" % n


def sale_total_doc(variant):
    minus = "K_35, K_36 i K_360" if variant >= 3 else "K_35 i K_36"
    return ("Podatek należny według ewidencji: suma K_16, K_18, K_20, K_24, K_26, K_28, K_30, K_32, K_33 i K_34 "
            "pomniejszona o %s, ze wszystkich wierszy sprzedaży poza oznaczonymi TypDokumentu FP "
            "(faktury do paragonów, art. 109 ust. 3d); 0.00, gdy żadne z tych pól nie jest wypełnione" % minus)


PURCHASE_TOTAL_DOC = ("Podatek naliczony do odliczenia według ewidencji: suma K_41, K_43, K_44, K_45, K_46 i K_47 "
                      "ze wszystkich wierszy zakupu; 0.00, gdy żadne z tych pól nie jest wypełnione")

GTU = [
    "napoje alkoholowe: alkohol etylowy, piwo, wino, napoje fermentowane i wyroby pośrednie (przepisy akcyzowe)",
    "towary z art. 103 ust. 5aa",
    "olej opałowy (przepisy akcyzowe), oleje smarowe i pozostałe oleje z CN 2710 19 71-2710 19 99 "
    "(z wyjątkami), oleje smarowe CN 2710 20 90 i preparaty smarowe CN 3403",
    "wyroby tytoniowe, susz tytoniowy, płyn do papierosów elektronicznych i wyroby nowatorskie",
    "odpady z poz. 79-91 załącznika nr 15",
    "urządzenia elektroniczne, części i materiały do nich z poz. 7-9, 59-63, 65, 66, 69 i 94-96 "
    "załącznika nr 15",
    "pojazdy i części samochodowe, wyłącznie CN 8701-8708 i CN 8708 10",
    "metale szlachetne i nieszlachetne z poz. 1-3 załącznika nr 12 i poz. 12-25, 33-40, 45, 46, 56 i 78 "
    "załącznika nr 15",
    "leki, środki spożywcze specjalnego przeznaczenia żywieniowego i wyroby medyczne objęte obowiązkiem "
    "zgłoszenia z art. 37av ust. 1 Prawa farmaceutycznego",
    "budynki, budowle i grunty",
    "usługi przenoszenia uprawnień do emisji gazów cieplarnianych",
    "usługi niematerialne: doradcze, księgowe, prawne, zarządcze, szkoleniowe, marketingowe, firm centralnych, "
    "reklamowe, badania rynku i opinii publicznej, badania naukowe i prace rozwojowe",
    "usługi transportowe i gospodarki magazynowej (PKWiU 2015 ex 49.4, ex 52.1)",
]

FLAGS = {
    "SW": "Sprzedaż wysyłkowa z terytorium kraju (art. 23)",
    "EE": "Usługi telekomunikacyjne, nadawcze i elektroniczne z art. 28k",
    "WSTO_EE": "Wewnątrzwspólnotowa sprzedaż towarów na odległość albo usługi telekomunikacyjne, nadawcze "
               "i elektroniczne dla konsumentów z innych państw UE",
    "IED": "Dostawa towarów przez podatnika ułatwiającego ją przez interfejs elektroniczny (art. 7a)",
    "TP": "Powiązania między nabywcą a dostawcą albo usługodawcą (art. 32 ust. 2 pkt 1)",
    "TT_WNT": "Wewnątrzwspólnotowe nabycie przez drugiego podatnika w uproszczonej transakcji trójstronnej",
    "TT_D": "Dostawa poza terytorium kraju przez drugiego podatnika w uproszczonej transakcji trójstronnej",
    "MR_T": "Usługi turystyki opodatkowane na zasadach marży (art. 119)",
    "MR_UZ": "Dostawa towarów używanych, dzieł sztuki, przedmiotów kolekcjonerskich i antyków na zasadach "
             "marży (art. 120)",
    "I_42": "Wewnątrzwspólnotowa dostawa po imporcie w procedurze celnej 42",
    "I_63": "Wewnątrzwspólnotowa dostawa po imporcie w procedurze celnej 63",
    "B_SPV": "Transfer bonu jednego przeznaczenia przez podatnika działającego we własnym imieniu (art. 8a ust. 1)",
    "B_SPV_DOSTAWA": "Dostawa towarów albo usługa, której dotyczy bon jednego przeznaczenia, na rzecz podatnika, "
                     "który go wyemitował (art. 8a ust. 4)",
    "B_MPV_PROWIZJA": "Pośrednictwo i inne usługi przy transferze bonu różnego przeznaczenia (art. 8b ust. 2)",
    "MPP": "Transakcja objęta obowiązkowym mechanizmem podzielonej płatności",
}

KSEF_DOCS = {
    "NrKSeF": "Numer faktury w Krajowym Systemie e-Faktur",
    "OFF": "Faktura wystawiona w trybie awarii albo offline (art. 106nf ust. 1), bez numeru KSeF w dniu "
           "złożenia ewidencji: 1",
    "BFK": "Faktura elektroniczna albo papierowa wystawiona poza KSeF: 1",
    "DI": "Dowód inny niż faktura: 1",
}


# ---------------------------------------------------------------------------
# Structures

W1 = "etd:TWybor1"
KC = "etd:TKwotaC"
KCN = "etd:TKwotaCNieujemna"
KW = "tns:TKwotowy"


def _at_most(base, facet, value):
    return Simple(base, [(facet, value)])


def declaration_items(f):
    v = f.variant
    P = lambda n, typ=KC, min=None: Elem("P_%d" % n, typ, min=min, doc=p_doc(n, v))  # noqa: E731

    def pair(a, typ=KC):
        return Seq([P(a, typ), P(a + 1, typ)], min=0)

    items = [P(10, min=0),
             Seq([P(11), P(12, min=0)], min=0),
             Seq([P(13), P(14, min=0)], min=0),
             pair(15), pair(17), pair(19),
             P(21, min=0), P(22, min=0),
             pair(23), pair(25), pair(27), pair(29), pair(31)]
    items += [P(n, KCN, min=0) for n in (33, 34, 35, 36)]
    if v >= 3:
        items.append(P(360, KCN, min=0))
    items += [Seq([P(37, min=0), P(38)]),
              P(39, KCN, min=0),
              pair(40), pair(42),
              P(44, min=0), P(45, min=0),
              P(46, _at_most(KC, "maxInclusive", "0"), min=0),
              P(47, KCN, min=0),
              P(48, min=0),
              P(49, KCN, min=0), P(50, KCN, min=0),
              P(51, KCN),
              P(52, KCN, min=0), P(53, KCN, min=0)]
    ways = {1: [55, 56, 57, 58], 2: [540, 55, 56, 560, 57, 58], 3: [540, 55, 56, 560, 58]}[v]
    items.append(Seq([
        P(54, KCN),
        Choice([P(n, W1) for n in ways], doc="Sposób zwrotu: dokładnie jeden"),
        Seq([P(59, W1), P(60, _at_most(KCN, "minExclusive", "0")), P(61, "etd:TZnakowy")], min=0),
    ], min=0))
    items.append(P(62, KCN, min=0))
    items += [P(n, W1, min=0) for n in ([63, 64, 65, 66] + ([660] if v >= 2 else []) + [67])]
    items.append(Seq([P(68, _at_most(KC, "maxInclusive", "0")), P(69, _at_most(KC, "maxInclusive", "0"))],
                     min=0))
    items.append(Elem("P_ORDZU", "etd:TTekstowy", min=0,
                      doc="Uzasadnienie przyczyn złożenia korekty deklaracji"))
    return items


def declaration(f):
    head = [
        Elem("KodFormularzaDekl", SimpleContent("tns:TKodFormularza" + ("VAT7" if f.kind == "M" else "VATK"), [
            Attr("kodSystemowy", "xs:string", fixed=f.dekl_kod),
            Attr("kodPodatku", "xs:string", fixed="VAT"),
            Attr("rodzajZobowiazania", "xs:token", fixed="Z"),
            Attr("wersjaSchemy", "xs:string", fixed="1-0E" if f.variant >= 2 else "1-2E"),
        ]), doc="Kod formularza deklaracji %s" % f.dekl),
        Elem("WariantFormularzaDekl", Simple("xs:byte", values=[(str(f.dekl_wariant), None)]),
             doc="Wariant formularza deklaracji %s" % f.dekl),
    ]
    if f.kind == "K":
        head.append(Elem("Kwartal", "etd:TKwartal", doc="Kwartał, za który składa się deklarację"))
    pouczenia = "Potwierdzenie (1), że podatnik zapoznał się z pouczeniami deklaracji i je akceptuje: " \
                "przy niewpłaceniu podatku w terminie albo w pełnej wysokości deklaracja jest podstawą tytułu " \
                "wykonawczego"
    if f.variant >= 3:
        pouczenia += ", także wobec członka grupy VAT"
    pouczenia += "; za podanie nieprawdy grozi odpowiedzialność karna skarbowa"
    return Elem("Deklaracja", Complex(Seq([
        Elem("Naglowek", Complex(Seq(head)), doc="Nagłówek deklaracji"),
        Elem("PozycjeSzczegolowe", Complex(Seq(declaration_items(f))),
             doc="Pozycje deklaracji: podatek należny, naliczony, do wpłaty albo zwrotu i sposób zwrotu"),
        Elem("Pouczenia", Simple("etd:TKwota2Nieujemna", [("minExclusive", "0"), ("maxExclusive", "2"),
                                                          ("fractionDigits", "0")]), doc=pouczenia),
    ])), min=0, doc="Deklaracja %s; pomija się ją w pliku korygującym tylko ewidencję" % f.dekl_kod)


def _k(n, v, min=0):
    return Elem("K_%d" % n, KW, min=min, doc=k_doc(n, v))


def _kpair(a, v):
    return Seq([_k(a, v, None), _k(a + 1, v, None)], min=0)


def ksef_choice():
    return Choice([
        Elem("NrKSeF", "tns:TNumerKSeF", doc=KSEF_DOCS["NrKSeF"]),
        Elem("OFF", W1, doc=KSEF_DOCS["OFF"]),
        Elem("BFK", W1, doc=KSEF_DOCS["BFK"]),
        Elem("DI", W1, doc=KSEF_DOCS["DI"]),
    ], doc="Dokładnie jedno: numer KSeF dowodu albo oznaczenie, dlaczego go nie ma")


def sale_row(f):
    v = f.variant
    name_type = "tns:TZnakowy" if v >= 3 else "tns:TZnakowyJPK"
    items = [
        Elem("LpSprzedazy", "tns:TNaturalnyJPK", doc="Numer wiersza ewidencji sprzedaży"),
        Seq([
            Elem("KodKrajuNadaniaTIN", "tns:TKodKrajuJPK", min=0,
                 doc="Kod kraju, który nadał nabywcy numer identyfikacji podatkowej"),
            Elem("NrKontrahenta", "etd:TNrIdentyfikacjiPodatkowej",
                 doc="Numer identyfikacji podatkowej nabywcy (VAT albo VAT UE), same litery i cyfry"),
        ]),
        Elem("NazwaKontrahenta", name_type, doc="Imię i nazwisko albo nazwa nabywcy"),
        Elem("DowodSprzedazy", "tns:TZnakowyJPK", doc="Numer dowodu sprzedaży"),
        Elem("DataWystawienia", "tns:TDataT", doc="Data wystawienia dowodu"),
        Elem("DataSprzedazy", "tns:TDataT", min=0,
             doc="Data dostawy, wykonania usługi albo otrzymania zapłaty (art. 106b ust. 1 pkt 4), gdy jest znana "
                 "i inna niż data wystawienia" + ("; dla faktury z art. 106e ust. 1a data dostawy albo usługi"
                                                  if v >= 3 else "")),
    ]
    if v >= 3:
        items.append(ksef_choice())
    items.append(Elem("TypDokumentu", "tns:TDowoduSprzedazy", min=0, doc="Oznaczenie dowodu sprzedaży"))
    items.append(Seq([Elem("GTU_%02d" % (i + 1), W1, min=0, doc="Dostawa albo usługa: " + GTU[i])
                      for i in range(13)], min=0))
    flags = (["SW", "EE"] if v == 1 else ["WSTO_EE", "IED"]) + [
        "TP", "TT_WNT", "TT_D", "MR_T", "MR_UZ", "I_42", "I_63", "B_SPV", "B_SPV_DOSTAWA", "B_MPV_PROWIZJA"]
    if v == 1:
        flags.append("MPP")
    items.append(Seq([Elem(n, W1, min=0, doc=FLAGS[n]) for n in flags], min=0))
    korekta = Elem("KorektaPodstawyOpodt", W1, doc="Korekta podstawy opodatkowania i podatku należnego "
                                                   "z art. 89a ust. 1 i 4 (ulga na złe długi): 1")
    if v == 1:
        korekta.min = 0
        items.append(korekta)
    else:
        paid = "Data uregulowania albo zbycia należności" if v >= 3 else "Data zapłaty"
        items.append(Seq([korekta, Choice([
            Elem("TerminPlatnosci", "tns:TDataTP", doc="Termin płatności, gdy korekta według art. 89a ust. 1"),
            Elem("DataZaplaty", "tns:TDataTP", doc=paid + ", gdy korekta według art. 89a ust. 4"),
        ])], min=0))
    items += [_k(n, v) for n in (10, 11, 12, 13, 14)]
    items += [_kpair(15, v), _kpair(17, v), _kpair(19, v), _k(21, v), _k(22, v)]
    items += [_kpair(n, v) for n in (23, 25, 27, 29, 31)]
    items += [_k(n, v) for n in ((33, 34, 35, 36, 360) if v >= 3 else (33, 34, 35, 36))]
    items.append(Elem("SprzedazVAT_Marza", KW, min=0,
                      doc="Wartość sprzedaży brutto opodatkowanej na zasadach marży (art. 119 i 120)"))
    return Elem("SprzedazWiersz", Complex(Seq(items)), min=0, max="unbounded", doc="Wiersz ewidencji sprzedaży")


def purchase_row(f):
    v = f.variant
    name_type = "tns:TZnakowy" if v >= 3 else "tns:TZnakowyJPK"
    items = [
        Elem("LpZakupu", "tns:TNaturalnyJPK", doc="Numer wiersza ewidencji zakupu"),
        Seq([
            Elem("KodKrajuNadaniaTIN", "tns:TKodKrajuJPK", min=0,
                 doc="Kod kraju, który nadał dostawcy numer identyfikacji podatkowej"),
            Elem("NrDostawcy", "etd:TNrIdentyfikacjiPodatkowej",
                 doc="Numer identyfikacji podatkowej dostawcy albo usługodawcy, same litery i cyfry"),
        ]),
        Elem("NazwaDostawcy", name_type, doc="Imię i nazwisko albo nazwa dostawcy albo usługodawcy"),
        Elem("DowodZakupu", "tns:TZnakowyJPK", doc="Numer dowodu zakupu"),
        Elem("DataZakupu", "tns:TDataT", doc="Data wystawienia dowodu zakupu"),
        Elem("DataWplywu", "tns:TDataT", min=0, doc="Data otrzymania dowodu zakupu"),
    ]
    if v >= 3:
        items.append(ksef_choice())
    items.append(Elem("DokumentZakupu", "tns:TDowoduZakupu", min=0, doc="Oznaczenie dowodu zakupu"))
    if v == 1:
        items.append(Elem("MPP", W1, min=0, doc=FLAGS["MPP"]))
    items.append(Elem("IMP", W1, min=0, doc="Podatek naliczony z importu towarów, także rozliczanego "
                                            "według art. 33a: 1"))
    items += [_kpair(40, v), _kpair(42, v)] + [_k(n, v) for n in (44, 45, 46, 47)]
    items.append(Elem("ZakupVAT_Marza", KW, min=0,
                      doc="Wartość nabycia towarów i usług dla bezpośredniej korzyści turysty albo towarów "
                          "używanych, dzieł sztuki, przedmiotów kolekcjonerskich i antyków, związanych ze "
                          "sprzedażą na zasadach marży (art. 120)"))
    return Elem("ZakupWiersz", Complex(Seq(items)), min=0, max="unbounded", doc="Wiersz ewidencji zakupu")


def registers(f):
    count = "Liczba wierszy %s; 0, gdy ewidencja nie ma wierszy"
    return Elem("Ewidencja", Complex(Seq([
        Seq([sale_row(f), Elem("SprzedazCtrl", Complex(Seq([
            Elem("LiczbaWierszySprzedazy", "etd:TNaturalny", doc=count % "SprzedazWiersz"),
            Elem("PodatekNalezny", KW, doc=sale_total_doc(f.variant)),
        ])), doc="Sumy kontrolne ewidencji sprzedaży")], doc="Ewidencja sprzedaży (podatek należny)"),
        Seq([purchase_row(f), Elem("ZakupCtrl", Complex(Seq([
            Elem("LiczbaWierszyZakupow", "etd:TNaturalny", doc=count % "ZakupWiersz"),
            Elem("PodatekNaliczony", KW, doc=PURCHASE_TOTAL_DOC),
        ])), doc="Sumy kontrolne ewidencji zakupu")], doc="Ewidencja zakupu (podatek naliczony)"),
    ])), min=0, doc="Ewidencja VAT; pomija się ją w pliku korygującym tylko deklarację")


def header(f):
    lib = LIBRARIES[f.variant]
    if f.variant == 1:
        rok = Simple("xs:gYear", [("minInclusive", "2020"), ("maxInclusive", "2030")])
    else:
        rok = Simple("etd:TRok", [("minInclusive", "2022" if f.variant == 2 else "2026")])
    kus = "kus" if lib.kus != lib.etd else "etd"
    return Complex(Seq([
        Elem("KodFormularza", SimpleContent("tns:TKodFormularza", [
            Attr("kodSystemowy", "xs:string", fixed=f.kod),
            Attr("wersjaSchemy", "xs:string", fixed=f.wersja),
        ]), doc="Symbol formularza JPK_VAT z kodem systemowym %s i wersją schematu %s" % (f.kod, f.wersja)),
        Elem("WariantFormularza", Simple("xs:byte", values=[(str(f.variant), None)]), doc="Wariant formularza"),
        Elem("DataWytworzeniaJPK", "tns:TDataCzas", doc="Data i czas wytworzenia pliku"),
        Elem("NazwaSystemu", tok(1, 240), min=0, doc="Nazwa systemu, z którego pochodzą dane"),
        Elem("CelZlozenia", SimpleContent("etd:TCelZlozenia", [Attr("poz", "xs:string", fixed="P_7")]),
             doc="1: złożenie, 2: korekta (każda kolejna)"),
        Elem("KodUrzedu", kus + ":TKodUS", doc="Kod urzędu skarbowego"),
        Elem("Rok", rok, doc="Rok okresu"),
        Elem("Miesiac", "etd:TMiesiac", doc="Miesiąc okresu (ewidencji)"),
    ]), name="TNaglowek", doc="Nagłówek pliku")


def contact():
    return Seq([
        Elem("Email", "tns:TAdresEmail", doc="Adres e-mail podatnika"),
        Elem("Telefon", _at_most("etd:TZnakowy", "maxLength", "16"), min=0, doc="Numer telefonu kontaktowego"),
    ])


def form_types(f):
    lib = LIBRARIES[f.variant]
    v = f.variant
    kk = "kk" if lib.kk != lib.etd else "etd"
    first, last = {1: ("2020-07-01", "2030"), 2: ("2022-01-01", "2050"), 3: ("2026-02-01", "2050")}[v]
    types = [
        Simple("xs:string", values=[("JPK_VAT", None)], name="TKodFormularza", doc="Symbol formularza"),
        Simple("etd:TDataCzas", [("minInclusive", first + "T00:00:00Z"), ("maxInclusive", last + "-12-31T23:59:59Z")],
               name="TDataCzas", doc="Data i czas wytworzenia"),
        Simple("etd:TData", [("minInclusive", "2006-01-01")] + ([("maxInclusive", "2030-01-01")] if v == 1 else []),
               name="TDataT", doc="Data transakcji albo zdarzenia"),
    ]
    if v >= 2:
        types.append(Simple("etd:TData", [("minInclusive", "2016-01-01")], name="TDataTP",
                            doc="Termin płatności albo data zapłaty"))
    types += [
        header(f),
        Simple("xs:decimal", [("totalDigits", "18"), ("fractionDigits", "2")], name="TKwotowy",
               doc="Kwota: do 18 cyfr, w tym 2 po przecinku"),
        Simple("etd:TNaturalny", [("minExclusive", "0")], name="TNaturalnyJPK", doc="Liczba naturalna od 1"),
        Simple("xs:token", [("minLength", "1"), ("maxLength", "256")], name="TZnakowyJPK",
               doc="Tekst 1-256 znaków"),
    ]
    if v >= 3:
        types.append(Simple("xs:token", [("minLength", "1"), ("maxLength", "512")], name="TZnakowy",
                            doc="Tekst 1-512 znaków"))
    types += [
        Simple("xs:string", values=[("RO", "zbiorczy dowód sprzedaży z kas rejestrujących"),
                                    ("WEW", "dokument wewnętrzny"),
                                    ("FP", "faktura do paragonu (art. 109 ust. 3d); pomijana w PodatekNalezny")],
               name="TDowoduSprzedazy", doc="Oznaczenie dowodu sprzedaży"),
        Simple("xs:string", values=[("MK", "faktura od dostawcy rozliczającego się metodą kasową"),
                                    ("VAT_RR", "faktura VAT RR (art. 116)"),
                                    ("WEW", "dokument wewnętrzny")],
               name="TDowoduZakupu", doc="Oznaczenie dowodu zakupu"),
        Simple("xs:token", [("minLength", "3"), ("maxLength", "255")], patterns=["(.)+@(.)+"],
               name="TAdresEmail", doc="Adres e-mail"),
        Complex(Seq([
            Elem("NIP", "etd:TNrNIP", doc="NIP"),
            Elem("PelnaNazwa", tok(1, 240), doc="Pełna nazwa"),
        ]), name="TIdentyfikatorOsobyNiefizycznej", doc="Dane identyfikacyjne osoby niefizycznej"),
        Complex(Choice([
            Elem("OsobaFizyczna", Complex(contact(), base="etd:TIdentyfikatorOsobyFizycznej2"),
                 doc="Podatnik będący osobą fizyczną"),
            Elem("OsobaNiefizyczna", Complex(contact(), base="tns:TIdentyfikatorOsobyNiefizycznej"),
                 doc="Podatnik niebędący osobą fizyczną"),
        ]), name="TPodmiotDowolnyBezAdresu", doc="Podatnik: osoba fizyczna albo niefizyczna, z NIP"),
        Simple(members=[kk + ":TKodKraju", "tns:TKodKrajuEL"], name="TKodKraju",
               doc="Kod kraju ze słownika albo EL (Grecja)"),
        Simple("xs:normalizedString", values=[("EL", "GRECJA")], name="TKodKrajuEL",
               doc="Unijny kod Grecji dodany do słownika krajów"),
        # every code of TKodKraju but GR: Greece is EL here
        Simple("tns:TKodKraju", patterns=["[A-FH-Z][A-Z]", "[A-Z][A-QS-Z]"], name="TKodKrajuJPK",
               doc="Kod kraju bez GR"),
        Simple("xs:string", values=[(f.dekl, None)], name="TKodFormularza" + ("VAT7" if f.kind == "M" else "VATK"),
               doc="Symbol formularza deklaracji"),
    ]
    if v >= 3:
        types.append(Simple("xs:token", patterns=[
            r"([1-9]((\d[1-9])|([1-9]\d))\d{7}|M\d{9}|[A-Z]{3}\d{7})-(20[2-9][0-9]|2[1-9][0-9]{2}|[3-9][0-9]{3})"
            r"(0[1-9]|1[0-2])(0[1-9]|[1-2][0-9]|3[0-1])-([0-9A-F]{6})-?([0-9A-F]{6})-([0-9A-F]{2})"],
            name="TNumerKSeF",
            doc="Numer KSeF: identyfikator wystawcy, data (RRRRMMDD), część techniczna i suma kontrolna"))
    return types


def form_schema(f):
    lib = LIBRARIES[f.variant]
    root = Elem("JPK", Complex(Seq([
        Elem("Naglowek", Complex(None, base="tns:TNaglowek"), doc="Nagłówek pliku"),
        Elem("Podmiot1", Complex(None, attrs=[Attr("rola", "xs:string", fixed="Podatnik")],
                                 base="tns:TPodmiotDowolnyBezAdresu"), doc="Podatnik"),
        declaration(f),
        registers(f),
    ])), doc="JPK_V7%s: ewidencja VAT z deklaracją %s" % (f.kind, f.dekl))
    prefixes = [("tns", f.ns), ("etd", lib.etd)]
    imports = []
    if lib.kk != lib.etd:
        prefixes += [("kk", lib.kk), ("kus", lib.kus)]
        imports += [(lib.kk, URL[lib.kraje]), (lib.kus, URL[lib.urzedy])]
    imports.append((lib.etd, URL[lib.struktury]))
    doc = "%s, schemat %s, deklaracja %s" % (f.kod, f.wersja, f.dekl_kod)
    comment = GENERATED
    if f.rebuilt:
        doc += (". Schemat odtworzony: opublikowany plik tego wzoru nie był dostępny; ostateczną weryfikację "
                "wykona bramka Ministerstwa")
        comment = (GENERATED + "\n\nRebuilt: no published final file of this form was at hand. This one is\n"
                   + _wrap(f.rebuilt + " (variant %d, namespace %s)." % (f.variant, f.ns))
                   + "\nIt carries the mark %s; the gateway's own check is final." % REBUILT_MARK)
    return Schema(target=f.ns, prefixes=prefixes, imports=imports, types=form_types(f), elements=[root],
                  doc=doc, comment=comment, appinfo=REBUILT_MARK if f.rebuilt else None)


def _wrap(text, width=76):
    lines, line = [], ""
    for word in text.split():
        if line and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = word
        else:
            line = (line + " " + word).strip()
    lines.append(line)
    return "\n".join(lines)


# ---------------------------------------------------------------------------
# Common files


def person_type():
    return Complex(Seq([
        Elem("NIP", "etd:TNrNIP", doc="NIP"),
        Elem("ImiePierwsze", "etd:TImie", doc="Pierwsze imię"),
        Elem("Nazwisko", "etd:TNazwisko", doc="Nazwisko"),
        Elem("DataUrodzenia", "etd:TData", doc="Data urodzenia"),
    ]), name="TIdentyfikatorOsobyFizycznej2", doc="Dane identyfikacyjne osoby fizycznej z NIP")


def library_schemas(ref):
    """{file name: Schema} of the common files of the three variants. Of
    the structures only the one the forms use (TIdentyfikatorOsobyFizycznej2)
    is written; the elementary types in full."""
    codes = os.path.join(ref, "v7", "xsd")
    files = {}
    for lib in LIBRARIES.values():
        base, offices = _enumeration(os.path.join(codes, lib.urzedy), "TKodUS")
        if base != "xsd:string" or len(offices) < 300:
            raise SystemExit("unexpected tax office list in %s" % lib.urzedy)
        base, countries = _enumeration(os.path.join(codes, lib.kraje), "TKodKraju")
        if base != "xsd:normalizedString" or len(countries) < 200:
            raise SystemExit("unexpected country list in %s" % lib.kraje)
        kus_prefix = "kus" if lib.kus != lib.etd else "etd"
        kk_prefix = "kk" if lib.kk != lib.etd else "etd"
        files[lib.urzedy] = Schema(
            lib.kus, [(kus_prefix, lib.kus)], doc="Kody urzędów skarbowych", comment=GENERATED,
            types=[Simple("xs:string", values=offices, name="TKodUS", doc="Kod urzędu skarbowego")])
        files[lib.kraje] = Schema(
            lib.kk, [(kk_prefix, lib.kk)], doc="Kody krajów", comment=GENERATED,
            types=[Simple("xs:normalizedString", values=countries, name="TKodKraju",
                          doc="Kod kraju (ISO 3166, dwie litery)")])
        etd = [("etd", lib.etd)]
        if lib.elementarne:
            files[lib.elementarne] = Schema(
                lib.etd, etd, includes=[URL[lib.urzedy], URL[lib.kraje]], types=elementary_types(lib.edition),
                doc="Elementarne typy danych", comment=GENERATED)
            files[lib.struktury] = Schema(
                lib.etd, etd, includes=[URL[lib.elementarne]], types=[person_type()],
                doc="Struktury danych używane przez JPK_V7", comment=GENERATED)
        else:
            files[lib.struktury] = Schema(
                lib.etd, etd, types=[person_type()] + elementary_types(lib.edition),
                doc="Struktury i elementarne typy danych używane przez JPK_V7", comment=GENERATED)
    return files


def build(ref):
    """{file name: Schema} of every V7 file."""
    files = library_schemas(ref)
    for f in FORMS.values():
        files[f.file] = form_schema(f)
    return files
