<?xml version="1.0" encoding="UTF-8"?>
<!--
  What the JPK_V7 pages share: the header and the taxpayer, amounts in whole
  zloty, and the registers' rows marked for attention. Included next to
  common-style.xsl. Elements are matched by local name, so every variant and
  namespace serves.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

	<xsl:variable name="v7n" select="/*/*[local-name() = 'Naglowek'][1]"/>
	<xsl:variable name="v7p" select="/*/*[local-name() = 'Podmiot1'][1]"/>

	<!-- The period: "luty 2026", for a quarterly form also the quarter. -->
	<xsl:template name="v7-okres">
		<xsl:variable name="m" select="normalize-space($v7n/*[local-name() = 'Miesiac'])"/>
		<xsl:call-template name="nazwa-miesiaca">
			<xsl:with-param name="m" select="substring(concat('0', $m), string-length($m))"/>
		</xsl:call-template>
		<xsl:text> </xsl:text>
		<xsl:value-of select="normalize-space($v7n/*[local-name() = 'Rok'])"/>
		<xsl:if test="contains($v7n/*[local-name() = 'KodFormularza']/@kodSystemowy, 'V7K') and number($m) &gt; 0">
			<xsl:text> (kwartał </xsl:text>
			<xsl:value-of select="floor((number($m) + 2) div 3)"/>
			<xsl:text>)</xsl:text>
		</xsl:if>
	</xsl:template>

	<xsl:template name="v7-cel">
		<xsl:variable name="c" select="normalize-space($v7n/*[local-name() = 'CelZlozenia'])"/>
		<xsl:value-of select="$c"/>
		<xsl:choose>
			<xsl:when test="$c = '1'"> – złożenie</xsl:when>
			<xsl:when test="$c = '2'"> – korekta</xsl:when>
		</xsl:choose>
	</xsl:template>

	<!-- The taxpayer's name: the full name, or first name and surname. -->
	<xsl:template name="v7-nazwa">
		<xsl:variable name="o" select="$v7p/*[1]"/>
		<xsl:choose>
			<xsl:when test="local-name($o) = 'OsobaFizyczna'">
				<xsl:value-of select="normalize-space(concat($o/*[local-name() = 'ImiePierwsze'], ' ', $o/*[local-name() = 'Nazwisko']))"/>
			</xsl:when>
			<xsl:otherwise><xsl:value-of select="normalize-space($o/*[local-name() = 'PelnaNazwa'])"/></xsl:otherwise>
		</xsl:choose>
	</xsl:template>

	<!-- Whole zloty as the form shows them: "-1 236", "0". -->
	<xsl:template name="zl">
		<xsl:param name="v"/>
		<xsl:variable name="t" select="normalize-space($v)"/>
		<xsl:choose>
			<xsl:when test="starts-with($t, '-')">
				<xsl:text>-</xsl:text>
				<xsl:call-template name="grupuj"><xsl:with-param name="s" select="substring($t, 2)"/></xsl:call-template>
			</xsl:when>
			<xsl:otherwise>
				<xsl:call-template name="grupuj"><xsl:with-param name="s" select="$t"/></xsl:call-template>
			</xsl:otherwise>
		</xsl:choose>
	</xsl:template>

	<!-- The rows of each register marked DI or OFF: they may need a
	     correction once the KSeF number is known. -->
	<xsl:template name="v7-uwagi">
		<xsl:variable name="z" select="/*/*[local-name() = 'Rejestry']/*[local-name() = 'Rejestr']/*[local-name() = 'Znacznik']"/>
		<xsl:if test="$z">
			<table class="normalna" width="100%" border="1" cellspacing="0" cellpadding="3">
				<tr><td class="tytul-sekcja" colspan="3">Wiersze do uwagi (korekta, gdy numer KSeF będzie znany)</td></tr>
				<tr><th>Oznaczenie</th><th>Sprzedaż</th><th>Zakup</th></tr>
				<xsl:for-each select="/*/*[local-name() = 'Rejestry']/*[local-name() = 'Rejestr'][1]/*[local-name() = 'Znacznik']">
					<xsl:variable name="nazwa" select="@nazwa"/>
					<tr>
						<td class="opis-pozycji"><xsl:value-of select="$nazwa"/></td>
						<td class="pozycja" align="right" nowrap="nowrap"><p class="kwota"><xsl:value-of select="."/></p></td>
						<td class="pozycja" align="right" nowrap="nowrap"><p class="kwota"><xsl:value-of select="../../*[local-name() = 'Rejestr'][2]/*[local-name() = 'Znacznik'][@nazwa = $nazwa]"/></p></td>
					</tr>
				</xsl:for-each>
			</table>
		</xsl:if>
	</xsl:template>
</xsl:stylesheet>
