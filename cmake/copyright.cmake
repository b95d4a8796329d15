# Writes the Debian-format copyright file: the project's licence and those of the font
# data built into the platform library, in full.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -P copyright.cmake
function(licence_paragraph file out)
  file(STRINGS ${file} lines)
  set(text "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      string(APPEND text " .\n")
    else()
      string(APPEND text " ${line}\n")
    endif()
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

licence_paragraph(${SOURCE_DIR}/LICENSE project)
licence_paragraph(${SOURCE_DIR}/tools/fontgen/LICENSE-misc-fixed.txt misc_fixed)
licence_paragraph(${SOURCE_DIR}/tools/fontgen/LICENSE-Terminus.txt terminus)
licence_paragraph(${SOURCE_DIR}/tools/fontgen/LICENSE-mplus.txt mplus)
file(WRITE ${OUTPUT} "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: w16

Files: *
Copyright: 2026 the w16 and VEXLO developers
License: Expat
${project}
Files: platform/gdi/font_data.cpp
Copyright: misc-fixed: public domain; Terminus Font: 2010 Dimitar Toshkov Zhekov;
 M+ bitmap fonts: 2002-2005 COZ
Comment: The glyphs of the OEM and ANSI fixed fonts come from the misc-fixed
 fonts of the X Window System; those of the system fixed font from Terminus Font;
 those of the proportional System font from the M+ bitmap fonts.
License: public-domain and OFL-1.1 and M+-bitmap

License: public-domain
${misc_fixed}
License: OFL-1.1
${terminus}
License: M+-bitmap
${mplus}")
