<?xml version="1.0" encoding="UTF-8"?>
<!--
  Company card of the company register. Input: the company document
  (Podmiot1 under the root, children NIP, PelnaNazwa, REGON, KodUrzedu,
  KodKraju, Wojewodztwo, Powiat, Gmina, Ulica, NrDomu, NrLokalu,
  Miejscowosc, KodPocztowy, Poczta, Email); the nested Podmiot1 of a
  JPK_VAT file serves as well.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:tal="urn:taliron:xslt"
    exclude-result-prefixes="tal">

	<xsl:include href="common-style.xsl"/>
	<xsl:include href="jpk-common.xsl"/>
	<xsl:output method="html" encoding="UTF-8" indent="no"/>

	<xsl:template match="/">
		<xsl:variable name="p" select="/*/*[local-name() = 'Podmiot1'][1]"/>
		<html>
			<xsl:call-template name="Head">
				<xsl:with-param name="tytul">Dane firmy</xsl:with-param>
			</xsl:call-template>
			<body>
				<div class="tlo-naglowek">
					<xsl:call-template name="TytulStrony">
						<xsl:with-param name="tytul">
							<xsl:choose>
								<xsl:when test="normalize-space($p//*[local-name() = 'PelnaNazwa']) != ''">
									<xsl:value-of select="normalize-space($p//*[local-name() = 'PelnaNazwa'])"/>
								</xsl:when>
								<xsl:otherwise>Dane firmy</xsl:otherwise>
							</xsl:choose>
						</xsl:with-param>
						<xsl:with-param name="podtytul">
							<xsl:if test="normalize-space($p//*[local-name() = 'NIP']) != ''">
								<xsl:text>NIP </xsl:text>
								<xsl:value-of select="normalize-space($p//*[local-name() = 'NIP'])"/>
							</xsl:if>
						</xsl:with-param>
					</xsl:call-template>
					<p><br/></p>
					<xsl:choose>
						<xsl:when test="$p">
							<xsl:call-template name="Podmiot">
								<xsl:with-param name="p" select="$p"/>
							</xsl:call-template>
						</xsl:when>
						<xsl:otherwise>
							<p class="brak">Brak danych firmy.</p>
						</xsl:otherwise>
					</xsl:choose>
				</div>
			</body>
		</html>
	</xsl:template>
</xsl:stylesheet>
