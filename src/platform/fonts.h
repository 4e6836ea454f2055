// Fonts: the two music fonts of the program, the installed text fonts, and
// the Windows font names that scores and settings carry mapped to the
// installed equivalents.
#pragma once

#include <QRawFont>
#include <QString>
#include <QStringList>

namespace lumi {

class Fonts {
public:
    // Registers Lxfont1 and Lxfont2 with the font database when they are not
    // installed yet; looks in ProgramFolder, then beside the program.
    static bool registerMusicFonts();
    // The file of a music font, empty when none is found.
    static QString musicFontFile(const QString& family);
    static bool isMusicFont(const QString& family);

    // Installed families, in the font database's order.
    static QStringList installedFamilies();
    // True when the name is installed or maps to an installed family.
    static bool isInstalled(const QString& name);
    // The installed family to draw a name with (the name itself when installed).
    static QString resolveFamily(const QString& name);

    // The music font at a pixel size, for glyph-exact drawing and metrics.
    // embeddable: taken from the font database's registered file, which a PDF
    // can embed as a font; a font loaded from bytes would be written as
    // outlines, every glyph again, making the file many times larger.
    static QRawFont musicRawFont(const QString& family, double pixelSize, bool embeddable = false);

    // Folders searched for the music fonts, first match wins (tests add theirs).
    static QStringList searchFolders();

    // Lets go of the pages of font files mapped into this process (the
    // system maps 64 KB around every glyph read, 6 MB of a CJK font for the
    // window's first texts; glyphs once drawn are kept by the text drawing).
    // The files stay mapped: a later glyph reads its pages again.  Returns
    // the number of mappings let go.
    static int releaseFontFilePages();
};

}  // namespace lumi
