<?xml version="1.0" encoding="UTF-8"?>
<!--
  Sending state of a stored document. Input: the send-information document
  (SendInfo under the root, children isSend, DateAndTimeSend, nRef and
  isTest with "Tak"/"Nie" for the two flags).
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:tal="urn:taliron:xslt"
    exclude-result-prefixes="tal">

	<xsl:include href="common-style.xsl"/>
	<xsl:output method="html" encoding="UTF-8" indent="no"/>

	<xsl:template match="/">
		<xsl:variable name="s" select="/*/*[local-name() = 'SendInfo'][1]"/>
		<xsl:variable name="wyslany" select="normalize-space($s/*[local-name() = 'isSend']) = 'Tak'"/>
		<xsl:variable name="testowy" select="normalize-space($s/*[local-name() = 'isTest']) = 'Tak'"/>
		<html>
			<xsl:call-template name="Head">
				<xsl:with-param name="tytul">Informacja o wysyłce</xsl:with-param>
			</xsl:call-template>
			<body>
				<div class="tlo-naglowek">
					<xsl:call-template name="TytulStrony">
						<xsl:with-param name="tytul">Informacja o wysyłce</xsl:with-param>
						<xsl:with-param name="podtytul">Przekazanie dokumentu JPK do Ministerstwa Finansów</xsl:with-param>
					</xsl:call-template>
					<p><br/></p>
					<table class="normalna" width="100%" border="1" cellspacing="0" cellpadding="4">
						<tr>
							<td class="opis-pozycji" width="38%">Dokument wysłany</td>
							<td class="pozycja">
								<xsl:choose>
									<xsl:when test="$wyslany"><span class="tak">√ Tak</span></xsl:when>
									<xsl:otherwise><span class="nie">Nie</span></xsl:otherwise>
								</xsl:choose>
							</td>
						</tr>
						<xsl:if test="$wyslany">
							<xsl:call-template name="Pozycja">
								<xsl:with-param name="opis">Data i czas wysłania</xsl:with-param>
								<xsl:with-param name="wartosc" select="$s/*[local-name() = 'DateAndTimeSend']"/>
								<xsl:with-param name="pokazPusta" select="true()"/>
							</xsl:call-template>
							<xsl:call-template name="Pozycja">
								<xsl:with-param name="opis">Numer referencyjny</xsl:with-param>
								<xsl:with-param name="wartosc" select="$s/*[local-name() = 'nRef']"/>
								<xsl:with-param name="pokazPusta" select="true()"/>
							</xsl:call-template>
							<tr>
								<td class="opis-pozycji">Bramka</td>
								<td class="pozycja">
									<xsl:choose>
										<xsl:when test="$testowy"><span class="nie">testowa</span></xsl:when>
										<xsl:otherwise><span class="wartosc-pozycji">produkcyjna</span></xsl:otherwise>
									</xsl:choose>
								</td>
							</tr>
						</xsl:if>
					</table>
					<xsl:call-template name="Uwaga">
						<xsl:with-param name="tekst">
							<xsl:choose>
								<xsl:when test="not($wyslany)">Dokument czeka na wysłanie: zaznacz go na liście i wybierz „Wyślij zaznaczone”.</xsl:when>
								<xsl:when test="$testowy">Dokument wysłano na bramkę testową: nie wywołuje skutków prawnych.</xsl:when>
								<xsl:otherwise>Potwierdzenie przyjęcia (UPO) pobiera polecenie „Pobierz UPO”.</xsl:otherwise>
							</xsl:choose>
						</xsl:with-param>
					</xsl:call-template>
				</div>
			</body>
		</html>
	</xsl:template>
</xsl:stylesheet>
