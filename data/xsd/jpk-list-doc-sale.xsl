<?xml version="1.0" encoding="UTF-8"?>
<!--
  The sale rows of a JPK_VAT document. Input: a one-row document (SprzedazWiersz
  under the root: the list windows) shows that row as a card; a whole
  JPK_VAT file shows its register as a table of its first rows.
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
				<xsl:with-param name="tytul">Ewidencja sprzedaży</xsl:with-param>
			</xsl:call-template>
			<body>
				<div class="tlo-naglowek">
					<xsl:call-template name="Ewidencja">
						<xsl:with-param name="wiersze" select="/*/*[local-name() = 'SprzedazWiersz']"/>
						<xsl:with-param name="sprzedaz" select="true()"/>
					</xsl:call-template>
				</div>
			</body>
		</html>
	</xsl:template>
</xsl:stylesheet>
