/* Office objects of earlier versions; absent ones are simply skipped. */
DROP VIEW JPK_V_US;
DROP TABLE URZEDY_SKARBOWE;
DROP GENERATOR GEN_URZEDY_SKARBOWE_ID;
