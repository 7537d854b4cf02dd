#pragma once
// A colour that may stand for a role of the theme (ink, muted, a lamp's text...). A colour read
// from the theme's set keeps its role through every copy, so whatever draws it later can ask
// for the role's colour in the theme in effect then: a text made before a theme change paints in
// the new theme's colours without being made again. A colour made any other way stays as it is.
#include <QColor>

namespace kit {

class ThemeColour : public QColor {
public:
    ThemeColour() = default;
    ThemeColour(const QColor& fixed) : QColor(fixed) {}
    ThemeColour(Qt::GlobalColor fixed) : QColor(fixed) {}

    // The theme's set names its colours by role (the numbers are kit/theme.cpp's).
    static ThemeColour ofRole(const QColor& value, int role);

    // The role's colour in the theme in effect; a fixed colour as it is.
    QColor now() const;
    bool follows() const { return _role >= 0; }
    int role() const { return _role; }
    // The same value and the same role (or both fixed).
    bool same(const ThemeColour& other) const { return _role == other._role && QColor::operator==(other); }

private:
    int _role = -1;
};

} // namespace kit
