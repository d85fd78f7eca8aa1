<?xml version="1.0" encoding="UTF-8"?>
<!--
  Header of a JPK_VAT document: Naglowek and Podmiot1, any variant.
  Input: a whole JPK_VAT file, or any document whose root holds Naglowek
  and Podmiot1 (the stored header document); the registers are not read.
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
				<xsl:with-param name="tytul">JPK_VAT – nagłówek</xsl:with-param>
			</xsl:call-template>
			<body>
				<div class="tlo-naglowek">
					<xsl:call-template name="NaglowekJPK"/>
				</div>
			</body>
		</html>
	</xsl:template>

	<xsl:template name="NaglowekJPK">
		<xsl:variable name="n" select="/*/*[local-name() = 'Naglowek'][1]"/>
		<xsl:variable name="p" select="/*/*[local-name() = 'Podmiot1'][1]"/>
		<xsl:variable name="kf" select="$n/*[local-name() = 'KodFormularza']"/>

		<xsl:call-template name="TytulStrony">
			<xsl:with-param name="tytul">JPK_VAT – dane nagłówkowe</xsl:with-param>
			<xsl:with-param name="podtytul">Jednolity Plik Kontrolny: ewidencja zakupu i sprzedaży VAT</xsl:with-param>
		</xsl:call-template>
		<p><br/></p>

		<xsl:choose>
			<xsl:when test="not($n) and not($p)">
				<p class="brak">Dokument nie zawiera nagłówka JPK_VAT.</p>
			</xsl:when>
			<xsl:otherwise>
				<xsl:if test="$n">
					<xsl:call-template name="TytulSekcji">
						<xsl:with-param name="tytul">Nagłówek pliku</xsl:with-param>
					</xsl:call-template>
					<table class="normalna" width="100%" border="1" cellspacing="0" cellpadding="4">
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Kod formularza</xsl:with-param>
							<xsl:with-param name="wartosc">
								<xsl:value-of select="normalize-space($kf)"/>
								<xsl:if test="$kf/@kodSystemowy">
									<xsl:text> (kod systemowy </xsl:text>
									<xsl:value-of select="$kf/@kodSystemowy"/>
									<xsl:if test="$kf/@wersjaSchemy">
										<xsl:text>, wersja schematu </xsl:text>
										<xsl:value-of select="$kf/@wersjaSchemy"/>
									</xsl:if>
									<xsl:text>)</xsl:text>
								</xsl:if>
							</xsl:with-param>
						</xsl:call-template>
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Wariant formularza</xsl:with-param>
							<xsl:with-param name="wartosc" select="$n/*[local-name() = 'WariantFormularza']"/>
						</xsl:call-template>
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Cel złożenia</xsl:with-param>
							<xsl:with-param name="wartosc">
								<xsl:call-template name="cel-zlozenia">
									<xsl:with-param name="v" select="$n/*[local-name() = 'CelZlozenia']"/>
								</xsl:call-template>
							</xsl:with-param>
						</xsl:call-template>
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Data i czas wytworzenia pliku</xsl:with-param>
							<xsl:with-param name="wartosc">
								<xsl:call-template name="data-czas">
									<xsl:with-param name="v" select="$n/*[local-name() = 'DataWytworzeniaJPK']"/>
								</xsl:call-template>
							</xsl:with-param>
						</xsl:call-template>
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Okres, którego dotyczy plik</xsl:with-param>
							<xsl:with-param name="wartosc">
								<xsl:call-template name="okres">
									<xsl:with-param name="od" select="$n/*[local-name() = 'DataOd']"/>
									<xsl:with-param name="do" select="$n/*[local-name() = 'DataDo']"/>
								</xsl:call-template>
							</xsl:with-param>
						</xsl:call-template>
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Domyślny kod waluty</xsl:with-param>
							<xsl:with-param name="wartosc" select="$n/*[local-name() = 'DomyslnyKodWaluty']"/>
						</xsl:call-template>
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Urząd skarbowy</xsl:with-param>
							<xsl:with-param name="wartosc">
								<xsl:call-template name="nazwa-urzedu">
									<xsl:with-param name="kod" select="$n/*[local-name() = 'KodUrzedu']"/>
								</xsl:call-template>
							</xsl:with-param>
						</xsl:call-template>
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Nazwa systemu</xsl:with-param>
							<xsl:with-param name="wartosc" select="$n/*[local-name() = 'NazwaSystemu']"/>
						</xsl:call-template>
					</table>
					<p><br/></p>
				</xsl:if>

				<xsl:if test="$p">
					<xsl:call-template name="Podmiot">
						<xsl:with-param name="p" select="$p"/>
					</xsl:call-template>
				</xsl:if>
			</xsl:otherwise>
		</xsl:choose>
	</xsl:template>

</xsl:stylesheet>
