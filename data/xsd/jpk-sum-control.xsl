<?xml version="1.0" encoding="UTF-8"?>
<!--
  Control totals of a JPK_VAT document: SprzedazCtrl and ZakupCtrl.
  Input: the stored control document (a root holding only the Ctrl
  elements), or a whole JPK_VAT file: then the totals are also checked
  against the rows, and the header identifies the taxpayer.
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
				<xsl:with-param name="tytul">JPK_VAT – sumy kontrolne</xsl:with-param>
			</xsl:call-template>
			<body>
				<div class="tlo-naglowek">
					<xsl:call-template name="TytulStrony">
						<xsl:with-param name="tytul">JPK_VAT – sumy kontrolne</xsl:with-param>
						<xsl:with-param name="podtytul">Liczba wierszy i kwoty podatku według ewidencji sprzedaży i zakupu</xsl:with-param>
					</xsl:call-template>
					<p><br/></p>
					<xsl:call-template name="Identyfikacja"/>
					<xsl:call-template name="Kontrola">
						<xsl:with-param name="ctrl" select="/*/*[local-name() = 'SprzedazCtrl'][1]"/>
						<xsl:with-param name="wiersze" select="/*/*[local-name() = 'SprzedazWiersz']"/>
						<xsl:with-param name="sprzedaz" select="true()"/>
					</xsl:call-template>
					<p><br/></p>
					<xsl:call-template name="Kontrola">
						<xsl:with-param name="ctrl" select="/*/*[local-name() = 'ZakupCtrl'][1]"/>
						<xsl:with-param name="wiersze" select="/*/*[local-name() = 'ZakupWiersz']"/>
						<xsl:with-param name="sprzedaz" select="false()"/>
					</xsl:call-template>
				</div>
			</body>
		</html>
	</xsl:template>

	<xsl:template name="Kontrola">
		<xsl:param name="ctrl"/>
		<xsl:param name="wiersze"/>
		<xsl:param name="sprzedaz"/>
		<xsl:variable name="liczba" select="normalize-space($ctrl/*[local-name() = 'LiczbaWierszySprzedazy' or local-name() = 'LiczbaWierszyZakupow'])"/>
		<xsl:variable name="podatek" select="normalize-space($ctrl/*[local-name() = 'PodatekNalezny' or local-name() = 'PodatekNaliczony'])"/>
		<xsl:variable name="wyliczony">
			<xsl:if test="$wiersze">
				<xsl:choose>
					<xsl:when test="$sprzedaz"><xsl:call-template name="podatek-nalezny"/></xsl:when>
					<xsl:otherwise><xsl:call-template name="podatek-naliczony"/></xsl:otherwise>
				</xsl:choose>
			</xsl:if>
		</xsl:variable>

		<xsl:call-template name="TytulSekcji">
			<xsl:with-param name="tytul">
				<xsl:choose>
					<xsl:when test="$sprzedaz">Ewidencja sprzedaży (SprzedazCtrl)</xsl:when>
					<xsl:otherwise>Ewidencja zakupu (ZakupCtrl)</xsl:otherwise>
				</xsl:choose>
			</xsl:with-param>
		</xsl:call-template>
		<table class="normalna" width="100%" border="1" cellspacing="0" cellpadding="4">
			<xsl:choose>
				<xsl:when test="not($ctrl) and not($wiersze)">
					<tr>
						<td class="brak">
							<xsl:choose>
								<xsl:when test="$sprzedaz">Dokument nie zawiera wierszy ewidencji sprzedaży.</xsl:when>
								<xsl:otherwise>Dokument nie zawiera wierszy ewidencji zakupu.</xsl:otherwise>
							</xsl:choose>
						</td>
					</tr>
				</xsl:when>
				<xsl:otherwise>
					<tr>
						<td class="opis-pozycji">
							<xsl:choose>
								<xsl:when test="$sprzedaz">Liczba wierszy ewidencji sprzedaży</xsl:when>
								<xsl:otherwise>Liczba wierszy ewidencji zakupu</xsl:otherwise>
							</xsl:choose>
						</td>
						<td class="pozycja" align="right">
							<p class="kwota">
								<xsl:call-template name="grupuj">
									<xsl:with-param name="s" select="$liczba"/>
								</xsl:call-template>
							</p>
						</td>
					</tr>
					<tr>
						<td class="opis-pozycji">
							<xsl:choose>
								<xsl:when test="$sprzedaz">Podatek należny w zł</xsl:when>
								<xsl:otherwise>Podatek naliczony do odliczenia w zł</xsl:otherwise>
							</xsl:choose>
							<br/>
							<span class="drobne">
								<xsl:choose>
									<xsl:when test="$sprzedaz and $wariant = '1'">suma pól K_16, K_18, K_20, K_24, K_26, K_28, K_30, K_33, K_35, K_36 i K_37 pomniejszona o K_38</xsl:when>
									<xsl:when test="$sprzedaz">suma pól K_16, K_18, K_20, K_24, K_26, K_28, K_30, K_33, K_35, K_36 i K_37 pomniejszona o K_38 i K_39</xsl:when>
									<xsl:when test="$wariant = '1'">suma pól K_43, K_45, K_46, K_47 i K_48</xsl:when>
									<xsl:otherwise>suma pól K_44, K_46, K_47, K_48, K_49 i K_50</xsl:otherwise>
								</xsl:choose>
							</span>
						</td>
						<xsl:call-template name="KomorkaKwoty">
							<xsl:with-param name="v" select="$podatek"/>
						</xsl:call-template>
					</tr>
					<xsl:if test="$wiersze">
						<xsl:variable name="zgodnaLiczba" select="$liczba = string(count($wiersze))"/>
						<xsl:variable name="rozbieznosc">
							<xsl:call-template name="roznica-liczb">
								<xsl:with-param name="a" select="$podatek"/>
								<xsl:with-param name="b" select="string($wyliczony)"/>
							</xsl:call-template>
						</xsl:variable>
						<xsl:variable name="zgodnyPodatek" select="string($rozbieznosc) != '' and translate($rozbieznosc, '-0.', '') = ''"/>
						<tr>
							<td class="opis-pozycji" colspan="2">
								<xsl:text>Zgodność z wierszami pliku: </xsl:text>
								<xsl:choose>
									<xsl:when test="$zgodnaLiczba and $zgodnyPodatek">
										<span class="tak">√ sumy kontrolne zgodne z wierszami</span>
									</xsl:when>
									<xsl:otherwise>
										<span class="nie">
											<xsl:text>╳ wiersze pliku dają </xsl:text>
											<xsl:value-of select="count($wiersze)"/>
											<xsl:text> wierszy i podatek </xsl:text>
											<xsl:call-template name="kwota">
												<xsl:with-param name="v" select="$wyliczony"/>
											</xsl:call-template>
											<xsl:text> zł</xsl:text>
										</span>
									</xsl:otherwise>
								</xsl:choose>
							</td>
						</tr>
					</xsl:if>
				</xsl:otherwise>
			</xsl:choose>
		</table>
	</xsl:template>
</xsl:stylesheet>
