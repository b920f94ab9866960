<?xml version="1.0" encoding="UTF-8"?>
<!-- Loudness protocol as an HTML page: one table per measured stream. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" doctype-system="about:legacy-compat"/>
  <xsl:strip-space elements="*"/>

  <xsl:template match="/Protocol">
    <html>
      <head>
        <meta charset="UTF-8"/>
        <title>Loudness protocol</title>
        <style>
          body { font-family: sans-serif; }
          table { border-collapse: collapse; margin-bottom: 1em; }
          th, td { border: 1px solid #999; padding: 2px 8px; text-align: left; }
          td.n { text-align: right; }
        </style>
      </head>
      <body>
        <h1>Loudness protocol</h1>
        <p><xsl:value-of select="ProgramName"/><xsl:text> </xsl:text><xsl:value-of select="ProgramVersion"/></p>
        <xsl:apply-templates select="File"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="File[parent::Protocol]">
    <xsl:if test="ProjectName">
      <h2><xsl:value-of select="ProjectName"/></h2>
      <p><xsl:value-of select="ProjectPath"/></p>
    </xsl:if>
    <xsl:apply-templates select="Stream"/>
  </xsl:template>

  <xsl:template match="Stream">
    <h3>Stream <xsl:value-of select="@number"/></h3>
    <ul>
      <xsl:for-each select="FileName/File">
        <li><xsl:value-of select="@number"/>: <xsl:value-of select="@FileName"/></li>
      </xsl:for-each>
    </ul>
    <xsl:variable name="p" select="Loudnessprotocol"/>
    <table>
      <tr><th>Standard</th><td><xsl:value-of select="$p/Parameters/Norm"/></td></tr>
      <tr><th>Target level</th><td class="n"><xsl:value-of select="$p/Parameters/TargetLevel"/> LUFS</td></tr>
      <xsl:call-template name="row"><xsl:with-param name="label" select="'I'"/><xsl:with-param name="e" select="$p/Results/I"/></xsl:call-template>
      <tr><th>LRA</th><td class="n"><xsl:value-of select="$p/Results/LRA/@LU"/> LU</td></tr>
      <tr><th>TPmax</th><td class="n"><xsl:value-of select="$p/Results/TPmax/@dBTP"/> dBTP</td></tr>
      <xsl:for-each select="$p/Results/TPmax/Channel">
        <tr><th><xsl:call-template name="channel"/></th><td class="n"><xsl:value-of select="@dBTP"/> dBTP</td></tr>
      </xsl:for-each>
      <xsl:call-template name="row"><xsl:with-param name="label" select="'Mmax'"/><xsl:with-param name="e" select="$p/Results/Mmax"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="'Smax'"/><xsl:with-param name="e" select="$p/Results/Smax"/></xsl:call-template>
      <xsl:if test="PPMmax">
        <tr><th>PPMmax</th><td class="n"><xsl:value-of select="PPMmax/@dB"/> dB</td></tr>
        <xsl:for-each select="PPMmax/Channel">
          <tr><th><xsl:call-template name="channel"/></th><td class="n"><xsl:value-of select="@dB"/> dB</td></tr>
        </xsl:for-each>
      </xsl:if>
    </table>
    <xsl:if test="$p/History">
      <table>
        <tr><th>Time</th><th>Momentary LUFS</th><th>Short-term LUFS</th></tr>
        <xsl:for-each select="$p/History/Data">
          <tr>
            <td><xsl:value-of select="@Time"/></td>
            <td class="n"><xsl:value-of select="@MomentaryLUFS"/></td>
            <td class="n"><xsl:value-of select="@ShortTermLUFS"/></td>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template name="row">
    <xsl:param name="label"/>
    <xsl:param name="e"/>
    <tr>
      <th><xsl:value-of select="$label"/></th>
      <td class="n">
        <xsl:value-of select="$e/@LUFS"/> LUFS<xsl:if test="$e/@LU"> (<xsl:value-of select="$e/@LU"/> LU)</xsl:if>
      </td>
    </tr>
  </xsl:template>

  <xsl:template name="channel">
    <xsl:text>Channel </xsl:text>
    <xsl:value-of select="@Index"/>
    <xsl:if test="@Name"> (<xsl:value-of select="@Name"/>)</xsl:if>
  </xsl:template>
</xsl:stylesheet>
