<?xml version="1.0" encoding="UTF-8"?>
<!--
  The element structure of an XML file (the JPK_VAT file of the document
  list): one line per element, indented by depth, with its attributes and
  text. Of the register rows only the first few of each kind are shown.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:tal="urn:taliron:xslt"
    exclude-result-prefixes="tal">

	<xsl:include href="common-style.xsl"/>
	<xsl:output method="html" encoding="UTF-8" indent="no"/>

	<!-- Rows of one kind shown under one parent. -->
	<xsl:variable name="pokazWierszy" select="20"/>

	<xsl:template match="/">
		<html>
			<xsl:call-template name="Head">
				<xsl:with-param name="tytul">Struktura XML</xsl:with-param>
			</xsl:call-template>
			<body>
				<div class="tlo-naglowek">
					<xsl:call-template name="TytulStrony">
						<xsl:with-param name="tytul">Struktura dokumentu XML</xsl:with-param>
						<xsl:with-param name="podtytul">
							<xsl:text>Element główny: </xsl:text>
							<xsl:value-of select="local-name(/*)"/>
							<xsl:if test="namespace-uri(/*) != ''">
								<xsl:text>; przestrzeń nazw: </xsl:text>
								<xsl:value-of select="namespace-uri(/*)"/>
							</xsl:if>
						</xsl:with-param>
					</xsl:call-template>
					<p><br/></p>
					<xsl:apply-templates select="*" mode="drzewo">
						<xsl:with-param name="poziom" select="0"/>
					</xsl:apply-templates>
				</div>
			</body>
		</html>
	</xsl:template>

	<xsl:template match="*" mode="drzewo">
		<xsl:param name="poziom"/>
		<xsl:variable name="wciecie" select="concat('margin-left: ', $poziom * 18, 'px')"/>
		<xsl:choose>
			<xsl:when test="*">
				<p style="{$wciecie}">
					<span class="drzewo-element"><xsl:value-of select="name()"/></span>
					<xsl:call-template name="atrybuty"/>
				</p>
				<xsl:variable name="s" select="*[local-name() = 'SprzedazWiersz']"/>
				<xsl:variable name="z" select="*[local-name() = 'ZakupWiersz']"/>
				<xsl:variable name="ileS" select="count($s)"/>
				<xsl:variable name="ileZ" select="count($z)"/>
				<xsl:variable name="ostatniS" select="generate-id($s[$pokazWierszy])"/>
				<xsl:variable name="ostatniZ" select="generate-id($z[$pokazWierszy])"/>
				<xsl:for-each select="*[local-name() != 'SprzedazWiersz' and local-name() != 'ZakupWiersz'] | $s[position() &lt;= $pokazWierszy] | $z[position() &lt;= $pokazWierszy]">
					<xsl:apply-templates select="." mode="drzewo">
						<xsl:with-param name="poziom" select="$poziom + 1"/>
					</xsl:apply-templates>
					<xsl:if test="$ileS &gt; $pokazWierszy and generate-id(.) = $ostatniS">
						<xsl:call-template name="pominiete">
							<xsl:with-param name="ile" select="$ileS - $pokazWierszy"/>
							<xsl:with-param name="nazwa" select="name()"/>
							<xsl:with-param name="wciecie" select="concat('margin-left: ', ($poziom + 1) * 18, 'px')"/>
						</xsl:call-template>
					</xsl:if>
					<xsl:if test="$ileZ &gt; $pokazWierszy and generate-id(.) = $ostatniZ">
						<xsl:call-template name="pominiete">
							<xsl:with-param name="ile" select="$ileZ - $pokazWierszy"/>
							<xsl:with-param name="nazwa" select="name()"/>
							<xsl:with-param name="wciecie" select="concat('margin-left: ', ($poziom + 1) * 18, 'px')"/>
						</xsl:call-template>
					</xsl:if>
				</xsl:for-each>
			</xsl:when>
			<xsl:otherwise>
				<p style="{$wciecie}">
					<span class="drzewo-element"><xsl:value-of select="name()"/></span>
					<xsl:call-template name="atrybuty"/>
					<xsl:if test="normalize-space() != ''">
						<xsl:text> = </xsl:text>
						<span class="drzewo-tekst"><xsl:value-of select="normalize-space()"/></span>
					</xsl:if>
				</p>
			</xsl:otherwise>
		</xsl:choose>
	</xsl:template>

	<xsl:template name="atrybuty">
		<xsl:for-each select="@*">
			<xsl:text> </xsl:text>
			<span class="drzewo-atrybut">
				<xsl:value-of select="name()"/>
				<xsl:text>="</xsl:text>
				<xsl:value-of select="."/>
				<xsl:text>"</xsl:text>
			</span>
		</xsl:for-each>
	</xsl:template>

	<xsl:template name="pominiete">
		<xsl:param name="ile"/>
		<xsl:param name="nazwa"/>
		<xsl:param name="wciecie"/>
		<p style="{$wciecie}" class="uwaga">
			<xsl:text>… pominięto kolejne elementy </xsl:text>
			<xsl:value-of select="$nazwa"/>
			<xsl:text>: </xsl:text>
			<xsl:value-of select="$ile"/>
		</p>
	</xsl:template>
</xsl:stylesheet>
