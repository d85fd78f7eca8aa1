<?xml version="1.0" encoding="UTF-8"?>
<!--
  What the JPK_VAT pages share: the taxpayer block, the names of the row
  fields, the meaning of the K_ fields and the VAT-7 sections they feed.
  Included next to common-style.xsl (which holds $wariant and the
  formatting helpers). Elements are matched by local name, so every
  variant and namespace serves.

  K_ fields follow the numbering of the VAT-7 declaration: field K_nn feeds
  position nn. Variant 1 ends the sale fields at K_38 and numbers the
  purchase fields K_42 to K_48; variants 2 and 3 add K_39 and number the
  purchase fields K_43 to K_50 (see $numeracja1).
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:tal="urn:taliron:xslt"
    xmlns:exsl="http://exslt.org/common"
    exclude-result-prefixes="tal exsl">

	<!-- The K_ fields the document-wide totals are taken from: one exact
	     total per field (tal:sumy, one pass over the registers), or, where
	     the program's functions are missing, every K_ element of the rows
	     and of the root. Either way a sum over the elements named K_nn in
	     $polaK is the total of field K_nn. -->
	<xsl:variable name="saSumy" select="function-available('tal:sumy') and function-available('exsl:node-set')"/>
	<xsl:variable name="sumyRtf">
		<xsl:if test="$saSumy"><xsl:copy-of select="tal:sumy(/*)"/></xsl:if>
	</xsl:variable>
	<xsl:variable name="polaK" select="exsl:node-set($sumyRtf)/* | /*[not($saSumy)]/*[starts-with(local-name(), 'K_')] | /*[not($saSumy)]/*/*[starts-with(local-name(), 'K_')]"/>

	<!-- Purchase fields numbered as in a JPK_VAT(1) file: K_42 to K_48
	     (K_42 is required in its purchase rows). Documents rebuilt from the
	     database carry variant 1 purchase amounts renumbered as in the later
	     variants (K_43 to K_49), so their variant alone does not tell. -->
	<xsl:variable name="numeracja1" select="$wariant = '1' and boolean($polaK[local-name() = 'K_42'])"/>

	<!-- Podmiot1: nested (IdentyfikatorPodmiotu, AdresPodmiotu) in variants 1
	     and 2, flat in variant 3. -->
	<xsl:template name="Podmiot">
		<xsl:param name="p"/>
		<xsl:call-template name="TytulSekcji">
			<xsl:with-param name="tytul">Dane identyfikacyjne podmiotu</xsl:with-param>
		</xsl:call-template>
		<table class="normalna" width="100%" border="1" cellspacing="0" cellpadding="4">
			<xsl:call-template name="Pozycja">
				<xsl:with-param name="opis">NIP</xsl:with-param>
				<xsl:with-param name="wartosc" select="$p//*[local-name() = 'NIP']"/>
				<xsl:with-param name="pokazPusta" select="true()"/>
			</xsl:call-template>
			<xsl:call-template name="Pozycja">
				<xsl:with-param name="opis">Pełna nazwa</xsl:with-param>
				<xsl:with-param name="wartosc" select="$p//*[local-name() = 'PelnaNazwa']"/>
				<xsl:with-param name="pokazPusta" select="true()"/>
			</xsl:call-template>
			<xsl:call-template name="Pozycja">
				<xsl:with-param name="opis">REGON</xsl:with-param>
				<xsl:with-param name="wartosc" select="$p//*[local-name() = 'REGON']"/>
			</xsl:call-template>
			<xsl:call-template name="Pozycja">
				<xsl:with-param name="opis">Urząd skarbowy</xsl:with-param>
				<xsl:with-param name="wartosc">
					<xsl:call-template name="nazwa-urzedu">
						<xsl:with-param name="kod" select="$p//*[local-name() = 'KodUrzedu']"/>
					</xsl:call-template>
				</xsl:with-param>
			</xsl:call-template>
			<xsl:call-template name="Pozycja">
				<xsl:with-param name="opis">Adres e-mail</xsl:with-param>
				<xsl:with-param name="wartosc" select="$p//*[local-name() = 'Email']"/>
			</xsl:call-template>
		</table>
		<xsl:variable name="adres" select="$p//*[local-name() = 'KodKraju' or local-name() = 'Wojewodztwo' or local-name() = 'Powiat' or local-name() = 'Gmina' or local-name() = 'Ulica' or local-name() = 'NrDomu' or local-name() = 'NrLokalu' or local-name() = 'Miejscowosc' or local-name() = 'KodPocztowy' or local-name() = 'Poczta'][normalize-space() != '']"/>
		<xsl:if test="$adres">
			<p><br/></p>
			<xsl:call-template name="TytulSekcji">
				<xsl:with-param name="tytul">Adres podmiotu</xsl:with-param>
			</xsl:call-template>
			<table class="normalna" width="100%" border="1" cellspacing="0" cellpadding="4">
				<xsl:call-template name="Pozycja">
					<xsl:with-param name="opis">Kraj</xsl:with-param>
					<xsl:with-param name="wartosc">
						<xsl:call-template name="nazwa-kraju">
							<xsl:with-param name="kod" select="$p//*[local-name() = 'KodKraju']"/>
						</xsl:call-template>
					</xsl:with-param>
				</xsl:call-template>
				<xsl:call-template name="Pozycja">
					<xsl:with-param name="opis">Województwo</xsl:with-param>
					<xsl:with-param name="wartosc" select="$p//*[local-name() = 'Wojewodztwo']"/>
				</xsl:call-template>
				<xsl:call-template name="Pozycja">
					<xsl:with-param name="opis">Powiat</xsl:with-param>
					<xsl:with-param name="wartosc" select="$p//*[local-name() = 'Powiat']"/>
				</xsl:call-template>
				<xsl:call-template name="Pozycja">
					<xsl:with-param name="opis">Gmina</xsl:with-param>
					<xsl:with-param name="wartosc" select="$p//*[local-name() = 'Gmina']"/>
				</xsl:call-template>
				<xsl:call-template name="Pozycja">
					<xsl:with-param name="opis">Ulica</xsl:with-param>
					<xsl:with-param name="wartosc" select="$p//*[local-name() = 'Ulica']"/>
				</xsl:call-template>
				<xsl:call-template name="Pozycja">
					<xsl:with-param name="opis">Nr domu / nr lokalu</xsl:with-param>
					<xsl:with-param name="wartosc">
						<xsl:value-of select="normalize-space($p//*[local-name() = 'NrDomu'])"/>
						<xsl:if test="normalize-space($p//*[local-name() = 'NrLokalu']) != ''">
							<xsl:text> / </xsl:text>
							<xsl:value-of select="normalize-space($p//*[local-name() = 'NrLokalu'])"/>
						</xsl:if>
					</xsl:with-param>
				</xsl:call-template>
				<xsl:call-template name="Pozycja">
					<xsl:with-param name="opis">Miejscowość</xsl:with-param>
					<xsl:with-param name="wartosc" select="$p//*[local-name() = 'Miejscowosc']"/>
				</xsl:call-template>
				<xsl:call-template name="Pozycja">
					<xsl:with-param name="opis">Kod pocztowy, poczta</xsl:with-param>
					<xsl:with-param name="wartosc">
						<xsl:value-of select="normalize-space($p//*[local-name() = 'KodPocztowy'])"/>
						<xsl:if test="normalize-space($p//*[local-name() = 'Poczta']) != ''">
							<xsl:text> </xsl:text>
							<xsl:value-of select="normalize-space($p//*[local-name() = 'Poczta'])"/>
						</xsl:if>
					</xsl:with-param>
				</xsl:call-template>
			</table>
		</xsl:if>
	</xsl:template>
	<!-- Short identification of the taxpayer and period under a title:
	     NIP, name, period; nothing when the document has no header. -->
	<xsl:template name="Identyfikacja">
		<xsl:variable name="n" select="/*/*[local-name() = 'Naglowek'][1]"/>
		<xsl:variable name="p" select="/*/*[local-name() = 'Podmiot1'][1]"/>
		<xsl:if test="$n or $p">
			<table class="normalna" width="100%" border="1" cellspacing="0" cellpadding="4">
				<xsl:call-template name="Pozycja">
					<xsl:with-param name="opis">NIP</xsl:with-param>
					<xsl:with-param name="wartosc" select="$p//*[local-name() = 'NIP']"/>
				</xsl:call-template>
				<xsl:call-template name="Pozycja">
					<xsl:with-param name="opis">Podmiot</xsl:with-param>
					<xsl:with-param name="wartosc" select="$p//*[local-name() = 'PelnaNazwa']"/>
				</xsl:call-template>
				<xsl:call-template name="Pozycja">
					<xsl:with-param name="opis">Okres rozliczeniowy</xsl:with-param>
					<xsl:with-param name="wartosc">
						<xsl:call-template name="okres">
							<xsl:with-param name="od" select="$n/*[local-name() = 'DataOd']"/>
							<xsl:with-param name="do" select="$n/*[local-name() = 'DataDo']"/>
						</xsl:call-template>
					</xsl:with-param>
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
					<xsl:with-param name="opis">Cel złożenia JPK_VAT</xsl:with-param>
					<xsl:with-param name="wartosc">
						<xsl:call-template name="cel-zlozenia">
							<xsl:with-param name="v" select="$n/*[local-name() = 'CelZlozenia']"/>
						</xsl:call-template>
					</xsl:with-param>
				</xsl:call-template>
			</table>
			<p><br/></p>
		</xsl:if>
	</xsl:template>

	<!-- Polish name of a row field; the element's own name when unknown. -->
	<xsl:template name="etykieta">
		<xsl:param name="nazwa"/>
		<xsl:choose>
			<xsl:when test="$nazwa = 'LpSprzedazy'">Lp. wiersza ewidencji sprzedaży</xsl:when>
			<xsl:when test="$nazwa = 'NrKontrahenta'">Numer identyfikacyjny kontrahenta</xsl:when>
			<xsl:when test="$nazwa = 'NazwaKontrahenta'">Nazwa kontrahenta</xsl:when>
			<xsl:when test="$nazwa = 'AdresKontrahenta'">Adres kontrahenta</xsl:when>
			<xsl:when test="$nazwa = 'DowodSprzedazy'">Numer dowodu sprzedaży</xsl:when>
			<xsl:when test="$nazwa = 'DataWystawienia'">Data wystawienia</xsl:when>
			<xsl:when test="$nazwa = 'DataSprzedazy'">Data sprzedaży</xsl:when>
			<xsl:when test="$nazwa = 'NrDokumentu'">Numer dokumentu</xsl:when>
			<xsl:when test="$nazwa = 'NazwaNabywcy'">Nazwa nabywcy</xsl:when>
			<xsl:when test="$nazwa = 'AdresNabywcy'">Adres nabywcy</xsl:when>
			<xsl:when test="$nazwa = 'LpZakupu'">Lp. wiersza ewidencji zakupu</xsl:when>
			<xsl:when test="$nazwa = 'NrDostawcy'">Numer identyfikacyjny dostawcy</xsl:when>
			<xsl:when test="$nazwa = 'NazwaDostawcy'">Nazwa dostawcy</xsl:when>
			<xsl:when test="$nazwa = 'AdresDostawcy'">Adres dostawcy</xsl:when>
			<xsl:when test="$nazwa = 'DowodZakupu'">Numer dowodu zakupu</xsl:when>
			<xsl:when test="$nazwa = 'DataZakupu'">Data wystawienia dowodu zakupu</xsl:when>
			<xsl:when test="$nazwa = 'DataWplywu'">Data wpływu dowodu zakupu</xsl:when>
			<xsl:when test="$nazwa = 'NazwaWystawcy'">Nazwa wystawcy faktury</xsl:when>
			<xsl:when test="$nazwa = 'AdresWystawcy'">Adres wystawcy faktury</xsl:when>
			<xsl:when test="$nazwa = 'NrIdWystawcy'">Numer identyfikacyjny wystawcy</xsl:when>
			<xsl:when test="$nazwa = 'NrFaktury'">Numer faktury</xsl:when>
			<xsl:when test="$nazwa = 'DataWplywuFaktury'">Data wpływu faktury</xsl:when>
			<xsl:otherwise><xsl:value-of select="$nazwa"/></xsl:otherwise>
		</xsl:choose>
	</xsl:template>

	<!-- What a VAT-7 line is about, by the number of its first position. -->
	<xsl:template name="tresc-pozycji">
		<xsl:param name="nr"/>
		<xsl:variable name="kraj">Dostawa towarów oraz świadczenie usług na terytorium kraju, </xsl:variable>
		<xsl:choose>
			<xsl:when test="$nr = 10"><xsl:value-of select="$kraj"/>zwolnione od podatku</xsl:when>
			<xsl:when test="$nr = 11">Dostawa towarów oraz świadczenie usług poza terytorium kraju</xsl:when>
			<xsl:when test="$nr = 12">w tym świadczenie usług, o których mowa w art. 100 ust. 1 pkt 4 ustawy</xsl:when>
			<xsl:when test="$nr = 13"><xsl:value-of select="$kraj"/>opodatkowane stawką 0%</xsl:when>
			<xsl:when test="$nr = 14">w tym dostawa towarów, o której mowa w art. 129 ustawy</xsl:when>
			<xsl:when test="$nr = 15 or $nr = 16"><xsl:value-of select="$kraj"/>opodatkowane stawką 5%</xsl:when>
			<xsl:when test="$nr = 17 or $nr = 18"><xsl:value-of select="$kraj"/>opodatkowane stawką 7% albo 8%</xsl:when>
			<xsl:when test="$nr = 19 or $nr = 20"><xsl:value-of select="$kraj"/>opodatkowane stawką 22% albo 23%</xsl:when>
			<xsl:when test="$nr = 21">Wewnątrzwspólnotowa dostawa towarów</xsl:when>
			<xsl:when test="$nr = 22">Eksport towarów</xsl:when>
			<xsl:when test="$nr = 23 or $nr = 24">Wewnątrzwspólnotowe nabycie towarów</xsl:when>
			<xsl:when test="$nr = 25 or $nr = 26">Import towarów podlegający rozliczeniu zgodnie z art. 33a ustawy</xsl:when>
			<xsl:when test="$nr = 27 or $nr = 28">Import usług z wyłączeniem usług nabywanych od podatników podatku od wartości dodanej, do których stosuje się art. 28b ustawy</xsl:when>
			<xsl:when test="$nr = 29 or $nr = 30">Import usług nabywanych od podatników podatku od wartości dodanej, do których stosuje się art. 28b ustawy</xsl:when>
			<xsl:when test="$nr = 31">Dostawa towarów oraz świadczenie usług, dla których podatnikiem jest nabywca zgodnie z art. 17 ust. 1 pkt 7 lub 8 ustawy (wypełnia dostawca)</xsl:when>
			<xsl:when test="$nr = 32 or $nr = 33">Dostawa towarów, dla których podatnikiem jest nabywca zgodnie z art. 17 ust. 1 pkt 5 ustawy (wypełnia nabywca)</xsl:when>
			<xsl:when test="$nr = 34 or $nr = 35">Dostawa towarów oraz świadczenie usług, dla których podatnikiem jest nabywca zgodnie z art. 17 ust. 1 pkt 7 lub 8 ustawy (wypełnia nabywca)</xsl:when>
			<xsl:when test="$nr = 36">Kwota podatku należnego od towarów i usług objętych spisem z natury, o którym mowa w art. 14 ust. 5 ustawy</xsl:when>
			<xsl:when test="$nr = 37">Zwrot odliczonej lub zwróconej kwoty wydatkowanej na zakup kas rejestrujących, o którym mowa w art. 111 ust. 6 ustawy</xsl:when>
			<xsl:when test="$nr = 38">Kwota podatku należnego od wewnątrzwspólnotowego nabycia środków transportu, wykazanego w poz. 24, podlegająca wpłacie w terminie, o którym mowa w art. 103 ust. 3, w związku z ust. 4 ustawy</xsl:when>
			<xsl:when test="$nr = 39 and $wariant != '1'">Kwota podatku od wewnątrzwspólnotowego nabycia paliw silnikowych, podlegająca wpłacie w terminach, o których mowa w art. 103 ust. 5a i 5b ustawy</xsl:when>
			<xsl:when test="$numeracja1">
				<xsl:choose>
					<xsl:when test="$nr = 42 or $nr = 43">Nabycie towarów i usług zaliczanych u podatnika do środków trwałych</xsl:when>
					<xsl:when test="$nr = 44 or $nr = 45">Nabycie towarów i usług pozostałych</xsl:when>
					<xsl:when test="$nr = 46">Korekta podatku naliczonego od nabycia środków trwałych</xsl:when>
					<xsl:when test="$nr = 47">Korekta podatku naliczonego od pozostałych nabyć</xsl:when>
					<xsl:when test="$nr = 48">Korekta podatku naliczonego, o której mowa w art. 89b ust. 1 ustawy</xsl:when>
				</xsl:choose>
			</xsl:when>
			<xsl:when test="$nr = 43 or $nr = 44">Nabycie towarów i usług zaliczanych u podatnika do środków trwałych</xsl:when>
			<xsl:when test="$nr = 45 or $nr = 46">Nabycie towarów i usług pozostałych</xsl:when>
			<xsl:when test="$nr = 47">Korekta podatku naliczonego od nabycia środków trwałych</xsl:when>
			<xsl:when test="$nr = 48">Korekta podatku naliczonego od pozostałych nabyć</xsl:when>
			<xsl:when test="$nr = 49">Korekta podatku naliczonego, o której mowa w art. 89b ust. 1 ustawy</xsl:when>
			<xsl:when test="$nr = 50">Korekta podatku naliczonego, o której mowa w art. 89b ust. 4 ustawy</xsl:when>
		</xsl:choose>
	</xsl:template>

	<!-- What kind of amount field K_nn holds. -->
	<xsl:template name="rodzaj-pola-k">
		<xsl:param name="nr"/>
		<xsl:choose>
			<xsl:when test="$nr = 16 or $nr = 18 or $nr = 20 or $nr = 24 or $nr = 26 or $nr = 28 or $nr = 30 or $nr = 33 or $nr = 35">Podatek należny</xsl:when>
			<xsl:when test="$nr &gt;= 10 and $nr &lt;= 35">Kwota netto</xsl:when>
			<xsl:when test="$nr &gt;= 36 and $nr &lt;= 39">Podatek należny</xsl:when>
			<xsl:when test="$numeracja1 and ($nr = 42 or $nr = 44)">Kwota netto</xsl:when>
			<xsl:when test="$numeracja1 and ($nr = 43 or $nr = 45)">Podatek naliczony</xsl:when>
			<xsl:when test="not($numeracja1) and ($nr = 43 or $nr = 45)">Kwota netto</xsl:when>
			<xsl:when test="not($numeracja1) and ($nr = 44 or $nr = 46)">Podatek naliczony</xsl:when>
			<xsl:when test="$nr &gt;= 46 and $nr &lt;= 50">Korekta podatku naliczonego</xsl:when>
		</xsl:choose>
	</xsl:template>

	<!-- The amounts of one register row (K_ children of $wiersz) with the
	     meaning of each field, and the tax the row adds. -->
	<xsl:template name="KwotyWiersza">
		<xsl:param name="wiersz"/>
		<xsl:param name="sprzedaz" select="true()"/>
		<xsl:variable name="pola" select="$wiersz/*[starts-with(local-name(), 'K_')]"/>
		<table class="normalna" width="100%" border="1" cellspacing="0" cellpadding="3">
			<tr>
				<th width="34">Pole</th>
				<th>Znaczenie (pozycja deklaracji VAT-7)</th>
				<th width="100">Kwota w zł</th>
			</tr>
			<xsl:for-each select="$pola">
				<xsl:variable name="nr" select="substring-after(local-name(), 'K_')"/>
				<tr>
					<td class="nr-pozycji" align="center"><xsl:value-of select="local-name()"/></td>
					<td class="opis-pozycji">
						<b>
							<xsl:call-template name="rodzaj-pola-k">
								<xsl:with-param name="nr" select="$nr"/>
							</xsl:call-template>
						</b>
						<xsl:text> – </xsl:text>
						<xsl:call-template name="tresc-pozycji">
							<xsl:with-param name="nr" select="$nr"/>
						</xsl:call-template>
						<xsl:text> (poz. </xsl:text>
						<xsl:value-of select="$nr"/>
						<xsl:text>)</xsl:text>
					</td>
					<xsl:call-template name="KomorkaKwoty">
						<xsl:with-param name="v" select="."/>
					</xsl:call-template>
				</tr>
			</xsl:for-each>
			<xsl:if test="not($pola)">
				<tr><td colspan="3" class="brak">Wiersz nie zawiera kwot.</td></tr>
			</xsl:if>
			<tr>
				<td class="razem" colspan="2">
					<xsl:choose>
						<xsl:when test="$sprzedaz">Podatek należny z tego wiersza</xsl:when>
						<xsl:otherwise>Podatek naliczony z tego wiersza</xsl:otherwise>
					</xsl:choose>
				</td>
				<xsl:call-template name="KomorkaKwoty">
					<xsl:with-param name="v">
						<xsl:choose>
							<xsl:when test="$sprzedaz">
								<xsl:call-template name="podatek-nalezny-z">
									<xsl:with-param name="k" select="$pola"/>
								</xsl:call-template>
							</xsl:when>
							<xsl:otherwise>
								<xsl:call-template name="podatek-naliczony-z">
									<xsl:with-param name="k" select="$pola"/>
								</xsl:call-template>
							</xsl:otherwise>
						</xsl:choose>
					</xsl:with-param>
					<xsl:with-param name="klasa">razem</xsl:with-param>
				</xsl:call-template>
			</tr>
		</table>
	</xsl:template>

	<!-- Tax due from a set of K_ elements: K_16, K_18, K_20, K_24, K_26,
	     K_28, K_30, K_33, K_35, K_36 and K_37 less K_38 and K_39. -->
	<xsl:template name="podatek-nalezny-z">
		<xsl:param name="k"/>
		<xsl:call-template name="roznica">
			<xsl:with-param name="plus" select="$k[local-name() = 'K_16' or local-name() = 'K_18' or local-name() = 'K_20' or local-name() = 'K_24' or local-name() = 'K_26' or local-name() = 'K_28' or local-name() = 'K_30' or local-name() = 'K_33' or local-name() = 'K_35' or local-name() = 'K_36' or local-name() = 'K_37']"/>
			<xsl:with-param name="minus" select="$k[local-name() = 'K_38' or local-name() = 'K_39']"/>
		</xsl:call-template>
	</xsl:template>

	<!-- Input tax from a set of K_ elements: K_44, K_46 to K_50 (variant 1:
	     K_43, K_45 to K_48). -->
	<xsl:template name="podatek-naliczony-z">
		<xsl:param name="k"/>
		<xsl:call-template name="suma">
			<xsl:with-param name="n" select="$k[($numeracja1 and (local-name() = 'K_43' or local-name() = 'K_45' or local-name() = 'K_46' or local-name() = 'K_47' or local-name() = 'K_48')) or (not($numeracja1) and (local-name() = 'K_44' or local-name() = 'K_46' or local-name() = 'K_47' or local-name() = 'K_48' or local-name() = 'K_49' or local-name() = 'K_50'))]"/>
		</xsl:call-template>
	</xsl:template>

	<!-- Document-wide totals, from the rows of a whole file or from the
	     K_ totals of a summary document alike. -->
	<xsl:template name="podatek-nalezny">
		<xsl:call-template name="podatek-nalezny-z">
			<xsl:with-param name="k" select="$polaK"/>
		</xsl:call-template>
	</xsl:template>

	<xsl:template name="podatek-naliczony">
		<xsl:call-template name="podatek-naliczony-z">
			<xsl:with-param name="k" select="$polaK"/>
		</xsl:call-template>
	</xsl:template>

	<xsl:template name="podstawa-razem">
		<xsl:call-template name="suma">
			<xsl:with-param name="n" select="$polaK[local-name() = 'K_10' or local-name() = 'K_11' or local-name() = 'K_13' or local-name() = 'K_15' or local-name() = 'K_17' or local-name() = 'K_19' or local-name() = 'K_21' or local-name() = 'K_22' or local-name() = 'K_23' or local-name() = 'K_25' or local-name() = 'K_27' or local-name() = 'K_29' or local-name() = 'K_31' or local-name() = 'K_32' or local-name() = 'K_34']"/>
		</xsl:call-template>
	</xsl:template>

	<xsl:template name="nettoZakupu">
		<xsl:call-template name="suma">
			<xsl:with-param name="n" select="$polaK[($numeracja1 and (local-name() = 'K_42' or local-name() = 'K_44')) or (not($numeracja1) and (local-name() = 'K_43' or local-name() = 'K_45'))]"/>
		</xsl:call-template>
	</xsl:template>

	<!-- ===================== VAT-7 ===================== -->

	<!-- A position box: number and total of K_nn; an empty grey box where
	     the line has no such position. -->
	<xsl:template name="PoleVat7">
		<xsl:param name="nr"/>
		<xsl:choose>
			<xsl:when test="string($nr) = ''">
				<td class="nieczynne" width="50%"></td>
			</xsl:when>
			<xsl:otherwise>
				<xsl:variable name="nazwa" select="concat('K_', $nr)"/>
				<xsl:variable name="pola" select="$polaK[local-name() = $nazwa]"/>
				<xsl:call-template name="KomorkaKwoty">
					<xsl:with-param name="nr" select="$nr"/>
					<xsl:with-param name="v">
						<xsl:if test="$pola">
							<xsl:call-template name="suma">
								<xsl:with-param name="n" select="$pola"/>
							</xsl:call-template>
						</xsl:if>
					</xsl:with-param>
				</xsl:call-template>
			</xsl:otherwise>
		</xsl:choose>
	</xsl:template>

	<xsl:template name="WierszVat7">
		<xsl:param name="lp"/>
		<xsl:param name="podstawa"/>
		<xsl:param name="podatek"/>
		<xsl:param name="opis">
			<xsl:call-template name="tresc-pozycji">
				<xsl:with-param name="nr">
					<xsl:choose>
						<xsl:when test="string($podstawa) != ''"><xsl:value-of select="$podstawa"/></xsl:when>
						<xsl:otherwise><xsl:value-of select="$podatek"/></xsl:otherwise>
					</xsl:choose>
				</xsl:with-param>
			</xsl:call-template>
		</xsl:param>
		<!-- The caption across, the boxes under it: a narrow pane keeps
		     both whole. -->
		<tr>
			<td class="opis-pozycji" colspan="2"><span class="lp"><xsl:value-of select="$lp"/></span><xsl:text> </xsl:text><xsl:value-of select="$opis"/></td>
		</tr>
		<tr>
			<xsl:call-template name="PoleVat7">
				<xsl:with-param name="nr" select="$podstawa"/>
			</xsl:call-template>
			<xsl:call-template name="PoleVat7">
				<xsl:with-param name="nr" select="$podatek"/>
			</xsl:call-template>
		</tr>
	</xsl:template>

	<xsl:template name="WierszRazem">
		<xsl:param name="opis"/>
		<xsl:param name="nrPodstawy"/>
		<xsl:param name="podstawa"/>
		<xsl:param name="nrPodatku"/>
		<xsl:param name="podatek"/>
		<tr><td class="razem" colspan="2"><xsl:value-of select="$opis"/></td></tr>
		<tr>
			<xsl:choose>
				<xsl:when test="string($podstawa) = ''"><td class="razem"></td></xsl:when>
				<xsl:otherwise>
					<xsl:call-template name="KomorkaKwoty">
						<xsl:with-param name="nr" select="$nrPodstawy"/>
						<xsl:with-param name="v" select="$podstawa"/>
						<xsl:with-param name="klasa">razem</xsl:with-param>
					</xsl:call-template>
				</xsl:otherwise>
			</xsl:choose>
			<xsl:call-template name="KomorkaKwoty">
				<xsl:with-param name="nr" select="$nrPodatku"/>
				<xsl:with-param name="v" select="$podatek"/>
				<xsl:with-param name="klasa">razem</xsl:with-param>
			</xsl:call-template>
		</tr>
	</xsl:template>

	<xsl:template name="NaglowekTabeliVat7">
		<xsl:param name="kolumna2"/>
		<tr>
			<th width="50%">Podstawa opodatkowania w zł</th>
			<th width="50%"><xsl:value-of select="$kolumna2"/></th>
		</tr>
	</xsl:template>

	<xsl:template name="Vat7Tytul">
		<xsl:call-template name="TytulStrony">
			<xsl:with-param name="tytul">VAT-7 – zestawienie z ewidencji JPK_VAT</xsl:with-param>
			<xsl:with-param name="podtytul">Kwoty pól K_ ewidencji zsumowane w pozycjach deklaracji VAT-7, w złotych i groszach</xsl:with-param>
		</xsl:call-template>
		<p><br/></p>
		<xsl:call-template name="Identyfikacja"/>
	</xsl:template>

	<xsl:template name="Vat7Sprzedaz">
		<xsl:call-template name="TytulSekcji">
			<xsl:with-param name="tytul">C. Rozliczenie podatku należnego</xsl:with-param>
		</xsl:call-template>
		<table class="normalna" width="100%" border="1" cellspacing="0" cellpadding="3">
			<xsl:call-template name="NaglowekTabeliVat7">
				<xsl:with-param name="kolumna2">Podatek należny w zł</xsl:with-param>
			</xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">1.</xsl:with-param><xsl:with-param name="podstawa">10</xsl:with-param></xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">2.</xsl:with-param><xsl:with-param name="podstawa">11</xsl:with-param></xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">2a.</xsl:with-param><xsl:with-param name="podstawa">12</xsl:with-param></xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">3.</xsl:with-param><xsl:with-param name="podstawa">13</xsl:with-param></xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">3a.</xsl:with-param><xsl:with-param name="podstawa">14</xsl:with-param></xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">4.</xsl:with-param><xsl:with-param name="podstawa">15</xsl:with-param><xsl:with-param name="podatek">16</xsl:with-param></xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">5.</xsl:with-param><xsl:with-param name="podstawa">17</xsl:with-param><xsl:with-param name="podatek">18</xsl:with-param></xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">6.</xsl:with-param><xsl:with-param name="podstawa">19</xsl:with-param><xsl:with-param name="podatek">20</xsl:with-param></xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">7.</xsl:with-param><xsl:with-param name="podstawa">21</xsl:with-param></xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">8.</xsl:with-param><xsl:with-param name="podstawa">22</xsl:with-param></xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">9.</xsl:with-param><xsl:with-param name="podstawa">23</xsl:with-param><xsl:with-param name="podatek">24</xsl:with-param></xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">10.</xsl:with-param><xsl:with-param name="podstawa">25</xsl:with-param><xsl:with-param name="podatek">26</xsl:with-param></xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">11.</xsl:with-param><xsl:with-param name="podstawa">27</xsl:with-param><xsl:with-param name="podatek">28</xsl:with-param></xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">12.</xsl:with-param><xsl:with-param name="podstawa">29</xsl:with-param><xsl:with-param name="podatek">30</xsl:with-param></xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">13.</xsl:with-param><xsl:with-param name="podstawa">31</xsl:with-param></xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">14.</xsl:with-param><xsl:with-param name="podstawa">32</xsl:with-param><xsl:with-param name="podatek">33</xsl:with-param></xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">15.</xsl:with-param><xsl:with-param name="podstawa">34</xsl:with-param><xsl:with-param name="podatek">35</xsl:with-param></xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">16.</xsl:with-param><xsl:with-param name="podatek">36</xsl:with-param></xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">17.</xsl:with-param><xsl:with-param name="podatek">37</xsl:with-param></xsl:call-template>
			<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">18.</xsl:with-param><xsl:with-param name="podatek">38</xsl:with-param></xsl:call-template>
			<xsl:if test="$wariant != '1'">
				<xsl:call-template name="WierszVat7"><xsl:with-param name="lp">19.</xsl:with-param><xsl:with-param name="podatek">39</xsl:with-param></xsl:call-template>
			</xsl:if>
			<xsl:call-template name="WierszRazem">
				<xsl:with-param name="opis">
					<xsl:text>Razem </xsl:text>
					<xsl:choose>
						<xsl:when test="$wariant = '1'">(suma poz. 10, 11, 13, 15, 17, 19, 21, 22, 23, 25, 27, 29, 31, 32, 34; podatek: suma poz. 16, 18, 20, 24, 26, 28, 30, 33, 35, 36 i 37 pomniejszona o poz. 38)</xsl:when>
						<xsl:otherwise>(suma poz. 10, 11, 13, 15, 17, 19, 21, 22, 23, 25, 27, 29, 31, 32, 34; podatek: suma poz. 16, 18, 20, 24, 26, 28, 30, 33, 35, 36 i 37 pomniejszona o poz. 38 i 39)</xsl:otherwise>
					</xsl:choose>
				</xsl:with-param>
				<xsl:with-param name="nrPodstawy"><xsl:if test="$wariant != '1'">40</xsl:if></xsl:with-param>
				<xsl:with-param name="podstawa"><xsl:call-template name="podstawa-razem"/></xsl:with-param>
				<xsl:with-param name="nrPodatku"><xsl:if test="$wariant != '1'">41</xsl:if></xsl:with-param>
				<xsl:with-param name="podatek"><xsl:call-template name="podatek-nalezny"/></xsl:with-param>
			</xsl:call-template>
		</table>
	</xsl:template>

	<xsl:template name="Vat7Zakup">
		<xsl:variable name="v1" select="$numeracja1"/>
		<xsl:call-template name="TytulSekcji">
			<xsl:with-param name="tytul">D. Rozliczenie podatku naliczonego</xsl:with-param>
		</xsl:call-template>
		<table class="normalna" width="100%" border="1" cellspacing="0" cellpadding="3">
			<xsl:call-template name="NaglowekTabeliVat7">
				<xsl:with-param name="kolumna2">Podatek naliczony w zł</xsl:with-param>
			</xsl:call-template>
			<!-- Two columns like every other line: a row of six cells would
			     widen the whole table past a narrow pane. -->
			<tr>
				<td class="opis-pozycji" colspan="2"><span class="lp">1.</span><xsl:text> </xsl:text>Kwota nadwyżki z poprzedniej deklaracji</td>
			</tr>
			<tr>
				<td class="nieczynne" width="50%"></td>
				<td class="nieczynne" width="50%"><span class="drobne">nie wynika z JPK_VAT</span></td>
			</tr>
			<xsl:call-template name="WierszVat7">
				<xsl:with-param name="lp">2.</xsl:with-param>
				<xsl:with-param name="podstawa"><xsl:choose><xsl:when test="$v1">42</xsl:when><xsl:otherwise>43</xsl:otherwise></xsl:choose></xsl:with-param>
				<xsl:with-param name="podatek"><xsl:choose><xsl:when test="$v1">43</xsl:when><xsl:otherwise>44</xsl:otherwise></xsl:choose></xsl:with-param>
			</xsl:call-template>
			<xsl:call-template name="WierszVat7">
				<xsl:with-param name="lp">3.</xsl:with-param>
				<xsl:with-param name="podstawa"><xsl:choose><xsl:when test="$v1">44</xsl:when><xsl:otherwise>45</xsl:otherwise></xsl:choose></xsl:with-param>
				<xsl:with-param name="podatek"><xsl:choose><xsl:when test="$v1">45</xsl:when><xsl:otherwise>46</xsl:otherwise></xsl:choose></xsl:with-param>
			</xsl:call-template>
			<xsl:call-template name="WierszVat7">
				<xsl:with-param name="lp">4.</xsl:with-param>
				<xsl:with-param name="podatek"><xsl:choose><xsl:when test="$v1">46</xsl:when><xsl:otherwise>47</xsl:otherwise></xsl:choose></xsl:with-param>
			</xsl:call-template>
			<xsl:call-template name="WierszVat7">
				<xsl:with-param name="lp">5.</xsl:with-param>
				<xsl:with-param name="podatek"><xsl:choose><xsl:when test="$v1">47</xsl:when><xsl:otherwise>48</xsl:otherwise></xsl:choose></xsl:with-param>
			</xsl:call-template>
			<xsl:call-template name="WierszVat7">
				<xsl:with-param name="lp">6.</xsl:with-param>
				<xsl:with-param name="podatek"><xsl:choose><xsl:when test="$v1">48</xsl:when><xsl:otherwise>49</xsl:otherwise></xsl:choose></xsl:with-param>
			</xsl:call-template>
			<xsl:if test="not($v1)">
				<xsl:call-template name="WierszVat7">
					<xsl:with-param name="lp">7.</xsl:with-param>
					<xsl:with-param name="podatek">50</xsl:with-param>
				</xsl:call-template>
			</xsl:if>
			<xsl:call-template name="WierszRazem">
				<xsl:with-param name="opis">
					<xsl:choose>
						<xsl:when test="$v1">Razem kwota podatku naliczonego do odliczenia z ewidencji (suma poz. 43, 45, 46, 47 i 48, bez nadwyżki z poprzedniej deklaracji)</xsl:when>
						<xsl:otherwise>Razem kwota podatku naliczonego do odliczenia z ewidencji (suma poz. 44, 46, 47, 48, 49 i 50, bez nadwyżki z poprzedniej deklaracji – poz. 42)</xsl:otherwise>
					</xsl:choose>
				</xsl:with-param>
				<xsl:with-param name="podstawa"><xsl:call-template name="nettoZakupu"/></xsl:with-param>
				<xsl:with-param name="podatek"><xsl:call-template name="podatek-naliczony"/></xsl:with-param>
			</xsl:call-template>
		</table>
	</xsl:template>

	<xsl:template name="Vat7Wynik">
		<xsl:variable name="nalezny"><xsl:call-template name="podatek-nalezny"/></xsl:variable>
		<xsl:variable name="naliczony"><xsl:call-template name="podatek-naliczony"/></xsl:variable>
		<xsl:variable name="roznica">
			<xsl:call-template name="roznica-liczb">
				<xsl:with-param name="a" select="string($nalezny)"/>
				<xsl:with-param name="b" select="string($naliczony)"/>
			</xsl:call-template>
		</xsl:variable>
		<xsl:variable name="ujemna" select="starts-with($roznica, '-')"/>
		<p><br/></p>
		<xsl:call-template name="TytulSekcji">
			<xsl:with-param name="tytul">E. Wynik według ewidencji</xsl:with-param>
		</xsl:call-template>
		<table class="normalna" width="100%" border="1" cellspacing="0" cellpadding="4">
			<tr>
				<td class="opis-pozycji">Podatek należny (razem z części C)</td>
				<xsl:call-template name="KomorkaKwoty"><xsl:with-param name="v" select="$nalezny"/></xsl:call-template>
			</tr>
			<tr>
				<td class="opis-pozycji">Podatek naliczony do odliczenia (razem z części D)</td>
				<xsl:call-template name="KomorkaKwoty"><xsl:with-param name="v" select="$naliczony"/></xsl:call-template>
			</tr>
			<tr>
				<td class="wynik">
					<xsl:choose>
						<xsl:when test="$ujemna">Nadwyżka podatku naliczonego nad należnym</xsl:when>
						<xsl:otherwise>Nadwyżka podatku należnego nad naliczonym (do wpłaty)</xsl:otherwise>
					</xsl:choose>
				</td>
				<td class="wynik" align="right" width="110">
					<p style="white-space: nowrap">
					<xsl:call-template name="kwota">
						<xsl:with-param name="v">
							<xsl:choose>
								<xsl:when test="$ujemna"><xsl:value-of select="substring($roznica, 2)"/></xsl:when>
								<xsl:otherwise><xsl:value-of select="$roznica"/></xsl:otherwise>
							</xsl:choose>
						</xsl:with-param>
					</xsl:call-template>
					</p>
				</td>
			</tr>
		</table>
		<xsl:call-template name="Uwaga">
			<xsl:with-param name="tekst">Zestawienie wyliczone z ewidencji JPK_VAT. Nie uwzględnia nadwyżki z poprzedniej deklaracji, kwot wydatkowanych na zakup kas rejestrujących ani zaniechania poboru; deklaracja VAT-7 wykazuje kwoty po zaokrągleniu do pełnych złotych.</xsl:with-param>
		</xsl:call-template>
	</xsl:template>

	<!-- ===================== register rows ===================== -->

	<!-- At most this many rows of a register are put on one page. -->
	<xsl:variable name="limitWierszy" select="500"/>

	<!-- One row as a card (the list windows), or a whole register as a
	     table of its first rows (the document list of a file). -->
	<xsl:template name="Ewidencja">
		<xsl:param name="wiersze"/>
		<xsl:param name="sprzedaz"/>
		<xsl:choose>
			<xsl:when test="count($wiersze) = 1">
				<xsl:call-template name="KartaWiersza">
					<xsl:with-param name="w" select="$wiersze"/>
					<xsl:with-param name="sprzedaz" select="$sprzedaz"/>
				</xsl:call-template>
			</xsl:when>
			<xsl:otherwise>
				<xsl:call-template name="TabelaEwidencji">
					<xsl:with-param name="wiersze" select="$wiersze"/>
					<xsl:with-param name="sprzedaz" select="$sprzedaz"/>
				</xsl:call-template>
			</xsl:otherwise>
		</xsl:choose>
	</xsl:template>

	<xsl:template name="KartaWiersza">
		<xsl:param name="w"/>
		<xsl:param name="sprzedaz"/>
		<xsl:variable name="dowod" select="normalize-space($w/*[local-name() = 'DowodSprzedazy' or local-name() = 'NrDokumentu' or local-name() = 'DowodZakupu' or local-name() = 'NrFaktury'])"/>
		<xsl:variable name="lp" select="normalize-space($w/*[local-name() = 'LpSprzedazy' or local-name() = 'LpZakupu'])"/>
		<xsl:call-template name="TytulStrony">
			<xsl:with-param name="tytul">
				<xsl:choose>
					<xsl:when test="$sprzedaz">Dowód sprzedaży </xsl:when>
					<xsl:otherwise>Dowód zakupu </xsl:otherwise>
				</xsl:choose>
				<xsl:value-of select="$dowod"/>
			</xsl:with-param>
			<xsl:with-param name="podtytul">
				<xsl:text>Wiersz </xsl:text>
				<xsl:if test="$lp != ''">nr <xsl:value-of select="$lp"/><xsl:text> </xsl:text></xsl:if>
				<xsl:choose>
					<xsl:when test="$sprzedaz">ewidencji sprzedaży VAT</xsl:when>
					<xsl:otherwise>ewidencji zakupu VAT</xsl:otherwise>
				</xsl:choose>
			</xsl:with-param>
		</xsl:call-template>
		<p><br/></p>
		<xsl:call-template name="TytulSekcji">
			<xsl:with-param name="tytul">Dane dowodu</xsl:with-param>
		</xsl:call-template>
		<table class="normalna" width="100%" border="1" cellspacing="0" cellpadding="4">
			<xsl:for-each select="$w/*[not(starts-with(local-name(), 'K_'))]">
				<xsl:call-template name="Pozycja">
					<xsl:with-param name="opis">
						<xsl:call-template name="etykieta">
							<xsl:with-param name="nazwa" select="local-name()"/>
						</xsl:call-template>
					</xsl:with-param>
					<xsl:with-param name="wartosc" select="."/>
					<xsl:with-param name="pokazPusta" select="true()"/>
				</xsl:call-template>
			</xsl:for-each>
		</table>
		<p><br/></p>
		<xsl:call-template name="TytulSekcji">
			<xsl:with-param name="tytul">Kwoty</xsl:with-param>
		</xsl:call-template>
		<xsl:call-template name="KwotyWiersza">
			<xsl:with-param name="wiersz" select="$w"/>
			<xsl:with-param name="sprzedaz" select="$sprzedaz"/>
		</xsl:call-template>
	</xsl:template>

	<xsl:template name="TabelaEwidencji">
		<xsl:param name="wiersze"/>
		<xsl:param name="sprzedaz"/>
		<xsl:variable name="ile" select="count($wiersze)"/>
		<xsl:call-template name="TytulStrony">
			<xsl:with-param name="tytul">
				<xsl:choose>
					<xsl:when test="$sprzedaz">Ewidencja sprzedaży VAT</xsl:when>
					<xsl:otherwise>Ewidencja zakupu VAT</xsl:otherwise>
				</xsl:choose>
			</xsl:with-param>
			<xsl:with-param name="podtytul">
				<xsl:text>Liczba wierszy: </xsl:text>
				<xsl:value-of select="$ile"/>
				<xsl:if test="$ile &gt; $limitWierszy">
					<xsl:text> – pokazano pierwsze </xsl:text>
					<xsl:value-of select="$limitWierszy"/>
				</xsl:if>
			</xsl:with-param>
		</xsl:call-template>
		<p><br/></p>
		<xsl:call-template name="Identyfikacja"/>
		<xsl:choose>
			<xsl:when test="$ile = 0">
				<p class="brak">
					<xsl:choose>
						<xsl:when test="$sprzedaz">Dokument nie zawiera wierszy ewidencji sprzedaży.</xsl:when>
						<xsl:otherwise>Dokument nie zawiera wierszy ewidencji zakupu.</xsl:otherwise>
					</xsl:choose>
				</p>
			</xsl:when>
			<xsl:otherwise>
				<table class="normalna" width="100%" border="1" cellspacing="0" cellpadding="3">
					<tr>
						<th width="30">Lp.</th>
						<th>Dowód</th>
						<th>
							<xsl:choose>
								<xsl:when test="$sprzedaz">Kontrahent</xsl:when>
								<xsl:otherwise>Dostawca</xsl:otherwise>
							</xsl:choose>
						</th>
						<th width="124">Kwoty w zł</th>
						<th width="84">
							<xsl:choose>
								<xsl:when test="$sprzedaz">Podatek należny</xsl:when>
								<xsl:otherwise>Podatek naliczony</xsl:otherwise>
							</xsl:choose>
						</th>
					</tr>
					<xsl:for-each select="$wiersze[position() &lt;= $limitWierszy]">
						<xsl:call-template name="WierszEwidencji">
							<xsl:with-param name="w" select="."/>
							<xsl:with-param name="sprzedaz" select="$sprzedaz"/>
							<xsl:with-param name="parzysty" select="position() mod 2 = 0"/>
						</xsl:call-template>
					</xsl:for-each>
				</table>
				<xsl:if test="$ile &gt; $limitWierszy">
					<p class="uwaga">
						<xsl:text>Pominięto kolejne wiersze (</xsl:text>
						<xsl:value-of select="$ile - $limitWierszy"/>
						<xsl:text>). Sumy całej ewidencji pokazuje podgląd „Sumy” i „VAT-7”.</xsl:text>
					</p>
				</xsl:if>
			</xsl:otherwise>
		</xsl:choose>
	</xsl:template>

	<xsl:template name="WierszEwidencji">
		<xsl:param name="w"/>
		<xsl:param name="sprzedaz"/>
		<xsl:param name="parzysty"/>
		<xsl:variable name="klasa">
			<xsl:if test="$parzysty">wiersz-parzysty</xsl:if>
		</xsl:variable>
		<xsl:variable name="data1" select="normalize-space($w/*[local-name() = 'DataWystawienia' or local-name() = 'DataZakupu'])"/>
		<xsl:variable name="data2" select="normalize-space($w/*[local-name() = 'DataSprzedazy' or local-name() = 'DataWplywu' or local-name() = 'DataWplywuFaktury'])"/>
		<xsl:variable name="nip" select="normalize-space($w/*[local-name() = 'NrKontrahenta' or local-name() = 'NrDostawcy' or local-name() = 'NrIdWystawcy'])"/>
		<tr>
			<td align="right" class="{$klasa}"><xsl:value-of select="$w/*[local-name() = 'LpSprzedazy' or local-name() = 'LpZakupu']"/></td>
			<td class="{$klasa}">
				<b><xsl:value-of select="$w/*[local-name() = 'DowodSprzedazy' or local-name() = 'NrDokumentu' or local-name() = 'DowodZakupu' or local-name() = 'NrFaktury']"/></b>
				<xsl:if test="$data1 != ''">
					<br/>
					<span class="drobne">
						<xsl:choose>
							<xsl:when test="$sprzedaz">wystawiono </xsl:when>
							<xsl:otherwise>zakup </xsl:otherwise>
						</xsl:choose>
					</span>
					<xsl:value-of select="$data1"/>
				</xsl:if>
				<xsl:if test="$data2 != ''">
					<br/>
					<span class="drobne">
						<xsl:choose>
							<xsl:when test="$sprzedaz">sprzedaż </xsl:when>
							<xsl:otherwise>wpływ </xsl:otherwise>
						</xsl:choose>
					</span>
					<xsl:value-of select="$data2"/>
				</xsl:if>
			</td>
			<td class="{$klasa}">
				<b><xsl:value-of select="$w/*[local-name() = 'NazwaKontrahenta' or local-name() = 'NazwaNabywcy' or local-name() = 'NazwaDostawcy' or local-name() = 'NazwaWystawcy']"/></b>
				<xsl:if test="$nip != ''">
					<br/>
					<span class="drobne">NIP </span>
					<xsl:value-of select="$nip"/>
				</xsl:if>
				<br/>
				<span class="drobne"><xsl:value-of select="$w/*[local-name() = 'AdresKontrahenta' or local-name() = 'AdresNabywcy' or local-name() = 'AdresDostawcy' or local-name() = 'AdresWystawcy']"/></span>
			</td>
			<td class="{$klasa}" align="right">
				<xsl:for-each select="$w/*[starts-with(local-name(), 'K_')]">
					<xsl:if test="position() &gt; 1"><br/></xsl:if>
					<span class="drobne"><xsl:value-of select="local-name()"/>:&#160;</span>
					<span>
						<xsl:attribute name="class">
							<xsl:choose>
								<xsl:when test="starts-with(normalize-space(), '-')">kwota-ujemna</xsl:when>
								<xsl:otherwise>kwota</xsl:otherwise>
							</xsl:choose>
						</xsl:attribute>
						<xsl:call-template name="kwota">
							<xsl:with-param name="v" select="."/>
						</xsl:call-template>
					</span>
				</xsl:for-each>
			</td>
			<xsl:call-template name="KomorkaKwoty">
				<xsl:with-param name="v">
					<xsl:choose>
						<xsl:when test="$sprzedaz">
							<xsl:call-template name="podatek-nalezny-z">
								<xsl:with-param name="k" select="$w/*[starts-with(local-name(), 'K_')]"/>
							</xsl:call-template>
						</xsl:when>
						<xsl:otherwise>
							<xsl:call-template name="podatek-naliczony-z">
								<xsl:with-param name="k" select="$w/*[starts-with(local-name(), 'K_')]"/>
							</xsl:call-template>
						</xsl:otherwise>
					</xsl:choose>
				</xsl:with-param>
				<xsl:with-param name="klasa" select="string($klasa)"/>
			</xsl:call-template>
		</tr>
	</xsl:template>
</xsl:stylesheet>
