/* The documents' view as the send list reads it, once corrections are
   linked (JPKDOKUMENTY.ID_KORYGOWANEGO): view.sql has the earlier one,
   which the first steps of the upgrade make. D_NAZWA names the form and
   the period, "JPK_V7M (3) 02/2026", "JPK_VAT (3) 03/2018" ("JPK_VAT"
   alone for a document without a header), and " korekta" follows for
   CelZlozenia 2. D_FORMULARZ is kodSystemowy, D_CEL CelZlozenia,
   D_KORYGOWANY the document a correction corrects. The D_ columns of a sending tell
   of the production gateway: D_STATUS_STR is "TAK" once the receipt is in
   (status 200), the gateway's code while it is pending or refused, "PRZ"
   while the attempt that got its reference number stopped short of its
   end, "NIE" before any receipt query. D_TEST_STR says, apart, whether a
   send to the test gateway passed: "TAK", "NIE", or nothing before one.
   D_NAZWA_PODMIOTU is the taxpayer's name each document was stored with
   (its header), where the F_ names are the company's latest. */
CREATE OR ALTER VIEW JPK_V_DOKUMENTY (
    D_ID, D_CZY_ZAZNACZONO, D_NAZWA, D_MIESIAC, D_ROK, D_OKRES_OD, D_OKRES_DO,
    D_TYP, D_SCIEZKA_PLIKU, D_NAZWA_PLIKU, D_DATA_UTWORZENIA,
    D_MC_DATA_UTW, D_ROK_DATA_UTW, D_DATA_WYSYLKI, D_MC_DATA_WYS, D_ROK_DATA_WYS,
    D_REF_WYSYLKI, D_CZY_TESTOWA, D_STATUS_UPO, D_STATUS_STR, D_TEST_STR,
    F_ID, F_NAZWA_SKR, F_NAZWA_PEL, F_NIP, F_MIEJSCOWOSC, F_EMAIL,
    U_ID, U_NUMER_EDEK, U_NAZWA,
    D_FORMULARZ, D_CEL, D_KORYGOWANY, D_NAZWA_PODMIOTU)
AS
SELECT d.ID, d.CZY_ZAZNACZONO,
       CAST(TRIM(COALESCE(NULLIF(TRIM(h.KODSYSTEMOWY), ''), 'JPK_VAT') || ' ' ||
                 COALESCE(LPAD(EXTRACT(MONTH FROM d.OKRES_OD), 2, '0') || '/' ||
                          EXTRACT(YEAR FROM d.OKRES_OD), '') ||
                 IIF(TRIM(h.CELZLOZENIA) = '2', ' korekta', '')) AS VARCHAR(114)),
       CAST(EXTRACT(MONTH FROM d.OKRES_OD) AS SMALLINT),
       CAST(EXTRACT(YEAR FROM d.OKRES_OD) AS SMALLINT),
       CAST(d.OKRES_OD AS DATE), CAST(d.OKRES_DO AS DATE),
       d.TYP, d.SCIEZKA_PLIKU, d.NAZWA_PLIKU, d.DATA_UTWORZENIA,
       CAST(EXTRACT(MONTH FROM d.DATA_UTWORZENIA) AS SMALLINT),
       CAST(EXTRACT(YEAR FROM d.DATA_UTWORZENIA) AS SMALLINT),
       d.DATA_WYSYLKI,
       CAST(EXTRACT(MONTH FROM d.DATA_WYSYLKI) AS SMALLINT),
       CAST(EXTRACT(YEAR FROM d.DATA_WYSYLKI) AS SMALLINT),
       d.REF_WYSYLKI, d.CZY_TESTOWA, d.STATUS_UPO,
       CAST(CASE
              WHEN d.STATUS_UPO = '200' THEN 'TAK'
              WHEN d.STATUS_UPO IS NOT NULL THEN LEFT(d.STATUS_UPO, 4)
              WHEN EXISTS (SELECT 1 FROM JPK_WYSYLKI w WHERE w.ID_DOKUMENTU = d.ID
                           AND w.CZY_TESTOWA = 0 AND w.NR_REF = d.REF_WYSYLKI
                           AND w.ETAP < 5 AND w.KOD IS NULL) THEN 'PRZ'
              ELSE 'NIE'
            END AS CHAR(4) CHARACTER SET ASCII),
       CAST(CASE
              WHEN EXISTS (SELECT 1 FROM JPK_WYSYLKI w WHERE w.ID_DOKUMENTU = d.ID
                           AND w.CZY_TESTOWA = 1 AND w.STAN = 'PRZYJETA') THEN 'TAK'
              WHEN EXISTS (SELECT 1 FROM JPK_WYSYLKI w WHERE w.ID_DOKUMENTU = d.ID
                           AND w.CZY_TESTOWA = 1) THEN 'NIE'
            END AS CHAR(4) CHARACTER SET ASCII),
       f.ID, f.NAZWA_SKR, f.NAZWA_PEL, f.NIP, f.MIEJSCOWOSC, f.EMAIL,
       u.ID, u.NUMER_EDEK, u.NAZWA,
       CAST(h.KODSYSTEMOWY AS VARCHAR(20) CHARACTER SET UTF8),
       CAST(TRIM(h.CELZLOZENIA) AS VARCHAR(20) CHARACTER SET UTF8),
       d.ID_KORYGOWANEGO,
       CAST(COALESCE(NULLIF(TRIM(h.PELNANAZWA), ''),
                     NULLIF(TRIM(TRIM(COALESCE(h.IMIEPIERWSZE, '')) || ' ' || TRIM(COALESCE(h.NAZWISKO, ''))), ''),
                     f.NAZWA_SKR) AS VARCHAR(240) CHARACTER SET UTF8)
FROM JPKDOKUMENTY d
LEFT JOIN JPKFIRMY f ON f.ID = d.ID_FIRMA
LEFT JOIN SLO_US u ON u.ID = f.ID_US
LEFT JOIN JPK_NAGLOWKI h ON h.ID_DOKUMENTU = d.ID;
