<?xml version="1.0" encoding="UTF-8"?>
<!--
  VAT-7 summary of a document: identification, the tax due (part C),
  the input tax (part D) and the balance. Input: a document whose root holds
  Naglowek, Podmiot1 and one K_nn element per column total (the stored
  VAT-7 document), or a whole JPK_VAT file (the rows are summed).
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
				<xsl:with-param name="tytul">VAT-7 – zestawienie z ewidencji</xsl:with-param>
			</xsl:call-template>
			<body>
				<div class="tlo-VAT-7">
					<xsl:call-template name="Vat7Tytul"/>
					<xsl:call-template name="Vat7Sprzedaz"/>
					<p><br/></p>
					<xsl:call-template name="Vat7Zakup"/>
					<xsl:call-template name="Vat7Wynik"/>
				</div>
			</body>
		</html>
	</xsl:template>
</xsl:stylesheet>
