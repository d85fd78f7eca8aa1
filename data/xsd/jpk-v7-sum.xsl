<?xml version="1.0" encoding="UTF-8"?>
<!--
  Register sums of a JPK_V7 document: per register the rows, the control
  total, the sum of every K_ field with its caption, the rows the totals
  leave out (FP) and the rows marked DI or OFF. Input: the stored sums
  document (Naglowek, Podmiot1 and Rejestry).
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

	<xsl:include href="common-style.xsl"/>
	<xsl:include href="jpk-v7-common.xsl"/>
	<xsl:output method="html" encoding="UTF-8" indent="no"/>

	<xsl:template match="/">
		<xsl:variable name="r" select="/*/*[local-name() = 'Rejestry']"/>
		<html>
			<xsl:call-template name="Head">
				<xsl:with-param name="tytul">JPK_V7 – sumy ewidencji</xsl:with-param>
			</xsl:call-template>
			<body>
				<div class="tlo-naglowek">
					<xsl:call-template name="TytulStrony">
						<xsl:with-param name="tytul">Sumy ewidencji</xsl:with-param>
						<xsl:with-param name="podtytul">
							<xsl:value-of select="$v7n/*[local-name() = 'KodFormularza']/@kodSystemowy"/>
							<xsl:text>, </xsl:text>
							<xsl:call-template name="v7-okres"/>
							<xsl:text>, NIP </xsl:text>
							<xsl:value-of select="normalize-space($v7p/*[1]/*[local-name() = 'NIP'])"/>
						</xsl:with-param>
					</xsl:call-template>
					<p><br/></p>
					<xsl:choose>
						<xsl:when test="$r/@ewidencja = '0'">
							<p class="brak">Dokument nie zawiera ewidencji (tylko deklarację).</p>
						</xsl:when>
						<xsl:otherwise>
							<xsl:for-each select="$r/*[local-name() = 'Rejestr']">
								<xsl:call-template name="Rejestr"/>
								<p><br/></p>
							</xsl:for-each>
							<xsl:call-template name="v7-uwagi"/>
						</xsl:otherwise>
					</xsl:choose>
				</div>
			</body>
		</html>
	</xsl:template>

	<xsl:template name="Rejestr">
		<xsl:variable name="sprzedaz" select="@rodzaj = 'sprzedaz'"/>
		<xsl:call-template name="TytulSekcji">
			<xsl:with-param name="tytul">
				<xsl:choose>
					<xsl:when test="$sprzedaz">Ewidencja sprzedaży</xsl:when>
					<xsl:otherwise>Ewidencja zakupu</xsl:otherwise>
				</xsl:choose>
			</xsl:with-param>
		</xsl:call-template>
		<table class="normalna" width="100%" border="1" cellspacing="0" cellpadding="3">
			<tr>
				<td class="opis-pozycji">Liczba wierszy</td>
				<td class="pozycja" align="right" nowrap="nowrap"><p class="kwota"><xsl:call-template name="grupuj"><xsl:with-param name="s" select="normalize-space(*[local-name() = 'Wiersze'])"/></xsl:call-template></p></td>
			</tr>
			<xsl:if test="*[local-name() = 'Pominiete']">
				<tr>
					<td class="opis-pozycji">w tym oznaczonych <xsl:value-of select="*[local-name() = 'Pominiete']/@znacznik"/> (pominiętych w sumach)</td>
					<td class="pozycja" align="right" nowrap="nowrap"><p class="kwota"><xsl:value-of select="*[local-name() = 'Pominiete']"/></p></td>
				</tr>
			</xsl:if>
			<tr>
				<td class="opis-pozycji">
					<xsl:choose>
						<xsl:when test="$sprzedaz">Podatek należny w zł</xsl:when>
						<xsl:otherwise>Podatek naliczony w zł</xsl:otherwise>
					</xsl:choose>
					<br/><span class="drobne"><xsl:value-of select="*[local-name() = 'Wzor']"/></span>
				</td>
				<xsl:call-template name="KomorkaKwoty"><xsl:with-param name="v" select="*[local-name() = 'Podatek']"/><xsl:with-param name="klasa" select="'pozycja'"/></xsl:call-template>
			</tr>
			<xsl:for-each select="*[local-name() = 'Suma']">
				<tr>
					<td class="opis-pozycji"><span class="wartosc-pozycji"><xsl:value-of select="@pole"/></span><xsl:text> </xsl:text><xsl:value-of select="@opis"/></td>
					<xsl:call-template name="KomorkaKwoty"><xsl:with-param name="v" select="."/><xsl:with-param name="klasa" select="'pozycja'"/></xsl:call-template>
				</tr>
			</xsl:for-each>
		</table>
	</xsl:template>
</xsl:stylesheet>
