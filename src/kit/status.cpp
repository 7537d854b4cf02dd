/*
 * Turns the state strings of tasks, purchases and steps into lamps, and paints lamps as a round or
 * square mark, a coloured word, a chip or a segmented bar. The mapping functions choose a word and
 * a label: the word then selects the icon (through lampIcon) and the theme colours, while the
 * label is only measured and shown. Colours are looked up again at each paint, except in the text
 * widget, which stores them in its style and so restyles itself when the theme changes. Both chips
 * share one font builder and one cache of label widths, and the bar gets its geometry from a plain
 * function that knows nothing of widgets.
 */
#include "kit/status.h"

#include "kit/theme.h"
#include "kit/foundation/painted.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

namespace kit {

using namespace foundation;

Icon Lamp::icon() const { return status::lampIcon(word); }

namespace status {

Icon lampIcon(const QString& word)
{
    if (word == u"working")
        return Icon::play_arrow;
    if (word == u"waiting")
        return Icon::hourglass_empty;
    if (word == u"hold")
        return Icon::pause;
    if (word == u"late")
        return Icon::priority_high;
    if (word == u"done")
        return Icon::check;
    if (word == u"rejected" || word == u"cancelled")
        return Icon::close;
    if (word == u"off")
        return Icon::remove;
    return Icon::radio_button_unchecked;
}

// The late test must stay first, because it overrides two states that have lamps of their own:
// "in_progress" with the late flag gives "Late", not "Working", while "submitted" with the same
// flag still gives "Waiting". A status not recognised here reads "Not started".
Lamp taskLampOf(const QString& status, TaskLampFlags flags)
{
    // Lateness matters only for work not yet handed in.
    if (flags.late && (status == u"todo" || status == u"in_progress"))
        return {"late", "Late"};
    if (status == u"in_progress")
        return {"working", "Working"};
    if (status == u"submitted")
        return flags.forMe ? Lamp{"waiting", "Waiting for your check"} : Lamp{"waiting", "Waiting"};
    if (status == u"on_hold")
        return {"hold", "On hold"};
    if (status == u"done")
        return {"done", "Done"};
    if (status == u"cancelled")
        return {"cancelled", "Cancelled"};
    return {"todo", "Not started"};
}

// The first three states share the word "waiting", so they have the same colour and icon and
// differ only by label. Unlike tasks, an unrecognised status ends as "Cancelled".
Lamp purchaseLampOf(const QString& status)
{
    if (status == u"requested")
        return {"waiting", "Waiting"};
    if (status == u"returned")
        return {"waiting", "Sent back"};
    if (status == u"approved")
        return {"waiting", "To order"};
    if (status == u"ordered")
        return {"working", "Ordered"};
    if (status == u"received")
        return {"done", "Received"};
    if (status == u"rejected")
        return {"rejected", "Rejected"};
    return {"cancelled", "Cancelled"};
}

Lamp stepLampOf(const QString& state, bool workStarted, StepLampFlags flags)
{
    if (state == u"finished")
        return flags.checked ? Lamp{"done", "Checked"} : Lamp{"done", "Done"};
    if (state == u"waiting_check")
        return {"waiting", "Waiting for check"};
    if (state == u"left_out")
        return {"off", "Left out"};
    // Both conditions are needed: a step in progress whose work has not started falls through to
    // "Not started".
    if (state == u"in_progress" && workStarted)
        return {"working", "Working"};
    return {"todo", "Not started"};
}

// Gives each non-empty part a share of the width, with 2 px between neighbours. For total 10, done
// 4, working 2, waiting 0 and width 100, the rest is 4 and three parts are present, so 96 px are
// shared out: done is 38.4 wide at 0, working 19.2 at 40.4, the rest 38.4 at 61.6, ending exactly
// at 100. A total of zero or less gives an empty list.
QList<BarSegment> lampBarSegments(int total, int done, int working, int waiting, qreal width)
{
    QList<BarSegment> out;
    if (total <= 0)
        return out;
    // 64-bit sums: counts come from the server and may be anything.
    const qint64 rest = std::clamp<qint64>(qint64(total) - done - working - waiting, 0, total);
    // The order here is the order from left to right in the bar.
    const std::array<std::pair<BarSegment::Role, qint64>, 4> parts{{
        {BarSegment::done, done},
        {BarSegment::working, working},
        {BarSegment::waiting, waiting},
        {BarSegment::rest, rest},
    }};
    // Shares are taken of this sum, not of `total`: when the counts add up to more than the total,
    // the rest is 0 and the parts still fit the width. Negative counts are left out of both the
    // sum and the gaps.
    qint64 sum = 0;
    int present = 0;
    for (const auto& [role, count] : parts) {
        if (count > 0) {
            sum += count;
            ++present;
        }
    }
    if (present == 0)
        return out;
    const qreal room = std::max<qreal>(0, width - 2.0 * (present - 1));
    qreal x = 0;
    for (const auto& [role, count] : parts) {
        if (count <= 0)
            continue;
        const qreal w = room * qreal(count) / qreal(sum);
        out.append({role, x, w});
        x += w + 2;
    }
    return out;
}

} // namespace status

// ---- StatusLamp

StatusLamp::StatusLamp(Fields fields, QWidget* parent) : QWidget(parent), _f(std::move(fields))
{
    // A fractional size is rounded up for the widget, and painting centres the exact size inside
    // it: 17.5 gives an 18 px widget with a quarter pixel free on each side.
    const int side = qCeil(_f.size);
    setFixedSize(side, side);
    setAccessibleName(_f.word);
}

void StatusLamp::setWord(const QString& word)
{
    if (word == _f.word)
        return;
    _f.word = word;
    setAccessibleName(word);
    // A repaint is enough, since the size does not depend on the word.
    update();
}

bool StatusLamp::isRing(const QString& word) { return word == u"todo" || word == u"off"; }

// Ring words are settled first: the round form leaves the ring empty, the square form puts the
// approval icon in it. The square form also swaps the hourglass of "waiting" for that icon.
Icon StatusLamp::iconFor(const QString& word, bool square)
{
    if (isRing(word))
        return square ? Icon::approval : Icon::none;
    if (square && word == u"waiting")
        return Icon::approval;
    return status::lampIcon(word);
}

qreal StatusLamp::iconScale(const QString& word) { return isRing(word) ? 0.5 : 0.55; }

QSize StatusLamp::sizeHint() const { return {qCeil(_f.size), qCeil(_f.size)}; }

void StatusLamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const LampColors colours = VeContext::c(this).lamp(_f.word);
    const qreal s = _f.size;
    const QRectF box((width() - s) / 2, (height() - s) / 2, s, s);
    const bool ring = isRing(_f.word);
    // Half the side makes the rounded rectangle a full circle.
    const qreal radius = _f.square ? 0.22 * s : s / 2;

    if (ring) {
        // The 2-px outline lies inside the box.
        const QRectF r = box.adjusted(1, 1, -1, -1);
        // The pen is centred on the inset path, so the radius shrinks by the same 1 px to keep the
        // outer edge on the original curve: at size 20 the path is an 18 px circle of radius 9,
        // whose outer edge reaches 10.
        const qreal rr = std::max<qreal>(0, radius - 1);
        p.setPen(QPen(colours.dot, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, rr, rr);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(colours.dot);
        p.drawRoundedRect(box, radius, radius);
    }
    const Icon icon = iconFor(_f.word, _f.square);
    if (icon != Icon::none)
        drawIcon(p, icon, box, ring ? QColor(colours.dot) : QColor(Qt::white), iconScale(_f.word) * s);
}

// ---- StatusWord

namespace {

TextStyle statusWordStyle(const StatusWord* w, const Lamp& lamp, qreal size)
{
    TextStyle st;
    st.size = size;
    // Keeps the 14/20 proportion at other sizes: 21 gives a line of 30.
    st.lineHeight = size * 20.0 / 14.0;
    st.weight = 600;
    st.colour = VeContext::c(w).lamp(lamp.word).text;
    return st;
}

// Font of a chip label: weight 600.
QFont chipFont(qreal size)
{
    TextStyle st;
    st.size = size;
    st.weight = 600;
    return st.font();
}

// A chip label's width. The labels are few and their font fixed, and layouts ask for the
// size hint many times over: each label is measured once.
qreal chipLabelWidth(int size, const QString& label)
{
    // Kept for the life of the process and not locked, so this may be called from the GUI thread
    // only. The size is part of the key because both chip sizes can show the same label.
    static QHash<std::pair<int, QString>, qreal> widths;
    const std::pair<int, QString> key{size, label};
    auto it = widths.constFind(key);
    if (it == widths.constEnd())
        it = widths.insert(key, QFontMetricsF(chipFont(size)).horizontalAdvance(label));
    return *it;
}

} // namespace

StatusWord::StatusWord(Fields fields, QWidget* parent)
    : VText(VTextFields{.text = fields.lamp.label, .maxLines = 1}, parent), _f(std::move(fields))
{
    restyle();
    connect(theme::notifier(), &theme::Notifier::changed, this, &StatusWord::restyle);
}

void StatusWord::restyle() { setStyle(statusWordStyle(this, _f.lamp, _f.size)); }

// ---- StatusChip

StatusChip::Metrics StatusChip::metrics(bool large)
{
    return large ? Metrics{32, 12, 17, 6, 15} : Metrics{26, 8, 15, 5, 13};
}

StatusChip::StatusChip(Fields fields, QWidget* parent) : QWidget(parent), _f(std::move(fields))
{
    // The size hint is the upper limit: a layout may squeeze the chip down to its minimum, and the
    // label is then elided, but never stretches it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(_f.lamp.label);
}

QSize StatusChip::sizeHint() const
{
    const Metrics m = metrics(_f.large);
    const qreal text = chipLabelWidth(m.label, _f.lamp.label);
    return {qCeil(2 * m.side + m.icon + m.gap + text), m.height};
}

// Room for the icon and the side padding only; at this width the label has no space left.
QSize StatusChip::minimumSizeHint() const
{
    const Metrics m = metrics(_f.large);
    return {2 * m.side + m.icon, m.height};
}

// Worked out from the current width, so it follows each resize. The room turns negative near the
// minimum width and is held at 0.
QString StatusChip::shownLabel() const
{
    const Metrics m = metrics(_f.large);
    const qreal room = width() - 2 * m.side - m.icon - m.gap;
    return QFontMetricsF(chipFont(m.label)).elidedText(_f.lamp.label, Qt::ElideRight, std::max<qreal>(0, room));
}

void StatusChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Metrics m = metrics(_f.large);
    const LampColors colours = VeContext::c(this).lamp(_f.lamp.word);
    // The chip keeps its own height and is centred when the widget is taller.
    const QRectF box(0, (height() - m.height) / 2.0, width(), m.height);
    p.setPen(Qt::NoPen);
    p.setBrush(colours.background);
    p.drawRoundedRect(box, 6, 6);
    drawIcon(p, _f.lamp.icon(), QRectF(m.side, box.top(), m.icon, m.height), colours.text, m.icon);
    p.setPen(colours.text);
    p.setFont(chipFont(m.label));
    const QRectF textBox(m.side + m.icon + m.gap, box.top(), width() - 2 * m.side - m.icon - m.gap, m.height);
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownLabel());
}

// ---- KindChip

const KindChip::Fields KindChip::generalWork{.label = "General work", .icon = Icon::work_outline};
const KindChip::Fields KindChip::projectWork{.label = "Project work", .icon = Icon::folder_open};
const KindChip::Fields KindChip::general{.label = "General", .icon = Icon::work_outline};
const KindChip::Fields KindChip::company{.label = "Company", .icon = Icon::apartment};
const KindChip::Fields KindChip::project{.label = "Project", .icon = Icon::more_horiz};

namespace {
constexpr int kKindHeight = 26, kKindSide = 8, kKindIcon = 15, kKindGap = 5, kKindLabel = 13;
}

KindChip::KindChip(Fields fields, QWidget* parent) : QWidget(parent), _f(std::move(fields))
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(_f.label);
}

QSize KindChip::sizeHint() const
{
    const qreal text = chipLabelWidth(kKindLabel, _f.label);
    return {qCeil(2 * kKindSide + kKindIcon + kKindGap + text), kKindHeight};
}

QSize KindChip::minimumSizeHint() const { return {2 * kKindSide + kKindIcon, kKindHeight}; }

void KindChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VeColors& c = VeContext::c(this);
    const qreal top = (height() - kKindHeight) / 2.0;
    const QColor line = c.strongLine, surface = c.surface, ink = c.ink2;
    const int w = width();
    // Draws from its own origin, without `top`, so the same code serves the cached picture and
    // direct painting. The half-pixel inset puts the 1-px line on whole pixels.
    auto frame = [&](QPainter& fp) {
        fp.setRenderHint(QPainter::Antialiasing);
        fp.setPen(QPen(line, 1));
        fp.setBrush(surface);
        fp.drawRoundedRect(QRectF(0.5, 0.5, w - 1, kKindHeight - 1), 5.5, 5.5);
        drawIcon(fp, _f.icon, QRectF(kKindSide, 0, kKindIcon, kKindHeight), ink, kKindIcon);
    };
    // A list shows the same few kinds row after row: the outline and the icon are painted once
    // per kind and width, and copied.
    const QString key = QStringLiteral("velmo-kind:%1:%2:%3:%4:%5")
                            .arg(int(_f.icon))
                            .arg(w)
                            .arg(line.rgba(), 0, 16)
                            .arg(surface.rgba(), 0, 16)
                            .arg(ink.rgba(), 0, 16);
    // The key has to name everything the frame depends on: icon, width and the three colours.
    // Anything new that the lambda uses must join it, or chips would share a wrong picture. When
    // nothing was drawn from the cache, the frame is painted directly; the save and restore keep
    // that shift away from the label, whose rectangle already includes `top`.
    if (!drawPainted(p, key, QPointF(0, top), QSizeF(w, kKindHeight), frame)) {
        p.save();
        p.translate(0, top);
        frame(p);
        p.restore();
    }
    const qreal x = kKindSide + kKindIcon + kKindGap;
    static const QFont font = chipFont(kKindLabel);
    const qreal room = std::max<qreal>(0, w - x - kKindSide);
    // Elided again only when the room changes, so code that changes the label must also reset
    // `_shownRoom`. A chip 60 wide leaves 60 - 28 - 8 = 24 for the text.
    if (room != _shownRoom) {
        _shownRoom = room;
        _shown = QFontMetricsF(font).elidedText(_f.label, Qt::ElideRight, room);
    }
    p.setPen(ink);
    p.setFont(font);
    p.drawText(QRectF(x, top, room, kKindHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, _shown);
}

// ---- LampBar

LampBar::LampBar(Fields fields, QWidget* parent) : QWidget(parent), _f(fields)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // At least one pixel high, even for a height of zero.
    setFixedHeight(std::max(1, qCeil(_f.height)));
}

QSize LampBar::sizeHint() const { return {120, qCeil(_f.height)}; }
QSize LampBar::minimumSizeHint() const { return {0, qCeil(_f.height)}; }

void LampBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VeColors& c = VeContext::c(this);
    const qreal h = _f.height;
    const QRectF bar(0, (height() - h) / 2, width(), h);
    QPainterPath clip;
    // Rounds only the outer ends of the bar; the segments are plain rectangles, and their edges at
    // the gaps stay square.
    clip.addRoundedRect(bar, h / 2, h / 2);
    p.setClipPath(clip);
    const auto segments = status::lampBarSegments(_f.total, _f.done, _f.working, _f.waiting, bar.width());
    // With nothing to count, the whole bar is painted as track. Otherwise the track colour fills
    // only the rest segment, and the gaps stay unpainted, showing what lies behind the widget.
    if (segments.isEmpty()) {
        p.fillRect(bar, c.track);
        return;
    }
    for (const status::BarSegment& s : segments) {
        QColor colour;
        switch (s.role) {
        case status::BarSegment::done: colour = c.lamp("done").dot; break;
        case status::BarSegment::working: colour = c.lamp("working").dot; break;
        case status::BarSegment::waiting: colour = c.lamp("waiting").dot; break;
        case status::BarSegment::rest: colour = c.track; break;
        }
        p.fillRect(QRectF(bar.left() + s.x, bar.top(), s.width, h), colour);
    }
}

} // namespace kit
