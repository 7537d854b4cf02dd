#pragma once
// A text from the server as a tooltip, shown exactly as written. A tooltip guesses whether its
// text is markup: escaped and marked as markup, neither its tags nor its "&" are read.
#include <QString>

namespace kit {

inline QString plainTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("<span>") + text.toHtmlEscaped() + QStringLiteral("</span>");
}

} // namespace kit
