<?xml version="1.0" encoding="UTF-8"?>
<!--
  The declaration of a JPK_V7 document laid out as the form VAT-7 or VAT-7K
  is: sections A to G, every position with its number, caption and amount in
  whole zloty (the tax base and the tax side by side under their caption
  where the form pairs them), and the rows marked DI or OFF. Input: the stored declaration
  document (Naglowek, Podmiot1, Formularz with one Pozycja per position of
  the form, Rejestry).
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

	<xsl:include href="common-style.xsl"/>
	<xsl:include href="jpk-v7-common.xsl"/>
	<xsl:output method="html" encoding="UTF-8" indent="no"/>

	<xsl:variable name="f" select="/*/*[local-name() = 'Formularz']"/>
	<xsl:variable name="poz" select="$f/*[local-name() = 'Pozycja']"/>
	<!-- Tax positions the form prints beside their base (P_16 beside P_15). -->
	<xsl:variable name="pary" select="' 16 18 20 24 26 28 30 32 38 41 43 '"/>

	<xsl:template match="/">
		<html>
			<xsl:call-template name="Head">
				<xsl:with-param name="tytul"><xsl:value-of select="$f/@kodSystemowy"/></xsl:with-param>
			</xsl:call-template>
			<body>
				<div class="tlo-VAT-7">
					<xsl:call-template name="TytulStrony">
						<xsl:with-param name="tytul"><xsl:value-of select="$f/@kodSystemowy"/> – deklaracja dla podatku od towarów i usług</xsl:with-param>
						<xsl:with-param name="podtytul">
							<xsl:text>Za okres: </xsl:text>
							<xsl:call-template name="v7-okres"/>
							<xsl:if test="$f/@kwartal != ''"> – kwartał deklaracji <xsl:value-of select="$f/@kwartal"/></xsl:if>
						</xsl:with-param>
					</xsl:call-template>
					<p><br/></p>
					<xsl:choose>
						<xsl:when test="$f/@obecna != '1'">
							<p class="brak">Dokument nie zawiera deklaracji <xsl:value-of select="$f/@kodSystemowy"/> (tylko ewidencję).</p>
						</xsl:when>
						<xsl:otherwise>
							<xsl:call-template name="Formularz"/>
						</xsl:otherwise>
					</xsl:choose>
					<p><br/></p>
					<xsl:call-template name="v7-uwagi"/>
				</div>
			</body>
		</html>
	</xsl:template>

	<!-- Two columns, so that a narrow pane keeps every caption and number
	     whole: a caption beside its value, or, where the form pairs the tax
	     base and the tax, the caption across and the two boxes under it. -->
	<xsl:template name="Formularz">
		<table class="normalna" width="100%" border="1" cellspacing="0" cellpadding="3">
			<tr><td class="tytul-sekcja" colspan="2">A. MIEJSCE I CEL SKŁADANIA DEKLARACJI</td></tr>
			<tr>
				<td class="opis-pozycji" width="50%">Urząd skarbowy</td>
				<td class="pozycja" width="50%"><span class="wartosc-pozycji"><xsl:call-template name="nazwa-urzedu"><xsl:with-param name="kod" select="$v7n/*[local-name() = 'KodUrzedu']"/></xsl:call-template></span></td>
			</tr>
			<tr>
				<td class="opis-pozycji"><span class="nr-pozycji">7.</span> Cel złożenia formularza</td>
				<td class="pozycja"><span class="wartosc-pozycji"><xsl:call-template name="v7-cel"/></span></td>
			</tr>
			<tr><td class="tytul-sekcja" colspan="2">B. DANE IDENTYFIKACYJNE PODATNIKA</td></tr>
			<tr>
				<td class="opis-pozycji">NIP, nazwa albo imię i nazwisko</td>
				<td class="pozycja"><span class="wartosc-pozycji"><xsl:value-of select="normalize-space($v7p/*[1]/*[local-name() = 'NIP'])"/>, <xsl:call-template name="v7-nazwa"/></span></td>
			</tr>
			<xsl:call-template name="Sekcja">
				<xsl:with-param name="tytul">C. ROZLICZENIE PODATKU NALEŻNEGO</xsl:with-param>
				<xsl:with-param name="kolumny">Podstawa opodatkowania w zł|Podatek należny w zł</xsl:with-param>
				<xsl:with-param name="p" select="$poz[number(@nr) &lt;= 38 or @nr = '360']"/>
			</xsl:call-template>
			<xsl:call-template name="Sekcja">
				<xsl:with-param name="tytul">D. ROZLICZENIE PODATKU NALICZONEGO</xsl:with-param>
				<xsl:with-param name="kolumny">Wartość netto w zł|Podatek naliczony w zł</xsl:with-param>
				<xsl:with-param name="p" select="$poz[number(@nr) &gt;= 39 and number(@nr) &lt;= 48]"/>
			</xsl:call-template>
			<xsl:call-template name="Sekcja">
				<xsl:with-param name="tytul">E. OBLICZENIE WYSOKOŚCI ZOBOWIĄZANIA PODATKOWEGO LUB KWOTY ZWROTU</xsl:with-param>
				<xsl:with-param name="p" select="$poz[(number(@nr) &gt;= 49 and number(@nr) &lt;= 62) or @nr = '540' or @nr = '560']"/>
			</xsl:call-template>
			<xsl:call-template name="Sekcja">
				<xsl:with-param name="tytul">F. INFORMACJE DODATKOWE</xsl:with-param>
				<xsl:with-param name="p" select="$poz[(number(@nr) &gt;= 63 and number(@nr) &lt;= 69) or @nr = '660']"/>
			</xsl:call-template>
			<xsl:call-template name="Sekcja">
				<xsl:with-param name="tytul">G. INFORMACJA O ZAPOZNANIU SIĘ Z POUCZENIAMI</xsl:with-param>
				<xsl:with-param name="p" select="$poz[@nazwa = 'Pouczenia']"/>
			</xsl:call-template>
			<xsl:if test="normalize-space($poz[@nazwa = 'P_ORDZU']) != ''">
				<xsl:call-template name="Sekcja">
					<xsl:with-param name="tytul">ORD-ZU. UZASADNIENIE PRZYCZYN KOREKTY</xsl:with-param>
					<xsl:with-param name="p" select="$poz[@nazwa = 'P_ORDZU']"/>
				</xsl:call-template>
			</xsl:if>
		</table>
	</xsl:template>

	<!-- A section: its title, the two amount columns where it has them, then
	     the positions; a paired tax position shares its base's line. -->
	<xsl:template name="Sekcja">
		<xsl:param name="tytul"/>
		<xsl:param name="kolumny" select="''"/>
		<xsl:param name="p"/>
		<tr><td class="tytul-sekcja" colspan="2"><xsl:value-of select="$tytul"/></td></tr>
		<xsl:if test="$kolumny != ''">
			<tr>
				<th><xsl:value-of select="substring-before($kolumny, '|')"/></th>
				<th><xsl:value-of select="substring-after($kolumny, '|')"/></th>
			</tr>
		</xsl:if>
		<xsl:for-each select="$p[not(contains($pary, concat(' ', @nr, ' ')))]">
			<xsl:variable name="nr" select="@nr"/>
			<xsl:variable name="para" select="$p[@nr = string(number($nr) + 1) and contains($pary, concat(' ', @nr, ' '))]"/>
			<xsl:choose>
				<xsl:when test="$kolumny = ''">
					<tr>
						<td class="opis-pozycji"><xsl:call-template name="Numer"/><xsl:value-of select="@opis"/></td>
						<td class="pozycja" align="right"><xsl:call-template name="Wartosc"/></td>
					</tr>
				</xsl:when>
				<xsl:otherwise>
					<tr><td class="opis-pozycji" colspan="2"><xsl:call-template name="Numer"/><xsl:value-of select="@opis"/></td></tr>
					<tr>
						<xsl:choose>
							<xsl:when test="$para">
								<td class="pozycja" align="right"><xsl:call-template name="Wartosc"/></td>
								<td class="pozycja" align="right"><xsl:for-each select="$para"><xsl:call-template name="Numer"/><xsl:call-template name="Wartosc"/></xsl:for-each></td>
							</xsl:when>
							<xsl:when test="contains(' 10 11 12 13 14 21 22 40 42 ', concat(' ', $nr, ' '))">
								<td class="pozycja" align="right"><xsl:call-template name="Wartosc"/></td>
								<td class="nieczynne"></td>
							</xsl:when>
							<xsl:otherwise>
								<td class="nieczynne"></td>
								<td class="pozycja" align="right"><xsl:call-template name="Wartosc"/></td>
							</xsl:otherwise>
						</xsl:choose>
					</tr>
				</xsl:otherwise>
			</xsl:choose>
		</xsl:for-each>
	</xsl:template>

	<!-- "19. " before a caption or in a box, as the form numbers them. -->
	<xsl:template name="Numer">
		<xsl:if test="@nr != ''"><span class="nr-pozycji"><xsl:value-of select="@nr"/>.</span><xsl:text> </xsl:text></xsl:if>
	</xsl:template>

	<!-- A position's value: whole zloty, a mark, or text; a dash when empty. -->
	<xsl:template name="Wartosc">
		<xsl:variable name="t" select="normalize-space(.)"/>
		<xsl:choose>
			<xsl:when test="$t = ''"><span class="brak">—</span></xsl:when>
			<xsl:when test="@typ = 'kwota'">
				<!-- A block: the viewer keeps a block of class kwota on one line. -->
				<p>
					<xsl:attribute name="class"><xsl:choose><xsl:when test="starts-with($t, '-')">kwota-ujemna</xsl:when><xsl:otherwise>kwota</xsl:otherwise></xsl:choose></xsl:attribute>
					<xsl:call-template name="zl"><xsl:with-param name="v" select="$t"/></xsl:call-template>
				</p>
			</xsl:when>
			<xsl:when test="@typ = 'znacznik'"><span class="wartosc-pozycji">☒ <xsl:value-of select="$t"/></span></xsl:when>
			<xsl:otherwise><span class="wartosc-pozycji"><xsl:value-of select="$t"/></span></xsl:otherwise>
		</xsl:choose>
	</xsl:template>
</xsl:stylesheet>
