<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
	<xsl:template name="Style">
		<style type="text/css">
			body { font-family: Tahoma, Arial, sans-serif; font-size: 9pt; color: #1a1a1a; }
			table { border-collapse: collapse; }
			th { background-color: #142e16; color: #ffffff; }
		</style>
	</xsl:template>
</xsl:stylesheet>
