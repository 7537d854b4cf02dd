/*
 * Carries a search from the tap that opens it to the page it leads to. openSearch() opens one
 * layer with a SearchRoom, which places and paints the card, and inside it a SearchPanel, which
 * owns the field and the results. Typing restarts a short timer; when it runs out, settle() drops
 * the old link to the state container and follow() watches the search for the new text, handing
 * values to a Loaded block that builds the rows. A picked row closes the layer, then pushes its
 * path. A flag shared by the whole process keeps a second panel from opening.
 */
#include "scaffold/search.h"

#include "kit/foundation/keys.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QtDebug>

#include <exception>
#include <memory>

#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/reads/org.h"
#include "data/request.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "scaffold/avatar.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/overlay.h"
#include "kit/foundation/shadow.h"
#include "kit/foundation/text.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/loaded.h"
#include "kit/status.h"
#include "scaffold/rebuilding.h"
#include "kit/wide.h"
#include "kit/wide_layout.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/pressable.h"

namespace scaffold {

namespace format = core::format;
using core::myIdProvider;
namespace request = data::request;
using data::reads::searchProvider;
using namespace kit;
using namespace kit::foundation;

using api::models::SearchResults;

namespace {

// Set and cleared by OpenFlag alone; openSearch() reads it to refuse a second panel.
bool g_searchOpen = false;

const QString kHint = QStringLiteral("Search tasks, projects, people");
constexpr int kWideCardWidth = 600;
constexpr QMargins kWideRoom{24, 86, 32, 24};
// Counted on the trimmed text, in UTF-16 units: "a" starts no search, "ab" does.
constexpr int kMinQuery = 2;

// Drops empty parts before joining, so a project without a client reads "Running" and not " ·
// Running".
QString joined(const QStringList& parts)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty())
            kept.append(p);
    return kept.join(QStringLiteral(" · "));
}

// The id goes through request::segment() before it becomes part of a path; the prefix must bring
// its own slashes.
QString under(const char* prefix, const QString& id) { return QLatin1String(prefix) + request::segment(id); }

} // namespace

namespace search {

bool isOpen() { return g_searchOpen; }

// The order of the add() calls below is the order of the groups on screen. The paths built here
// reach the router as they stand, so they must fit its routes.
QList<FoundGroup> groupsOf(const SearchResults& r, const QString& myId)
{
    QList<FoundGroup> out;
    // A group without rows is dropped here, so an answer with no matches gives an empty list,
    // which results() takes as its sign to show the "Nothing found" text.
    auto add = [&out](FoundGroup g) {
        if (!g.rows.isEmpty())
            out.append(std::move(g));
    };

    FoundGroup projects{.title = QStringLiteral("Projects"), .icon = Icon::folder_open};
    // A status other than "closed" reads as "Running", whatever it is.
    for (const auto& p : r.projects)
        projects.rows.append({.title = p.name,
                              .subtitle = joined({p.client,
                                                  p.status == QLatin1String("closed") ? QStringLiteral("Closed")
                                                                                      : QStringLiteral("Running")}),
                              .path = under("/project/", p.id)});
    add(projects);

    FoundGroup tasks{.title = QStringLiteral("Tasks"), .icon = Icon::checklist};
    for (const auto& t : r.tasks) {
        // The test for an empty myId matters while the user is not known: without it, a task whose
        // assignee id is empty too would read "yours".
        const QString who =
            !myId.isEmpty() && t.assignee.id == myId ? QStringLiteral("yours") : format::firstName(t.assignee.fullName);
        tasks.rows.append({.title = t.title,
                           .subtitle = status::taskLampOf(t.status).label + QStringLiteral(" · ") + who,
                           .path = under("/task/", t.id)});
    }
    add(tasks);

    FoundGroup purchases{.title = QStringLiteral("Purchase requests"), .icon = Icon::shopping_cart};
    // Reads for example "P-12", the vendor and the status, with dots between; an empty vendor
    // falls out in joined().
    for (const auto& p : r.purchases)
        purchases.rows.append({.title = p.title,
                               .subtitle = joined({QStringLiteral("P-") + QString::number(p.number), p.vendor,
                                                   status::purchaseLampOf(p.status).label}),
                               .path = under("/purchase/", p.id)});
    add(purchases);

    FoundGroup quotations{.title = QStringLiteral("Quotations"), .icon = Icon::description};
    // The number stands in the title here, as in "Roof, Q-7", and the client alone fills the
    // second line.
    for (const auto& q : r.quotations)
        quotations.rows.append({.title = q.title + QStringLiteral(", Q-") + QString::number(q.number),
                                .subtitle = q.client,
                                .path = under("/quotation/", q.id)});
    add(quotations);

    FoundGroup meetings{.title = QStringLiteral("Meeting notes"), .icon = Icon::event_note};
    // The row leads to the meetings of its project rather than to the single note, so two notes of
    // one project share a path. An untitled note is named by its day, which then stands in both
    // lines.
    for (const auto& m : r.meetings) {
        const QString day = format::day(m.heldOn);
        meetings.rows.append({.title = m.title.isEmpty() ? QStringLiteral("Meeting, ") + day : m.title,
                              .subtitle = m.project.name + QStringLiteral(" · ") + day,
                              .path = under("/project/", m.project.id) + QStringLiteral("/meetings")});
    }
    add(meetings);

    FoundGroup people{.title = QStringLiteral("People"), .icon = Icon::none};
    // Without a path these rows get no tap in results(). The email fills the second line where
    // there is no job title.
    for (const auto& p : r.people)
        people.rows.append({.title = p.fullName,
                            .subtitle = p.jobTitle.isEmpty() ? p.email : p.jobTitle,
                            .path = std::nullopt,
                            .personId = p.id,
                            .personName = p.fullName});
    add(people);
    return out;
}

} // namespace search

namespace {

// ---- the field

// The panel's search field: a 2-px outline in the text colour, the search icon at its start.
class SearchField : public QWidget {
public:
    static constexpr int kHeight = 44;

    SearchField()
    {
        setObjectName(QStringLiteral("search.box"));
        setFixedHeight(kHeight);
        _edit = new QLineEdit(this);
        _edit->setObjectName(QStringLiteral("search.field"));
        _edit->setStyleSheet(
            QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0px; margin: 0px; }"));
        _edit->setPlaceholderText(kHint);
        _edit->setAccessibleName(QStringLiteral("Search"));
        _edit->setInputMethodHints(Qt::ImhNoAutoUppercase);
        _edit->setFrame(false);
        restyle();
        kit::onThemeChange(this, [this] { restyle(); });
        auto* row = new QHBoxLayout(this);
        // 40 at the left: 12 of margin, the 20 wide icon that paintEvent() draws there, and 8 of
        // gap. The two places must change together.
        row->setContentsMargins(12 + 20 + 8, 0, 12, 0);
        row->addWidget(_edit);
        // Focus given to the box goes on to the line edit, which is what takes the keys.
        setFocusProxy(_edit);
    }
    QLineEdit* edit() const { return _edit; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const VeColors& c = VeContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c.ink, 2));
        p.setBrush(Qt::NoBrush);
        // A pen 2 wide lies half on each side of its line, so the rectangle is drawn in by 1 to
        // keep the whole outline inside the widget. The outer corner radius comes to 9 + 1 = 10.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
        drawIcon(p, Icon::search, QRectF(12, (height() - 20) / 2.0, 20, 20), c.ink2, 20);
    }
    // Presses on the outline or the icon land here and not on the line edit, so they are turned
    // into focus for it.
    void mousePressEvent(QMouseEvent* event) override
    {
        _edit->setFocus(Qt::MouseFocusReason);
        event->accept();
    }

private:
    // The stylesheet of the edit sets no text colour; text and placeholder take theirs from the
    // palette, which must be set again on each theme change.
    void restyle()
    {
        QPalette pal = _edit->palette();
        const VeColors& c = VeContext::c(this);
        pal.setColor(QPalette::Text, c.ink);
        pal.setColor(QPalette::PlaceholderText, c.muted);
        _edit->setPalette(pal);
        _edit->setFont(ts({.size = 15}).font());
    }
    QLineEdit* _edit;
};

// ---- the panel

class SearchPanel : public QWidget {
public:
    // Both callbacks are set by openSearch() after construction, so they are looked up at the
    // moment of the tap and may still be empty.
    std::function<void(const QString& path)> onPick;
    std::function<void()> onClose;

    explicit SearchPanel(bool wide) : _wide(wide)
    {
        setObjectName(QStringLiteral("search.panel"));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        _scroll = new ShrinkScrollArea;
        _scroll->setObjectName(QStringLiteral("search.scroll"));
        outer->addWidget(_scroll);

        auto* content = new QWidget;
        _column = new ColLayout(16, content);
        _column->setContentsMargins(16, 12, 16, 16);

        auto* top = new QWidget;
        auto* topRow = new QHBoxLayout(top);
        topRow->setContentsMargins(0, 0, 0, 0);
        topRow->setSpacing(8);
        _field = new SearchField;
        topRow->addWidget(_field, 1);
        // The wide card can be closed by a tap beside it; the narrow one spans the whole width, so
        // it gets a button as well.
        if (!_wide) {
            auto* cancel = new VeButton({.label = QStringLiteral("Cancel"),
                                         .onPressed = [this] { close(); },
                                         .kind = Btn::text,
                                         .height = qreal(SearchField::kHeight)});
            cancel->setObjectName(QStringLiteral("search.cancel"));
            cancel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            topRow->addWidget(cancel);
        }
        _column->addWidget(top);
        _scroll->setContent(content);

        _timer.setSingleShot(true);
        // Starting a running timer begins its wait again, so a search follows a pause and not each
        // letter: with 250 ms, letters at 0, 100 and 200 ms give one settle() at 450 ms.
        _timer.setInterval(platform::time::msInt(250));
        QObject::connect(&_timer, &QTimer::timeout, this, [this] { settle(); });
        QObject::connect(_field->edit(), &QLineEdit::textChanged, this, [this] { _timer.start(); });
        // The keyboard's search key: the search already follows the typing. Enter opens the
        // only match; Down and Up go through the matches.
        QObject::connect(_field->edit(), &QLineEdit::returnPressed, this, [] {});
        // The results are asked for through a function because settle() deletes and replaces
        // _loaded; a pointer taken here would be null.
        kit::foundation::arrowsThrough(
            this, [this]() -> QWidget* { return _loaded; }, _field->edit());
        // This first run has an empty text: it makes the link and watches the user's id, then
        // stops before any search.
        follow();
    }

    QLineEdit* field() const { return _field->edit(); }
    ShrinkScrollArea* scroll() const { return _scroll; }
    QString query() const { return _query; }
    void setCap(int cap) { _scroll->setCap(cap); }

private:
    void close()
    {
        if (onClose)
            onClose();
    }

    // The typing has paused: search for what stands in the field now.
    void settle()
    {
        const QString query = _field->edit()->text().trimmed();
        // Spaces at the ends do not count: going from "ab" to "ab " keeps the results and the link
        // as they are.
        if (query == _query)
            return;
        _query = query;
        // A fresh link for each text: the search of the previous one is let go.
        _ref.reset();
        // deleteLater() leaves the old block alive until control is back in the event loop, so the
        // pointer is cleared at once and follow() builds a new block. If the new text is too
        // short, follow() returns before that and only the field remains.
        if (_loaded) {
            _loaded->deleteLater();
            _loaded = nullptr;
        }
        follow();
    }

    // Runs for each new text and again when something it watches changes. Exceptions end here: it
    // is reached from a timer's slot, and they must not pass through Qt's event loop.
    void follow()
    {
        try {
            // settle() empties _ref, so each text gets a new link, while a change notice finds the
            // present one. Without a state container the panel stays a bare field.
            if (!_ref) {
                _ref = scaffold::link(this, [this] { follow(); });
                if (!_ref)
                    return;
            }
            _myId = _ref->watch(myIdProvider);
            // The id is watched above this return, so it is followed even while there is nothing
            // to search for.
            if (_query.size() < kMinQuery)
                return;
            const auto value = _ref->watch(searchProvider(_query));
            // Built once for each text, then fed with later values. The builder holds its own copy
            // of the text, so "Nothing found" names the text this block was built for even when
            // _query has moved on.
            if (!_loaded) {
                const QString query = _query;
                _loaded = new Loaded<SearchResults>({
                    .builder = [this, query](const SearchResults& r) { return results(r, query); },
                    .onRetry =
                        [this] {
                            if (_ref)
                                _ref->invalidate(searchProvider(_query));
                        },
                });
                _loaded->setObjectName(QStringLiteral("search.results"));
                _column->addWidget(_loaded);
            }
            _loaded->setValue(value);
        } catch (const std::exception& e) {
            qWarning("The search could not be shown: %s", e.what());
        } catch (...) {
            qWarning("The search could not be shown");
        }
    }

    // Called by the Loaded block with an answer. Builds a new widget tree each time, using the
    // user's id from the latest run of follow().
    QWidget* results(const SearchResults& r, const QString& query)
    {
        const QList<search::FoundGroup> groups = search::groupsOf(r, _myId);
        if (groups.isEmpty()) {
            auto* box = new QWidget;
            box->setObjectName(QStringLiteral("search.nothing"));
            auto* col = new ColLayout(0, box);
            col->setContentsMargins(0, 24, 0, 24);
            auto* text =
                new VText(VTextFields{.text = QStringLiteral("Nothing found for “") + query + QStringLiteral("”"),
                                      .style = ts(this, {.color = VeContext::c(this).muted}),
                                      .alignment = Qt::AlignHCenter | Qt::AlignTop});
            col->addWidget(text);
            return box;
        }
        auto* all = new Col({.gap = 16});
        all->setObjectName(QStringLiteral("search.groups"));
        for (const search::FoundGroup& g : groups) {
            auto* card = new ListCard;
            for (const search::Found& f : g.rows) {
                QWidget* leading = g.icon != Icon::none
                    ? static_cast<QWidget*>(new IconTile({.icon = g.icon, .tone = QStringLiteral("grey"), .size = 40}))
                    : new Avatar({.name = f.personName, .ownerId = f.personId, .size = 40});
                std::function<void()> tap;
                if (f.path) {
                    // The path is copied into the function, because f belongs to the local list of
                    // groups and is gone by the time of a tap.
                    tap = [this, path = *f.path] {
                        if (onPick)
                            onPick(path);
                    };
                }
                card->add(new VeRow({.title = f.title, .subtitle = f.subtitle, .leading = leading, .onTap = tap}));
            }
            auto* title =
                new VText(VTextFields{.text = g.title, .style = ts(this, {.size = 14, .height = 20, .weight = 600})});
            auto* group = new Col({.gap = 8, .children = {title, card}});
            group->setObjectName(QStringLiteral("search.group"));
            all->add(group);
        }
        return all;
    }

    bool _wide;
    ShrinkScrollArea* _scroll;
    ColLayout* _column;
    SearchField* _field;
    QTimer _timer;
    QString _query;
    QString _myId;
    // Replaced by settle() for each new text; null without a state container.
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    // Null while the text is too short to search for, and between two texts.
    Loaded<SearchResults>* _loaded = nullptr;
};

// What the search layer shows: the room the layer gives it, with the panel's card at its top
// (wide: 600 wide at the right; narrow: the whole width). A tap beside the card closes the
// search as a tap on the barrier does.
class SearchRoom : public QWidget {
public:
    // The panel is a plain child with no layout around it, so place() sets its geometry by hand.
    explicit SearchRoom(bool wide) : _wide(wide)
    {
        setObjectName(QStringLiteral("search.room"));
        _panel = new SearchPanel(wide);
        _panel->setParent(this);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    SearchPanel* panel() const { return _panel; }
    bool isWide() const { return _wide; }
    QRect cardRect() const { return _card; }

    // As high as the room the layer gives.
    bool hasHeightForWidth() const override { return true; }
    // Half of Qt's largest widget size, far more than a window has, so the limit set by the layer
    // decides the height.
    int heightForWidth(int) const override { return QWIDGETSIZE_MAX / 2; }
    QSize sizeHint() const override { return {kWideCardWidth, QWIDGETSIZE_MAX / 2}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    bool event(QEvent* event) override
    {
        // Arrives when the size the panel needs has changed, for instance as results come in. No
        // layout looks after the panel, so the card is measured again here.
        if (event->type() == QEvent::LayoutRequest)
            place();
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override { place(); }
    void mousePressEvent(QMouseEvent* event) override
    {
        // The room reaches further down than the card, so a press under the card lands here and
        // not on the barrier. Presses the panel leaves unhandled come here too; they lie inside
        // _card and close nothing.
        event->accept();
        if (!_card.contains(event->position().toPoint()))
            if (Overlay* layer = Overlay::of(this))
                layer->requestDismiss();
    }
    void paintEvent(QPaintEvent*) override
    {
        const VeColors& c = VeContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = cardShape();
        // The shadow goes first and the card's shape over it; the panel is a child widget and so
        // is painted on top of both.
        paintShadow(p, QRectF(_card), _wide ? 14 : 0, _wide ? 16 : 12);
        p.fillPath(shape, _wide ? c.surface : c.page);
    }

private:
    QPainterPath cardShape() const
    {
        if (!_wide)
            return wide::bottomRounded(QRectF(_card), 16);
        QPainterPath path;
        path.addRoundedRect(QRectF(_card), 14, 14);
        return path;
    }

    // The height is the least of what the panel needs, the cap and the room: in a window 800 high
    // the cap is 600 for the wide form and 680 for the narrow one. It ends with update() because
    // the room paints the card and its shadow, which must move with the panel.
    void place()
    {
        const QWidget* win = window();
        const int screenHeight = win ? win->height() : height();
        const int cap = int(screenHeight * (_wide ? 0.75 : 0.85));
        _panel->setCap(cap);
        const int w = _wide ? std::min(width(), kWideCardWidth) : width();
        const int h = std::min({kit::heightAt(_panel, w), cap, height()});
        // Wide: the room's right edge is the card's.
        _card = QRect(width() - w, 0, w, h);
        _panel->setGeometry(_card);
        update();
    }

    bool _wide;
    SearchPanel* _panel;
    QRect _card;
};

OverlayOptions searchOptions(bool wide)
{
    OverlayOptions o;
    o.placement = OverlayPlacement::dialog;
    o.name = QStringLiteral("search");
    o.barrier = QColor(0x1A, 0x22, 0x2B, 0x8C);
    o.dismissible = true;
    o.barrierLabel = QStringLiteral("Close search");
    o.maxWidth = 0;
    if (wide) {
        o.margins = [](QSize window) {
            // A window 1400 wide gives max(24, 1400 - 32 - 600) = 768, which leaves the room
            // exactly 600. At 640 the difference is only 8, so the margin stays 24 and the room
            // narrows to 584.
            const int left = std::max(kWideRoom.left(), window.width() - kWideRoom.right() - kWideCardWidth);
            return QMargins(left, kWideRoom.top(), kWideRoom.right(), kWideRoom.bottom());
        };
    } else {
        o.margins = [](QSize) { return QMargins(0, 0, 0, 0); };
    }
    // The room paints the card and its shadow itself.
    o.fill = Qt::transparent;
    o.radius = 0;
    o.elevation = 0;
    o.inMs = 140;
    o.outMs = 120;
    return o;
}

// Clears the flag however the opening ends.
struct OpenFlag {
    OpenFlag() { g_searchOpen = true; }
    ~OpenFlag() { g_searchOpen = false; }
    // A copy would clear the flag at its own end, while the panel is still open.
    OpenFlag(const OpenFlag&) = delete;
    OpenFlag& operator=(const OpenFlag&) = delete;
};

} // namespace

QCoro::Task<> openSearch(QWidget* context)
{
    // There is no suspension between this check and the flag below, so two quick presses on the
    // same thread cannot both pass.
    if (g_searchOpen || !context)
        co_return;
    // Lives in the coroutine's frame: it stays set during the wait at the end and is cleared by
    // the early return for a missing overlay host too.
    OpenFlag flag;
    // The form and the router are those of this moment; resizing later changes neither.
    const bool wide = WideContext::isWide(context);
    // The router, and the layer below, are held by guarded pointers because either may be gone
    // when a row is tapped.
    QPointer<platform::router::Router> router = wide::routerOf(context);
    OverlayHost* host = OverlayHost::of(context);
    if (!host)
        co_return;
    auto* room = new SearchRoom(wide);
    QPointer<Overlay> layer = host->open(room, searchOptions(wide));
    room->panel()->onClose = [layer] {
        if (layer)
            layer->dismiss();
    };
    room->panel()->onPick = [layer, router](const QString& path) {
        if (layer)
            layer->dismiss();
        // Going back then returns to the screen the search was opened from.
        if (router)
            router->push(path);
    };
    room->panel()->field()->setFocus(Qt::OtherFocusReason);
    // Nothing after this wait touches context, which may be destroyed while the panel is open.
    co_await awaitResult(layer);
}

namespace {
void startSearch(QWidget* from)
{
    // The lambda is no coroutine itself: openSearch() copies the pointer into its own frame, so
    // nothing refers back to this capture after a suspension.
    kit::attempt(from, [from] { return openSearch(from); });
}
} // namespace

// ---- SearchBox

SearchBox::SearchBox(QWidget* parent) : Pressable(parent)
{
    setObjectName(QStringLiteral("searchBox"));
    setAccessibleName(QStringLiteral("Search"));
    setRadius(10);
    setFixedHeight(44);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    onPressed = [this] { startSearch(this); };
}

QSize SearchBox::sizeHint() const { return {320, 44}; }

// Just the icon and the margins: 12 + 20 + 8 at the left and 10 at the right make 50, which leaves
// the hint no width at all.
QSize SearchBox::minimumSizeHint() const { return {12 + 20 + 8 + 10, 44}; }

void SearchBox::paintBackground(QPainter& p)
{
    const VeColors& c = VeContext::c(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.strongLine, 1.5));
    p.setBrush(c.surface);
    // Drawn in by half the pen's width to stay inside the widget; 9.25 + 0.75 gives the outer
    // radius of 10 set in the constructor.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 9.25, 9.25);
}

// Works inwards from both ends: the icon moves x to 40, the key cap moves right to the left, and
// the hint gets what remains. At 320 wide with a cap of 52, right goes from 310 to 252 and the
// hint gets 212.
void SearchBox::paintContent(QPainter& p)
{
    const VeColors& c = VeContext::c(this);
    p.setRenderHint(QPainter::Antialiasing);
    int x = 12;
    drawIcon(p, Icon::search, QRectF(x, (height() - 20) / 2.0, 20, 20), c.ink2, 20);
    x += 20 + 8;
    int right = width() - 10;
    if (showsKeyCap()) {
        const QFont capFont = ts({.size = 11, .weight = 500}).font();
        const QString cap = QStringLiteral("Ctrl K");
        const int capW = QFontMetrics(capFont).horizontalAdvance(cap) + 12;
        const QRectF box(right - capW, (height() - 22) / 2.0, capW, 22);
        p.setPen(QPen(c.strongLine, 1));
        p.setBrush(c.soft);
        // Half a pixel in, so that the 1 wide line covers whole pixels.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
        p.setFont(capFont);
        p.setPen(c.muted);
        p.drawText(box, Qt::AlignCenter, cap);
        right = int(box.left()) - 6;
    }
    const QFont font = ts({.size = 15}).font();
    p.setFont(font);
    p.setPen(c.muted);
    // Stays at 0 when the widget is narrower than its fixed parts.
    const int w = std::max(0, right - x);
    p.drawText(QRect(x, 0, w, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font).elidedText(kHint, Qt::ElideRight, w));
}

// ---- SearchIcon

SearchIcon::SearchIcon(QWidget* parent) : Pressable(parent)
{
    setObjectName(QStringLiteral("searchIcon"));
    setAccessibleName(QStringLiteral("Search"));
    setToolTip(QStringLiteral("Search"));
    setRadius(20);
    setFixedSize(40, 40);
    onPressed = [this] { startSearch(this); };
}

QSize SearchIcon::sizeHint() const { return {40, 40}; }

void SearchIcon::paintContent(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    // An icon of 24 in the fixed 40 leaves 8 on each side.
    drawIcon(p, Icon::search, QRectF(8, 8, 24, 24), VeContext::c(this).ink, 24);
}

} // namespace scaffold
