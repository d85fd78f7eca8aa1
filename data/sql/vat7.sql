/* Column totals of each document's registers, for the VAT-7 summary. */
CREATE OR ALTER VIEW JPK_V_VAT7S (ID_DOKUMENTU, K_10, K_11, K_12, K_13, K_14, K_15, K_16, K_17, K_18, K_19, K_20, K_21, K_22, K_23, K_24, K_25, K_26, K_27, K_28, K_29, K_30, K_31, K_32, K_33, K_34, K_35, K_36, K_37, K_38, K_39)
AS
SELECT s.ID_DOKUMENTU,
       SUM(s.K_10),
       SUM(s.K_11),
       SUM(s.K_12),
       SUM(s.K_13),
       SUM(s.K_14),
       SUM(s.K_15),
       SUM(s.K_16),
       SUM(s.K_17),
       SUM(s.K_18),
       SUM(s.K_19),
       SUM(s.K_20),
       SUM(s.K_21),
       SUM(s.K_22),
       SUM(s.K_23),
       SUM(s.K_24),
       SUM(s.K_25),
       SUM(s.K_26),
       SUM(s.K_27),
       SUM(s.K_28),
       SUM(s.K_29),
       SUM(s.K_30),
       SUM(s.K_31),
       SUM(s.K_32),
       SUM(s.K_33),
       SUM(s.K_34),
       SUM(s.K_35),
       SUM(s.K_36),
       SUM(s.K_37),
       SUM(s.K_38),
       SUM(s.K_39)
FROM JPK_SPRZEDAZWIERSZE s
GROUP BY s.ID_DOKUMENTU;

CREATE OR ALTER VIEW JPK_V_VAT7Z (ID_DOKUMENTU, K_43, K_44, K_45, K_46, K_47, K_48, K_49, K_50)
AS
SELECT z.ID_DOKUMENTU,
       SUM(z.K_43),
       SUM(z.K_44),
       SUM(z.K_45),
       SUM(z.K_46),
       SUM(z.K_47),
       SUM(z.K_48),
       SUM(z.K_49),
       SUM(z.K_50)
FROM JPK_ZAKUPWIERSZE z
GROUP BY z.ID_DOKUMENTU;
