#pragma once
// Texts that give way to a narrow place without losing what they say: the whole text as a
// tooltip while it is cut, file names cut in the middle so that their extension stays, and list
// rows held to one line each.
#include <QFont>
#include <QString>

namespace kit::foundation {
class VText;
}

namespace kit {

class VeRow;

// `text` as a tooltip that shows it as it is, markup and all.
QString plainTip(const QString& text);

// Gives `text` its whole text as tooltip while it is cut at its width, none otherwise.
void tipWhenCut(foundation::VText* text);

// `text` cut in the middle so that it takes at most `lines` lines `width` wide: its start, an
// ellipsis and its end, which keeps the extension after the last dot whole. The text itself
// when it fits.
QString middleCut(const QString& text, const QFont& font, qreal width, int lines);

// Shows a row's title as a file name: at most two lines, cut in the middle keeping the
// extension, the whole name as tooltip while cut.
void fileNameRow(VeRow* row);

// Holds a row's title and subtitle to one line each, cut with an ellipsis and the whole text
// as tooltip.
void oneLineRow(VeRow* row);

} // namespace kit
