<?xml version="1.0" encoding="UTF-8"?>
<!--
  Third part of the VAT-7 preview: the input tax (part D) and the
  balance. Input: a JPK_VAT file (its rows are summed) or a document with
  K_nn totals under its root.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:tal="urn:taliron:xslt"
    exclude-result-prefixes="tal">

	<xsl:include href="common-style.xsl"/>
	<xsl:include href="jpk-common.xsl"/>
	<xsl:output method="html" encoding="UTF-8" indent="no"/>

	<xsl:template match="/">
		<html>
			<xsl:call-template name="Head">
				<xsl:with-param name="tytul">VAT-7 – podatek naliczony</xsl:with-param>
			</xsl:call-template>
			<body>
				<xsl:call-template name="Vat7Zakup"/>
				<xsl:call-template name="Vat7Wynik"/>
			</body>
		</html>
	</xsl:template>
</xsl:stylesheet>
