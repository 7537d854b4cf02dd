/*
 * Shows a project's meeting notes as cards under a kind filter. rebuild watches the project, its
 * meetings and the shared filter, and is also the callback given to the link. It works out the
 * title and whether the footer is shown, lets frame replace the outer screen only when one of
 * these differs, and then puts a fresh Loaded into _list. The filter control and the list holder
 * outlive each frame, because they are moved out before the old one is dropped. Filtering is done
 * here, on the list already loaded.
 */
#include "screens/meetings/list.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "core/format.h"
#include "kit/theme.h"
#include "data/reads/meetings.h"
#include "data/reads/project.h"
#include "data/request.h"
#include "kit/holder.h"
#include "screens/meetings/editor.h"
#include "scaffold/avatar.h"
#include "kit/inputs.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/loaded.h"
#include "api/models/projects.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"
#include "kit/wide.h"
#include "kit/foundation/pressable.h"
#include "kit/foundation/text.h"
#include "platform/state/async.h"

namespace screens::meetings {

namespace format = core::format;
using namespace kit;
namespace request = data::request;
using data::reads::meetingsProvider;
using data::reads::projectProvider;
using namespace kit::foundation;
using scaffold::FootBar;
using scaffold::Screen;
using scaffold::ScreenFields;

const platform::state::NotifierProvider<platform::state::StateNotifier<QString>> _meetingFilter =
    platform::state::notifierProvider<platform::state::StateNotifier<QString>>(
        platform::state::autoDispose, [](platform::state::Ref&) {
            return std::make_shared<platform::state::StateNotifier<QString>>(QStringLiteral("all"));
        });

namespace {

// One meeting: a bordered card with the kind's colour as a stripe at its left edge.
class MeetingCard : public Pressable {
public:
    // The base class is built before the members, so the theme can be looked up through `this` in
    // the initialiser. The stripe keeps that colour for the card's life, while surface and border
    // are looked up at each paint. The meeting is read only during construction and no reference
    // to it is kept.
    MeetingCard(const api::models::Meeting& m, std::function<void()> onTap)
        : _stripe(
            VeContext::c(this).lamp(meetings::isClient(m) ? QStringLiteral("waiting") : QStringLiteral("working")).dot)
    {
        setObjectName(QStringLiteral("meeting:") + m.id);
        setRadius(12);
        onPressed = std::move(onTap);
        const VeColors& c = VeContext::c(this);
        auto* col = new Col({.gap = 6});
        auto* top = new QWidget;
        auto* row = new QHBoxLayout(top);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new MeetingKindChip(m.kind, false), 0, Qt::AlignVCenter);
        row->addStretch(1);
        row->addWidget(new VText(VTextFields{.text = format::day(m.heldOn),
                                             .style = ts(this, {.size = 14, .weight = 600, .color = c.ink2}),
                                             .maxLines = 1}),
                       0, Qt::AlignVCenter);
        col->add(top);
        if (!m.title.isEmpty()) {
            auto* title = new VText(VTextFields{.text = m.title, .style = ts(this, {.size = 16, .weight = 600})});
            title->setObjectName(QStringLiteral("meeting.title"));
            col->add(title);
        }
        auto* points = new VText(VTextFields{.text = m.points, .style = ts(this, {.size = 15}), .maxLines = 2});
        points->setObjectName(QStringLiteral("meeting.points"));
        // Keeps the height of about one line when the points are empty, so the card does not close
        // up there.
        points->setMinimumHeight(22);
        col->add(points);
        const QString facts = meetings::factsLine(m);
        if (!facts.isEmpty()) {
            auto* line = new VText(VTextFields{
                .text = facts, .style = ts(this, {.size = 13, .height = 18, .color = c.ink2}), .maxLines = 1});
            line->setObjectName(QStringLiteral("meeting.facts"));
            col->add(line);
        }
        auto* noted = new VText(VTextFields{.text = meetings::notedLine(m),
                                            .style = ts(this, {.size = 13, .height = 18, .color = c.muted}),
                                            .maxLines = 1});
        noted->setObjectName(QStringLiteral("meeting.noted"));
        col->add(noted);
        // The texts let mouse events through to the card itself, so a press on a word counts as a
        // press on the whole card.
        col->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* lay = new QVBoxLayout(this);
        // The left margin is the 5 px stripe plus 14 px of padding, which matches the 14 px on the
        // right. Change the 5 together with the stripe's width in paintBackground.
        lay->setContentsMargins(5 + 14, 12, 14, 12);
        lay->addWidget(col);
        // As wide as the list, as tall as its lines at that width.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // The layout's answer includes its margins: lines that need 100 px at this width give 124,
    // with 12 above and 12 below. Without this override the wrapped texts could not set the card's
    // height.
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    void paintBackground(QPainter& p) override
    {
        const VeColors& c = VeContext::c(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset puts the centre of the 1 px border on pixel centres, so the line is
        // drawn sharp and is not cut off at the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(path, c.surface);
        // The clip gives the square stripe the card's round corners. It is undone before the
        // border is drawn, as the outer half of the line would otherwise be cut away; drawn last,
        // the border also lies over the stripe.
        p.save();
        p.setClipPath(path);
        p.fillRect(QRectF(0, 0, 5, height()), _stripe);
        p.restore();
        p.setPen(QPen(c.line, 1));
        p.drawPath(path);
    }

private:
    QColor _stripe;
};

} // namespace

MeetingsScreen::MeetingsScreen(QString id, QWidget* parent) : QWidget(parent), _id(std::move(id))
{
    setObjectName(QStringLiteral("MeetingsScreen"));
    // The layout must be there before the first rebuild, because frame adds the new screen to it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _ref = scaffold::link(this, [this] { rebuild(); });
    rebuild();
}

MeetingsScreen::~MeetingsScreen() = default;

// Replaces the outer screen, but only for a new title or footer state. A tap on the filter changes
// neither, so it leaves the frame as it is and only the list is built anew. _framed lets the first
// call through even if the arguments equal the members' starting values.
void MeetingsScreen::frame(const QString& title, bool footer)
{
    if (_framed && title == _title && footer == _footer)
        return;
    _framed = true;
    _title = title;
    _footer = footer;
    // The filter and the list move into the new frame.
    if (_seg)
        _seg->setParent(this);
    if (_list)
        _list->setParent(this);
    // The old screen deletes its children with it, so this must come after the two moves above.
    // deleteLater leaves it alive until control is back in the event loop, in case one of its own
    // events led here.
    if (_screen)
        _screen->deleteLater();
    if (!_list)
        _list = new Holder;
    const QPointer<MeetingsScreen> self(this);
    QWidget* bar = nullptr;
    // Without a footer `bar` stays null, and a closed project gets no button for adding notes.
    if (footer) {
        auto* add =
            new VeButton({.label = QStringLiteral("Add meeting notes"), .kind = Btn::primary, .icon = Icon::add});
        add->setObjectName(QStringLiteral("meetings.add"));
        add->setOnPressed([self] {
            if (!self || !self->_ref)
                return;
            // The ConsumerRef is passed by reference and belongs to this screen, which may close
            // while the form is open. That works because editMeeting reads it only before its
            // first wait.
            kit::attempt(self, [self] { return editMeeting(self, *self->_ref, self->_id); });
        });
        bar = new FootBar({.buttons = {add}});
    }
    ScreenFields f;
    f.title = title;
    // _seg has to exist by now: rebuild creates it before it calls frame.
    f.children = {_seg, _list};
    f.footer = bar;
    auto* screen = new Screen(f);
    layout()->addWidget(screen);
    _screen = screen;
}

void MeetingsScreen::rebuild()
{
    // _ref is filled only when link returns, so a callback that came earlier would find it null.
    if (!_ref)
        return;
    const platform::state::Async<api::models::Project> project = _ref->watch(projectProvider(_id));
    const platform::state::Async<QList<api::models::Meeting>> list = _ref->watch(meetingsProvider(_id));
    const QString filter = _ref->watch(meetings::_meetingFilter);

    // A project that is still loading or failed to load counts as not closed: the footer is shown
    // and the title has no project name until a value arrives.
    const bool closed = project.hasValue() && project.value().status == QLatin1String("closed");
    const QString title = project.hasValue() ? QStringLiteral("Meeting notes · ") + project.value().name
                                             : QStringLiteral("Meeting notes");
    const QPointer<MeetingsScreen> self(this);
    // Made once and then reused. The tap only writes the shared filter; the watch above is what
    // brings the new value back into this screen.
    if (!_seg) {
        auto* seg = new Seg<QString>({.items = {{QStringLiteral("all"), QStringLiteral("All")},
                                                {QStringLiteral("team"), QStringLiteral("Team")},
                                                {QStringLiteral("client"), QStringLiteral("Client")}},
                                      .value = filter,
                                      .onTap = [self](const QString& v) {
                                          if (self && self->_ref)
                                              self->_ref->read(meetings::_meetingFilter.notifier)->setState(v);
                                      }});
        seg->setObjectName(QStringLiteral("meetings.filter"));
        _seg = seg;
    }
    // The filter is shared by the meeting lists, so it can change without a tap on this control,
    // which is therefore set on each rebuild. The cast holds because _seg is only ever given a
    // Seg<QString>.
    static_cast<Seg<QString>*>(_seg)->setValue(filter);
    frame(title, !closed);

    // The filter is copied into the builder, so cards and empty text go by the same value. Of five
    // meetings with two of kind "client", the filter "client" shows two cards and "all" shows
    // five, in the order they were delivered.
    auto* loaded = new Loaded<QList<api::models::Meeting>>({
        .value = list,
        .builder = [self, filter](const QList<api::models::Meeting>& all) -> QWidget* {
            QList<api::models::Meeting> shown;
            for (const api::models::Meeting& m : all)
                if (filter == QLatin1String("all") || m.kind == filter)
                    shown.append(m);
            // Also the case when there are meetings but none of the chosen kind, which is why the
            // text depends on the filter.
            if (shown.isEmpty()) {
                auto* empty = new EmptyNote({.text = meetings::emptyText(filter), .icon = Icon::notes});
                empty->setObjectName(QStringLiteral("meetings.empty"));
                return empty;
            }
            auto* col = new Col({.gap = 12});
            for (const api::models::Meeting& m : shown) {
                // The path is worked out now and copied into the tap handler, because `m` is a
                // reference into a local list that is gone by the time of a tap.
                const QString path = QStringLiteral("/meeting/") + request::segment(m.id);
                col->add(new MeetingCard(m, [self, path] {
                    if (self)
                        if (platform::router::Router* router = wide::routerOf(self))
                            router->push(path);
                }));
            }
            return col;
        },
        .onRetry =
            [self] {
                // Retry concerns the meetings alone; a project that failed to load only leaves the
                // plain title.
                if (self && self->_ref)
                    self->_ref->invalidate(meetingsProvider(self->_id));
            },
    });
    loaded->setObjectName(QStringLiteral("meetings.list"));
    // _list is created by the first call of frame, so this has to come after it.
    _list->set(loaded);
}

} // namespace screens::meetings
