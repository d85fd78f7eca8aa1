<?xml version="1.0" encoding="UTF-8"?>
<!--
  First part of the VAT-7 preview: title and identification. Input: a
  JPK_VAT file or any document with Naglowek and Podmiot1 under its root.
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
				<xsl:with-param name="tytul">VAT-7 – identyfikacja</xsl:with-param>
			</xsl:call-template>
			<body>
				<xsl:call-template name="Vat7Tytul"/>
			</body>
		</html>
	</xsl:template>
</xsl:stylesheet>
