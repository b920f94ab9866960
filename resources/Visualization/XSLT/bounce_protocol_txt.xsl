<?xml version="1.0" encoding="UTF-8"?>
<!-- Loudness protocol as plain text: one block per measured project and stream. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:strip-space elements="*"/>

  <xsl:variable name="nl" select="'&#10;'"/>

  <xsl:template match="/Protocol">
    <xsl:text>Loudness protocol - </xsl:text>
    <xsl:value-of select="ProgramName"/>
    <xsl:text> </xsl:text>
    <xsl:value-of select="ProgramVersion"/>
    <xsl:value-of select="$nl"/>
    <xsl:apply-templates select="File"/>
  </xsl:template>

  <xsl:template match="File[parent::Protocol]">
    <xsl:value-of select="$nl"/>
    <xsl:if test="ProjectName">
      <xsl:text>Project: </xsl:text>
      <xsl:value-of select="ProjectName"/>
      <xsl:value-of select="$nl"/>
      <xsl:text>Folder: </xsl:text>
      <xsl:value-of select="ProjectPath"/>
      <xsl:value-of select="$nl"/>
    </xsl:if>
    <xsl:apply-templates select="Stream"/>
  </xsl:template>

  <xsl:template match="Stream">
    <xsl:text>Stream </xsl:text>
    <xsl:value-of select="@number"/>
    <xsl:value-of select="$nl"/>
    <xsl:for-each select="FileName/File">
      <xsl:text>  File </xsl:text>
      <xsl:value-of select="@number"/>
      <xsl:text>: </xsl:text>
      <xsl:value-of select="@FileName"/>
      <xsl:value-of select="$nl"/>
    </xsl:for-each>
    <xsl:apply-templates select="Loudnessprotocol"/>
    <xsl:apply-templates select="PPMmax"/>
  </xsl:template>

  <xsl:template match="Loudnessprotocol">
    <xsl:text>  Standard: </xsl:text>
    <xsl:value-of select="Parameters/Norm"/>
    <xsl:text>, target level </xsl:text>
    <xsl:value-of select="Parameters/TargetLevel"/>
    <xsl:text> LUFS</xsl:text>
    <xsl:value-of select="$nl"/>
    <xsl:call-template name="value">
      <xsl:with-param name="label" select="'  I:     '"/>
      <xsl:with-param name="e" select="Results/I"/>
    </xsl:call-template>
    <xsl:text>  LRA:   </xsl:text>
    <xsl:value-of select="Results/LRA/@LU"/>
    <xsl:text> LU</xsl:text>
    <xsl:value-of select="$nl"/>
    <xsl:text>  TPmax: </xsl:text>
    <xsl:value-of select="Results/TPmax/@dBTP"/>
    <xsl:text> dBTP</xsl:text>
    <xsl:value-of select="$nl"/>
    <xsl:for-each select="Results/TPmax/Channel">
      <xsl:call-template name="channel">
        <xsl:with-param name="value" select="@dBTP"/>
        <xsl:with-param name="unit" select="' dBTP'"/>
      </xsl:call-template>
    </xsl:for-each>
    <xsl:call-template name="value">
      <xsl:with-param name="label" select="'  Mmax:  '"/>
      <xsl:with-param name="e" select="Results/Mmax"/>
    </xsl:call-template>
    <xsl:call-template name="value">
      <xsl:with-param name="label" select="'  Smax:  '"/>
      <xsl:with-param name="e" select="Results/Smax"/>
    </xsl:call-template>
    <xsl:if test="History">
      <xsl:text>  Progression (time, momentary LUFS, short-term LUFS):</xsl:text>
      <xsl:value-of select="$nl"/>
      <xsl:for-each select="History/Data">
        <xsl:text>    </xsl:text>
        <xsl:value-of select="@Time"/>
        <xsl:text>  </xsl:text>
        <xsl:value-of select="@MomentaryLUFS"/>
        <xsl:text>  </xsl:text>
        <xsl:value-of select="@ShortTermLUFS"/>
        <xsl:value-of select="$nl"/>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <xsl:template match="PPMmax">
    <xsl:text>  PPMmax: </xsl:text>
    <xsl:value-of select="@dB"/>
    <xsl:text> dB</xsl:text>
    <xsl:value-of select="$nl"/>
    <xsl:for-each select="Channel">
      <xsl:call-template name="channel">
        <xsl:with-param name="value" select="@dB"/>
        <xsl:with-param name="unit" select="' dB'"/>
      </xsl:call-template>
    </xsl:for-each>
  </xsl:template>

  <xsl:template name="value">
    <xsl:param name="label"/>
    <xsl:param name="e"/>
    <xsl:value-of select="$label"/>
    <xsl:value-of select="$e/@LUFS"/>
    <xsl:text> LUFS</xsl:text>
    <xsl:if test="$e/@LU">
      <xsl:text> (</xsl:text>
      <xsl:value-of select="$e/@LU"/>
      <xsl:text> LU)</xsl:text>
    </xsl:if>
    <xsl:value-of select="$nl"/>
  </xsl:template>

  <xsl:template name="channel">
    <xsl:param name="value"/>
    <xsl:param name="unit"/>
    <xsl:text>    Channel </xsl:text>
    <xsl:value-of select="@Index"/>
    <xsl:if test="@Name">
      <xsl:text> (</xsl:text>
      <xsl:value-of select="@Name"/>
      <xsl:text>)</xsl:text>
    </xsl:if>
    <xsl:text>: </xsl:text>
    <xsl:value-of select="$value"/>
    <xsl:value-of select="$unit"/>
    <xsl:value-of select="$nl"/>
  </xsl:template>
</xsl:stylesheet>
