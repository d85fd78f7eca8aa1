<?xml version="1.0" encoding="UTF-8"?>
<!--
  Shared look of every page of the program: the CSS block (template "Style",
  also read as text by the program: keep the first style element here, and
  no tab or line break inside a CSS value) and small helpers that the other
  style sheets include.

  The pages are shown by Qt's text browser and printed from it: plain
  tables, background colours and font properties only.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:tal="urn:taliron:xslt"
    exclude-result-prefixes="tal">

	<xsl:template name="Style">
		<style type="text/css">
			body { font-family: Tahoma, Verdana, Arial, sans-serif; font-size: 9pt; color: #1a1a1a; background-color: #ffffff; }
			p { margin-top: 0px; margin-bottom: 0px; }
			table { border-collapse: collapse; }
			td { vertical-align: top; }
			th { background-color: #142e16; color: #ffffff; font-weight: bold; font-size: 8pt; }
			.tlo-naglowek { background-color: #ffffff; }
			.tlo-VAT-7 { background-color: #ffffff; }
			.tytul-dokumentu { font-size: 13pt; font-weight: bold; color: #142e16; }
			.podtytul-dokumentu { font-size: 8pt; color: #555555; }
			.tytul-sekcja-blok1 { background-color: #142e16; color: #ffffff; font-weight: bold; font-size: 10pt; }
			.tytul-sekcja-blok-text { color: #ffffff; font-weight: bold; }
			.tytul-sekcja { background-color: #d5ebd7; color: #142e16; font-weight: bold; font-size: 9pt; }
			.normalna { background-color: #ffffff; }
			.normalna2 { background-color: #ffffff; }
			.opis-pozycji { background-color: #f3f6f3; color: #404040; font-size: 8pt; }
			.opis-pozycji2 { background-color: #f3f6f3; color: #404040; font-size: 8pt; font-weight: bold; padding: 4px; }
			.pozycja { background-color: #ffffff; padding: 4px; }
			.wartosc-pozycji { color: #000000; font-weight: bold; }
			.wartosc-pozycji-text { color: #000000; font-weight: bold; }
			.nr-pozycji { background-color: #eaf3ea; color: #20511c; font-size: 7pt; font-weight: bold; white-space: nowrap; }
			.lp { background-color: #f3f6f3; color: #404040; font-size: 8pt; white-space: nowrap; }
			.kwota { color: #000000; font-weight: bold; white-space: nowrap; }
			.kwota-ujemna { color: #b0141e; font-weight: bold; white-space: nowrap; }
			.razem { background-color: #d5ebd7; color: #142e16; font-weight: bold; }
			.wynik { background-color: #46bb51; color: #ffffff; font-weight: bold; font-size: 10pt; }
			.nieczynne { background-color: #f0f0f0; color: #9a9a9a; }
			.wiersz-parzysty { background-color: #f7faf7; }
			.drobne { color: #606060; font-size: 7pt; }
			.uwaga { color: #606060; font-size: 7pt; font-style: italic; }
			.brak { color: #8a8a8a; font-style: italic; }
			.tak { color: #20511c; font-weight: bold; }
			.nie { color: #b0141e; font-weight: bold; }
			.drzewo-element { color: #20511c; font-weight: bold; }
			.drzewo-atrybut { color: #7a4a00; }
			.drzewo-tekst { color: #000000; }
		</style>
	</xsl:template>

	<!-- The page head every sheet writes. -->
	<xsl:template name="Head">
		<xsl:param name="tytul"/>
		<head>
			<title><xsl:value-of select="$tytul"/></title>
			<xsl:call-template name="Style"/>
		</head>
	</xsl:template>

	<!-- Title block of a page: a heading and a line under it. -->
	<xsl:template name="TytulStrony">
		<xsl:param name="tytul"/>
		<xsl:param name="podtytul"/>
		<table width="100%" cellspacing="0" cellpadding="4" class="normalna">
			<tr>
				<td class="tytul-dokumentu"><xsl:value-of select="$tytul"/></td>
			</tr>
			<xsl:if test="string($podtytul) != ''">
				<tr>
					<td class="podtytul-dokumentu"><xsl:value-of select="$podtytul"/></td>
				</tr>
			</xsl:if>
		</table>
		<table width="100%" cellspacing="0" cellpadding="0">
			<tr><td bgcolor="#46bb51" height="2"></td></tr>
		</table>
	</xsl:template>

	<!-- A section heading across the width. -->
	<xsl:template name="TytulSekcji">
		<xsl:param name="tytul"/>
		<table width="100%" cellspacing="0" cellpadding="4" class="normalna">
			<tr><td class="tytul-sekcja-blok1 tytul-sekcja-blok-text"><xsl:value-of select="$tytul"/></td></tr>
		</table>
	</xsl:template>

	<!-- One labelled value in a two-column table; nothing when the value is
	     empty and "pokazPusta" is not set. -->
	<xsl:template name="Pozycja">
		<xsl:param name="opis"/>
		<xsl:param name="wartosc"/>
		<xsl:param name="pokazPusta" select="false()"/>
		<xsl:if test="normalize-space($wartosc) != '' or $pokazPusta">
			<tr>
				<td class="opis-pozycji" width="38%"><xsl:value-of select="$opis"/></td>
				<td class="pozycja">
					<span class="wartosc-pozycji"><xsl:value-of select="$wartosc"/></span>
				</td>
			</tr>
		</xsl:if>
	</xsl:template>

	<!-- An exact decimal text as Polish users read it: "-1234.5" gives
	     "-1 234,50" (no-break spaces). Text that is not a decimal number is
	     shown as it stands. -->
	<xsl:template name="kwota">
		<xsl:param name="v"/>
		<xsl:variable name="t" select="normalize-space($v)"/>
		<xsl:variable name="r">
			<xsl:choose>
				<xsl:when test="starts-with($t, '-') or starts-with($t, '+')"><xsl:value-of select="substring($t, 2)"/></xsl:when>
				<xsl:otherwise><xsl:value-of select="$t"/></xsl:otherwise>
			</xsl:choose>
		</xsl:variable>
		<xsl:choose>
			<xsl:when test="$t = ''"/>
			<xsl:when test="$r = '' or $r = '.' or translate($r, '0123456789.', '') != '' or contains(substring-after($r, '.'), '.')">
				<xsl:value-of select="$t"/>
			</xsl:when>
			<xsl:otherwise>
				<xsl:variable name="calkowite">
					<xsl:call-template name="bez-zer-wiodacych">
						<xsl:with-param name="s" select="substring-before(concat($r, '.'), '.')"/>
					</xsl:call-template>
				</xsl:variable>
				<xsl:variable name="f" select="substring-after($r, '.')"/>
				<xsl:variable name="grosze">
					<xsl:choose>
						<xsl:when test="string-length($f) &lt; 2"><xsl:value-of select="substring(concat($f, '00'), 1, 2)"/></xsl:when>
						<xsl:otherwise>
							<xsl:call-template name="bez-zer-koncowych">
								<xsl:with-param name="s" select="$f"/>
							</xsl:call-template>
						</xsl:otherwise>
					</xsl:choose>
				</xsl:variable>
				<xsl:if test="starts-with($t, '-') and translate(concat($calkowite, $grosze), '0', '') != ''">-</xsl:if>
				<xsl:call-template name="grupuj">
					<xsl:with-param name="s" select="$calkowite"/>
				</xsl:call-template>
				<xsl:text>,</xsl:text>
				<xsl:value-of select="$grosze"/>
			</xsl:otherwise>
		</xsl:choose>
	</xsl:template>

	<xsl:template name="bez-zer-wiodacych">
		<xsl:param name="s"/>
		<xsl:choose>
			<xsl:when test="$s = ''">0</xsl:when>
			<xsl:when test="starts-with($s, '0') and string-length($s) &gt; 1">
				<xsl:call-template name="bez-zer-wiodacych">
					<xsl:with-param name="s" select="substring($s, 2)"/>
				</xsl:call-template>
			</xsl:when>
			<xsl:otherwise><xsl:value-of select="$s"/></xsl:otherwise>
		</xsl:choose>
	</xsl:template>

	<!-- Drops zeros after the second decimal: "450000" gives "45". -->
	<xsl:template name="bez-zer-koncowych">
		<xsl:param name="s"/>
		<xsl:choose>
			<xsl:when test="string-length($s) &gt; 2 and substring($s, string-length($s)) = '0'">
				<xsl:call-template name="bez-zer-koncowych">
					<xsl:with-param name="s" select="substring($s, 1, string-length($s) - 1)"/>
				</xsl:call-template>
			</xsl:when>
			<xsl:otherwise><xsl:value-of select="$s"/></xsl:otherwise>
		</xsl:choose>
	</xsl:template>

	<xsl:template name="grupuj">
		<xsl:param name="s"/>
		<xsl:choose>
			<xsl:when test="string-length($s) &gt; 3">
				<xsl:call-template name="grupuj">
					<xsl:with-param name="s" select="substring($s, 1, string-length($s) - 3)"/>
				</xsl:call-template>
				<xsl:text>&#160;</xsl:text>
				<xsl:value-of select="substring($s, string-length($s) - 2)"/>
			</xsl:when>
			<xsl:otherwise><xsl:value-of select="$s"/></xsl:otherwise>
		</xsl:choose>
	</xsl:template>

	<!-- An amount cell: right aligned, red when below zero; with nr the
	     position's number above the amount, as a form's box has it. -->
	<xsl:template name="KomorkaKwoty">
		<xsl:param name="v"/>
		<xsl:param name="klasa" select="''"/>
		<xsl:param name="nr" select="''"/>
		<td align="right" nowrap="nowrap" class="{$klasa}">
			<xsl:if test="string($nr) != ''"><p align="left"><span class="nr-pozycji"><xsl:value-of select="$nr"/></span></p></xsl:if>
			<!-- A block: the viewer keeps a block with white-space: nowrap on
			     one line, a span it would break inside a narrow column. -->
			<p>
				<xsl:attribute name="class">
					<xsl:choose>
						<xsl:when test="starts-with(normalize-space($v), '-') and translate(normalize-space($v), '-0.', '') != ''">kwota-ujemna</xsl:when>
						<xsl:otherwise>kwota</xsl:otherwise>
					</xsl:choose>
				</xsl:attribute>
				<xsl:call-template name="kwota">
					<xsl:with-param name="v" select="$v"/>
				</xsl:call-template>
			</p>
		</td>
	</xsl:template>

	<!-- Exact sum of the nodes' texts as "1234.56"; empty when a text is
	     not a number. Falls back to XPath's sum() where the program's
	     decimal functions are not there (xsltproc). -->
	<xsl:template name="suma">
		<xsl:param name="n"/>
		<xsl:choose>
			<xsl:when test="function-available('tal:suma')"><xsl:value-of select="tal:suma($n)"/></xsl:when>
			<xsl:otherwise><xsl:value-of select="format-number(sum($n), '0.00')"/></xsl:otherwise>
		</xsl:choose>
	</xsl:template>

	<!-- sum(plus) minus sum(minus), exactly. -->
	<xsl:template name="roznica">
		<xsl:param name="plus"/>
		<xsl:param name="minus"/>
		<xsl:choose>
			<xsl:when test="function-available('tal:roznica')"><xsl:value-of select="tal:roznica($plus, $minus)"/></xsl:when>
			<xsl:otherwise><xsl:value-of select="format-number(sum($plus) - sum($minus), '0.00')"/></xsl:otherwise>
		</xsl:choose>
	</xsl:template>

	<!-- a minus b, for two decimal texts. -->
	<xsl:template name="roznica-liczb">
		<xsl:param name="a"/>
		<xsl:param name="b"/>
		<xsl:choose>
			<xsl:when test="string($a) = '' or string($b) = ''"/>
			<xsl:when test="function-available('tal:roznica')"><xsl:value-of select="tal:roznica(string($a), string($b))"/></xsl:when>
			<xsl:otherwise><xsl:value-of select="format-number(number($a) - number($b), '0.00')"/></xsl:otherwise>
		</xsl:choose>
	</xsl:template>

	<!-- "2018-02-24T09:30:47Z" gives "2018-02-24 09:30:47 UTC". -->
	<xsl:template name="data-czas">
		<xsl:param name="v"/>
		<xsl:variable name="t" select="normalize-space($v)"/>
		<xsl:choose>
			<xsl:when test="contains($t, 'T')">
				<xsl:variable name="czas" select="substring-after($t, 'T')"/>
				<xsl:value-of select="substring-before($t, 'T')"/>
				<xsl:text> </xsl:text>
				<xsl:value-of select="substring(translate($czas, 'Z', ''), 1, 8)"/>
				<xsl:if test="contains($czas, 'Z')"> UTC</xsl:if>
			</xsl:when>
			<xsl:otherwise><xsl:value-of select="$t"/></xsl:otherwise>
		</xsl:choose>
	</xsl:template>

	<xsl:template name="nazwa-miesiaca">
		<xsl:param name="m"/>
		<xsl:choose>
			<xsl:when test="$m = '01'">styczeń</xsl:when>
			<xsl:when test="$m = '02'">luty</xsl:when>
			<xsl:when test="$m = '03'">marzec</xsl:when>
			<xsl:when test="$m = '04'">kwiecień</xsl:when>
			<xsl:when test="$m = '05'">maj</xsl:when>
			<xsl:when test="$m = '06'">czerwiec</xsl:when>
			<xsl:when test="$m = '07'">lipiec</xsl:when>
			<xsl:when test="$m = '08'">sierpień</xsl:when>
			<xsl:when test="$m = '09'">wrzesień</xsl:when>
			<xsl:when test="$m = '10'">październik</xsl:when>
			<xsl:when test="$m = '11'">listopad</xsl:when>
			<xsl:when test="$m = '12'">grudzień</xsl:when>
		</xsl:choose>
	</xsl:template>

	<!-- "2018-01-01 – 2018-01-31 (styczeń 2018)"; the month only when the
	     period is one calendar month. -->
	<xsl:template name="okres">
		<xsl:param name="od"/>
		<xsl:param name="do"/>
		<xsl:variable name="o" select="normalize-space($od)"/>
		<xsl:variable name="d" select="normalize-space($do)"/>
		<xsl:value-of select="$o"/>
		<xsl:if test="$o != '' or $d != ''"> – </xsl:if>
		<xsl:value-of select="$d"/>
		<xsl:if test="string-length($o) = 10 and substring($o, 9, 2) = '01' and substring($o, 1, 7) = substring($d, 1, 7)">
			<xsl:text> (</xsl:text>
			<xsl:call-template name="nazwa-miesiaca">
				<xsl:with-param name="m" select="substring($o, 6, 2)"/>
			</xsl:call-template>
			<xsl:text> </xsl:text>
			<xsl:value-of select="substring($o, 1, 4)"/>
			<xsl:text>)</xsl:text>
		</xsl:if>
	</xsl:template>

	<!-- The variant of the document: WariantFormularza of its header, else
	     the namespace of its root element. -->
	<xsl:variable name="wariant">
		<xsl:variable name="w" select="normalize-space(/*/*[local-name() = 'Naglowek']/*[local-name() = 'WariantFormularza'])"/>
		<xsl:variable name="ns" select="namespace-uri(/*)"/>
		<xsl:choose>
			<xsl:when test="$w != ''"><xsl:value-of select="$w"/></xsl:when>
			<xsl:when test="contains($ns, '/wzor/2016/03/09/03094/')">1</xsl:when>
			<xsl:when test="contains($ns, '/wzor/2016/10/26/10261/')">2</xsl:when>
			<xsl:when test="contains($ns, '/wzor/2017/11/13/1113/')">3</xsl:when>
			<xsl:otherwise>3</xsl:otherwise>
		</xsl:choose>
	</xsl:variable>

	<!-- CelZlozenia in words: variant 3 counts corrections from 1, the
	     older variants know 1 (first filing) and 2 (correction). -->
	<xsl:template name="cel-zlozenia">
		<xsl:param name="v"/>
		<xsl:variable name="c" select="normalize-space($v)"/>
		<xsl:value-of select="$c"/>
		<xsl:choose>
			<xsl:when test="$c = ''"/>
			<xsl:when test="$wariant = '3' and $c = '0'"> – złożenie JPK_VAT po raz pierwszy</xsl:when>
			<xsl:when test="$wariant = '3'"> – korekta nr <xsl:value-of select="$c"/></xsl:when>
			<xsl:when test="$c = '1'"> – złożenie JPK_VAT po raz pierwszy</xsl:when>
			<xsl:when test="$c = '2'"> – korekta</xsl:when>
		</xsl:choose>
	</xsl:template>

	<!-- Names from the code lists beside the style sheets. -->
	<xsl:template name="nazwa-urzedu">
		<xsl:param name="kod"/>
		<xsl:variable name="k" select="normalize-space($kod)"/>
		<xsl:if test="$k != ''">
			<xsl:value-of select="$k"/>
			<xsl:variable name="n" select="normalize-space(document('KodyUrzedowSkarbowych_v4-0E.xsd')//*[local-name() = 'enumeration'][@value = $k]//*[local-name() = 'documentation'])"/>
			<xsl:if test="$n != ''"> – <xsl:value-of select="$n"/></xsl:if>
		</xsl:if>
	</xsl:template>

	<xsl:template name="nazwa-kraju">
		<xsl:param name="kod"/>
		<xsl:variable name="k" select="normalize-space($kod)"/>
		<xsl:if test="$k != ''">
			<xsl:value-of select="$k"/>
			<xsl:variable name="n" select="normalize-space(document('KodyKrajow_v4-1E.xsd')//*[local-name() = 'enumeration'][@value = $k]//*[local-name() = 'documentation'])"/>
			<xsl:if test="$n != ''"> – <xsl:value-of select="$n"/></xsl:if>
		</xsl:if>
	</xsl:template>

	<!-- Short note at the foot of a page. -->
	<xsl:template name="Uwaga">
		<xsl:param name="tekst"/>
		<p class="uwaga"><xsl:value-of select="$tekst"/></p>
	</xsl:template>
</xsl:stylesheet>
