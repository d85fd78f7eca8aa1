<?xml version="1.0" encoding="UTF-8"?>
<!--
  Header of a JPK_V7M or JPK_V7K document: Naglowek and Podmiot1 (a person
  or not). Input: a whole file, or the stored header document.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

	<xsl:include href="common-style.xsl"/>
	<xsl:include href="jpk-v7-common.xsl"/>
	<xsl:output method="html" encoding="UTF-8" indent="no"/>

	<xsl:template match="/">
		<xsl:variable name="kf" select="$v7n/*[local-name() = 'KodFormularza']"/>
		<xsl:variable name="o" select="$v7p/*[1]"/>
		<html>
			<xsl:call-template name="Head">
				<xsl:with-param name="tytul"><xsl:value-of select="$kf/@kodSystemowy"/> – nagłówek</xsl:with-param>
			</xsl:call-template>
			<body>
				<div class="tlo-naglowek">
					<xsl:call-template name="TytulStrony">
						<xsl:with-param name="tytul"><xsl:value-of select="$kf/@kodSystemowy"/> – dane nagłówkowe</xsl:with-param>
						<xsl:with-param name="podtytul">Ewidencja VAT z deklaracją</xsl:with-param>
					</xsl:call-template>
					<p><br/></p>
					<xsl:call-template name="TytulSekcji"><xsl:with-param name="tytul">Nagłówek pliku</xsl:with-param></xsl:call-template>
					<table class="normalna" width="100%" border="1" cellspacing="0" cellpadding="4">
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Kod formularza</xsl:with-param>
							<xsl:with-param name="wartosc" select="concat(normalize-space($kf), ' (', $kf/@kodSystemowy, ', wersja schematu ', $kf/@wersjaSchemy, ')')"/>
						</xsl:call-template>
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Wariant formularza</xsl:with-param>
							<xsl:with-param name="wartosc" select="$v7n/*[local-name() = 'WariantFormularza']"/>
						</xsl:call-template>
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Cel złożenia</xsl:with-param>
							<xsl:with-param name="wartosc"><xsl:call-template name="v7-cel"/></xsl:with-param>
						</xsl:call-template>
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Okres</xsl:with-param>
							<xsl:with-param name="wartosc"><xsl:call-template name="v7-okres"/></xsl:with-param>
						</xsl:call-template>
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Data i czas wytworzenia pliku</xsl:with-param>
							<xsl:with-param name="wartosc">
								<xsl:call-template name="data-czas"><xsl:with-param name="v" select="$v7n/*[local-name() = 'DataWytworzeniaJPK']"/></xsl:call-template>
							</xsl:with-param>
						</xsl:call-template>
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Urząd skarbowy</xsl:with-param>
							<xsl:with-param name="wartosc">
								<xsl:call-template name="nazwa-urzedu"><xsl:with-param name="kod" select="$v7n/*[local-name() = 'KodUrzedu']"/></xsl:call-template>
							</xsl:with-param>
						</xsl:call-template>
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Nazwa systemu</xsl:with-param>
							<xsl:with-param name="wartosc" select="$v7n/*[local-name() = 'NazwaSystemu']"/>
						</xsl:call-template>
					</table>
					<p><br/></p>
					<xsl:call-template name="TytulSekcji">
						<xsl:with-param name="tytul">
							<xsl:choose>
								<xsl:when test="local-name($o) = 'OsobaFizyczna'">Podatnik: osoba fizyczna</xsl:when>
								<xsl:otherwise>Podatnik: osoba niefizyczna</xsl:otherwise>
							</xsl:choose>
						</xsl:with-param>
					</xsl:call-template>
					<table class="normalna" width="100%" border="1" cellspacing="0" cellpadding="4">
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">NIP</xsl:with-param>
							<xsl:with-param name="wartosc" select="$o/*[local-name() = 'NIP']"/>
						</xsl:call-template>
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Pełna nazwa</xsl:with-param>
							<xsl:with-param name="wartosc" select="$o/*[local-name() = 'PelnaNazwa']"/>
						</xsl:call-template>
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Imię</xsl:with-param>
							<xsl:with-param name="wartosc" select="$o/*[local-name() = 'ImiePierwsze']"/>
						</xsl:call-template>
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Nazwisko</xsl:with-param>
							<xsl:with-param name="wartosc" select="$o/*[local-name() = 'Nazwisko']"/>
						</xsl:call-template>
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Data urodzenia</xsl:with-param>
							<xsl:with-param name="wartosc" select="$o/*[local-name() = 'DataUrodzenia']"/>
						</xsl:call-template>
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">E-mail</xsl:with-param>
							<xsl:with-param name="wartosc" select="$o/*[local-name() = 'Email']"/>
						</xsl:call-template>
						<xsl:call-template name="Pozycja">
							<xsl:with-param name="opis">Telefon</xsl:with-param>
							<xsl:with-param name="wartosc" select="$o/*[local-name() = 'Telefon']"/>
						</xsl:call-template>
					</table>
				</div>
			</body>
		</html>
	</xsl:template>
</xsl:stylesheet>
