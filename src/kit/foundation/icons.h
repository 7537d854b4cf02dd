/*
 * Ties icon names to glyphs through one list, expanded into the Icon enum here and into the name
 * table in icons.cpp. A caller holds an Icon, or gets one from a glyph name through fromName, and
 * passes it to drawIcon, which takes the unit-box path from outline and fills it at the size asked
 * for. outline calls fontFamily, whose first call registers the font, so drawing needs no separate
 * setup call, but the application object must exist by then because Qt's font database depends on
 * it. Icon::none runs through the same calls and draws nothing.
 */
#pragma once
// Icons from the Material Icons font, drawn as outlines scaled to an exact size, so that
// fractional sizes stay exact and sharp at any screen scale.
//
// To add an icon: one X(name, codepoint) line below, with the glyph's name and codepoint
// from the font's codepoint list (the package's scss/_variables.scss).
#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringView>

// A forward declaration is enough because drawIcon takes the painter by reference, and it spares
// each file that wants only the Icon enum, such as chips.h, the painter's header. It has to stand
// at global scope: inside kit::foundation it would declare a different class of that name, and a
// real QPainter would no longer match drawIcon's parameter.
class QPainter;
// A function may be declared with an incomplete return type, so outline's declaration compiles
// with this alone. Code that calls outline needs the full type and must include QPainterPath
// itself, as icons.cpp does; code that only calls drawIcon does not.
class QPainterPath;

// The whole list is one logical line. Each entry but the last ends in a backslash that must be the
// final character on its line, so an entry added at the bottom also needs a backslash put on the
// one above it. A comment begun with two slashes inside the list would swallow all the entries
// after it, because lines are joined before comments are removed. Order carries no meaning: name
// compares enum values and fromName uses a hash. A repeated name fails to compile, but a repeated
// codepoint does not: both enumerators become equal, and name returns whichever is listed first.
#define VELMO_ICONS(X)                                                                                                 \
    X(account_balance_wallet, 0xe850)                                                                                  \
    X(add, 0xe145)                                                                                                     \
    X(add_a_photo, 0xe439)                                                                                             \
    X(add_circle_outline, 0xe148)                                                                                      \
    X(apartment, 0xea40)                                                                                               \
    X(approval, 0xe982)                                                                                                \
    X(arrow_back, 0xe5c4)                                                                                              \
    X(arrow_downward, 0xe5db)                                                                                          \
    X(arrow_upward, 0xe5d8)                                                                                            \
    X(arrow_forward, 0xe5c8)                                                                                           \
    X(assignment, 0xe85d)                                                                                              \
    X(attach_file, 0xe226)                                                                                             \
    X(bar_chart, 0xe26b)                                                                                               \
    X(block, 0xe14b)                                                                                                   \
    X(bolt, 0xea0b)                                                                                                    \
    X(business, 0xe0af)                                                                                                \
    X(calendar_today, 0xe935)                                                                                          \
    X(call_merge, 0xe0b3)                                                                                              \
    X(chat_bubble, 0xe0ca)                                                                                             \
    X(chat_bubble_outline, 0xe0cb)                                                                                     \
    X(check, 0xe5ca)                                                                                                   \
    X(check_box, 0xe834)                                                                                               \
    X(check_circle, 0xe86c)                                                                                            \
    X(check_box_outline_blank, 0xe835)                                                                                 \
    X(checklist, 0xe6b1)                                                                                               \
    X(chevron_left, 0xe5cb)                                                                                            \
    X(chevron_right, 0xe5cc)                                                                                           \
    X(close, 0xe5cd)                                                                                                   \
    X(code, 0xe86f)                                                                                                    \
    X(cloud_off, 0xe2c1)                                                                                               \
    X(content_copy, 0xe14d)                                                                                            \
    X(currency_rupee, 0xeaf7)                                                                                          \
    X(delete_, 0xe872)                                                                                                 \
    X(do_not_disturb, 0xe612)                                                                                          \
    X(description, 0xe873)                                                                                             \
    X(drag_indicator, 0xe945)                                                                                          \
    X(download, 0xf090)                                                                                                \
    X(edit, 0xe3c9)                                                                                                    \
    X(edit_note, 0xe745)                                                                                               \
    X(error_outline, 0xe001)                                                                                           \
    X(event_note, 0xe616)                                                                                              \
    X(expand_less, 0xe5ce)                                                                                             \
    X(expand_more, 0xe5cf)                                                                                             \
    X(flag, 0xe153)                                                                                                    \
    X(folder, 0xe2c7)                                                                                                  \
    X(folder_open, 0xe2c8)                                                                                             \
    X(format_list_bulleted, 0xe241)                                                                                    \
    X(handshake, 0xebcb)                                                                                               \
    X(history, 0xe889)                                                                                                 \
    X(group, 0xe7ef)                                                                                                   \
    X(groups, 0xf233)                                                                                                  \
    X(home, 0xe88a)                                                                                                    \
    X(image, 0xe3f4)                                                                                                   \
    X(home_work, 0xea09)                                                                                               \
    X(inventory_2, 0xe1a1)                                                                                             \
    X(hourglass_empty, 0xe88b)                                                                                         \
    X(info, 0xe88e)                                                                                                    \
    X(lock, 0xe897)                                                                                                    \
    X(logout, 0xe9ba)                                                                                                  \
    X(list, 0xe896)                                                                                                    \
    X(local_offer, 0xe54e)                                                                                             \
    X(local_shipping, 0xe558)                                                                                          \
    X(mail, 0xe158)                                                                                                    \
    X(menu, 0xe5d2)                                                                                                    \
    X(more_horiz, 0xe5d3)                                                                                              \
    X(more_vert, 0xe5d4)                                                                                               \
    X(notes, 0xe26c)                                                                                                   \
    X(notifications_none, 0xe7f5)                                                                                      \
    X(notifications_active, 0xe7f7)                                                                                    \
    X(outbox, 0xef5f)                                                                                                  \
    X(pause, 0xe034)                                                                                                   \
    X(people_outline, 0xe7fc)                                                                                          \
    X(person, 0xe7fd)                                                                                                  \
    X(person_add, 0xe7fe)                                                                                              \
    X(person_outline, 0xe7ff)                                                                                          \
    X(person_remove, 0xef66)                                                                                           \
    X(person_search, 0xf106)                                                                                           \
    X(photo, 0xe410)                                                                                                   \
    X(photo_camera, 0xe412)                                                                                            \
    X(place, 0xe55f)                                                                                                   \
    X(play_arrow, 0xe037)                                                                                              \
    X(priority_high, 0xe645)                                                                                           \
    X(radio_button_unchecked, 0xe836)                                                                                  \
    X(receipt, 0xe8b0)                                                                                                 \
    X(refresh, 0xe5d5)                                                                                                 \
    X(replay, 0xe042)                                                                                                  \
    X(remove, 0xe15b)                                                                                                  \
    X(remove_circle_outline, 0xe15d)                                                                                   \
    X(schedule, 0xe8b5)                                                                                                \
    X(search, 0xe8b6)                                                                                                  \
    X(send, 0xe163)                                                                                                    \
    X(settings, 0xe8b8)                                                                                                \
    X(shopping_cart, 0xe8cc)                                                                                           \
    X(stairs, 0xf1a9)                                                                                                  \
    X(swap_horiz, 0xe8d4)                                                                                              \
    X(touch_app, 0xe913)                                                                                               \
    X(sync_problem, 0xe629)                                                                                            \
    X(system_update, 0xe62a)                                                                                           \
    X(undo, 0xe166)                                                                                                    \
    X(videocam, 0xe04b)                                                                                                \
    X(visibility, 0xe8f4)                                                                                              \
    X(warning, 0xe002)                                                                                                 \
    X(wifi_off, 0xe648)                                                                                                \
    X(work, 0xe8f9)                                                                                                    \
    X(work_outline, 0xe943)

namespace kit::foundation {

// The enumerator's value is the glyph's codepoint.
enum class Icon : char16_t {
    // Zero is kept for "no icon", so no list entry may use codepoint 0. The value has no row in
    // the name table: name finds no match and returns an empty string, and fromName returns it for
    // a name it does not know. outline returns an empty path for it before touching the font or
    // its cache, and drawIcon stops on that empty path, so callers need no check of their own
    // before drawing. A value-initialised Icon{} is also none, which makes it a natural default
    // for fields such as those of VeChipFields.
    none = 0,
// X(add, 0xe145) turns into add = 0xe145, and the comma after the last entry is allowed in an
// enum. The name must be a valid identifier, hence delete_ for the glyph "delete"; cleanName takes
// off one trailing underscore, so another glyph named after a keyword can be entered the same way.
// The code must fit the enum's char16_t: a value above 0xffff does not compile, and outline relies
// on one 16-bit unit making the whole character. The enum is scoped, so names like list and remove
// do not clash with others outside it.
#define VELMO_ICON_ENUM(name, code) name = code,
    // The compiler cannot tell whether a codepoint belongs to its name. A wrong one still builds,
    // and the icon is then found under the right name but drawn as another glyph, so a new entry
    // is worth checking on screen. The helper macro is undefined right after use, since macros
    // ignore namespaces and would reach every file that includes this header. VELMO_ICONS itself
    // has to stay defined, because icons.cpp expands it again with its own helper to build the
    // name table; that second pass is why an added entry needs no change there.
    VELMO_ICONS(VELMO_ICON_ENUM)
#undef VELMO_ICON_ENUM
};

namespace icons {

// The glyph's name in the font ("search", "delete"); empty for none.
QString name(Icon icon);
// The icon of a glyph name; Icon::none when the kit has no such icon.
Icon fromName(QStringView name);

// The family the icon font was registered under; empty when it could not be loaded.
// Loaded on first use from the resource bundled into the application, or else from the
// system's copy of the font package.
QString fontFamily();

// The glyph's outline in a 1 by 1 box (the font's em square), empty when unavailable.
QPainterPath outline(Icon icon);

} // namespace icons

// Draws the glyph exactly px by px, centred in `rect`.
void drawIcon(QPainter& p, Icon icon, const QRectF& rect, const QColor& colour, qreal px);

} // namespace kit::foundation
