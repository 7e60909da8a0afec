<!-- HTML made by Morvane Zandrel -->

<OBJECT classid="clsid:D27CDB6E-AE6D-11cf-96B8-444553540000"
  codebase="@PLAYER_INSTALL@#version=4,0,0,0"
  ID=Untitled WIDTH=%d HEIGHT=%d>
<PARAM NAME=movie VALUE="%s">
<PARAM NAME=quality VALUE=high>
<PARAM NAME=loop VALUE=@LOOP@>
<EMBED src="%s" loop=@LOOP@ quality=high
  WIDTH=%d HEIGHT=%d TYPE="application/x-shockwave-flash"
  PLUGINSPAGE="@PLAYER_DOWNLOAD@">
</EMBED>
</OBJECT>
