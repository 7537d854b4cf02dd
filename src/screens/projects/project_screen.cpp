// The project screen's two layouts: the phone page with its tab bar and swiping pages, and the
// wide frame with its tab strip. Both are made again from the same state whenever the overview,
// the owner flag or the window's size class changes; the tab contents survive. A tab switch
// shows the kept page and changes only what follows the tab.
#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/reads/project.h"
#include "platform/router/page.h"
#include "platform/router/router.h"
#include "screens/projects.h"
#include "screens/projects/actions.h"
#include "screens/projects/rules.h"
#include "screens/projects/tabs.h"
#include "scaffold/avatar.h"
#include "kit/foundation/animation.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/loaded.h"
#include "api/models/projects.h"
#include "kit/keep.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"
#include "scaffold/search.h"
#include "kit/wide.h"
#include "scaffold/wide_frame.h"
#include "kit/wide_layout.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/pressable.h"
#include "platform/state/async.h"
#include "kit/foundation/text.h"

namespace screens::projects {

namespace format = core::format;
using core::isOwnerProvider;
using namespace kit;
using data::reads::projectOverviewProvider;
using namespace kit::foundation;
using scaffold::BarButton;
using scaffold::SearchIcon;

namespace {

using Overview = api::models::ProjectOverview;

// A change in the overview or the owner flag runs rebuild(), which reads both and calls build().
// build() parks the tab widgets under the screen, drops the old frame and makes a phone or wide
// one around them. tabWidget() makes a tab when it is first needed and remakes it once a newer
// overview has marked it stale. On the phone SwipePages moves the pages and reports where it
// settled, and that report sets _index; on the wide layout setTab() sets it directly. showTab()
// and placeOffers() then update what depends on the tab.
QVBoxLayout* bareColumn(QWidget* owner)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A bar on the surface colour with a 1-px line at its bottom.
class Band : public QWidget {
public:
    // A height of 0 leaves the height to the layout, as the phone page needs. With page set, the
    // band takes the page colour and has no line.
    Band(const QString& name, int height, bool page = false) : _page(page)
    {
        setObjectName(name);
        if (height > 0)
            setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const VeColors& c = VeContext::c(this);
        p.fillRect(rect(), _page ? c.page : c.surface);
        if (!_page)
            p.fillRect(QRect(0, height() - 1, width(), 1), c.line);
    }

private:
    bool _page;
};

// One tab's button: the label over a 3-px indicator, semi-bold in ink when selected, medium in
// the secondary ink otherwise. The phone's share the bar's width; the wide strip's take their
// label's width.
class TabButton : public Pressable {
public:
    TabButton(const QString& label, bool selected, bool phone) : _label(label), _phone(phone)
    {
        // A tab is heard as a button marked selected, not as a check box.
        setChosenReads(ChosenReads::selected);
        setChosen(selected);
        setAccessibleName(label);
        setSizePolicy(phone ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFixedHeight(phone ? 50 : 53);
    }
    QString label() const { return _label; }
    QSize sizeHint() const override
    {
        // Measured in the semi-bold font even when the tab is not selected, so the wide strip's
        // tabs keep their widths when the selection moves.
        QFontMetrics m(font(true));
        return {m.horizontalAdvance(_label) + (_phone ? 16 : 0), _phone ? 50 : 53};
    }
    // A phone tab may shrink to nothing, so four of them fit a narrow bar; a wide one keeps its
    // label's width.
    QSize minimumSizeHint() const override { return {_phone ? 0 : sizeHint().width(), sizeHint().height()}; }

protected:
    void paintContent(QPainter& p) override
    {
        const VeColors& c = VeContext::c(this);
        const bool on = isChosen();
        p.setFont(font(on));
        p.setPen(on ? c.ink : c.ink2);
        // The label is centred above the indicator's 3 px whether or not it is drawn, so the text
        // does not jump on selection.
        p.drawText(QRect(0, 0, width(), height() - 3), Qt::AlignCenter, _label);
        if (on)
            p.fillRect(QRect(0, height() - 3, width(), 3), c.ink);
    }

private:
    QFont font(bool on) const
    {
        // Needs the QWidget:: prefix, because font(bool) hides the base class's font() in this
        // class.
        QFont f = QWidget::font();
        f.setPixelSize(15);
        f.setWeight(on ? QFont::DemiBold : QFont::Medium);
        return f;
    }
    QString _label;
    bool _phone;
};

// The phone's tab pages side by side: one shows at a time; a horizontal drag follows the
// finger and, past a quarter of the width, settles on the neighbour.
class SwipePages : public QWidget {
public:
    // Takes the pages as children and positions them without a layout. The callback runs after
    // each settling, even when the page is the same as before, so the receiver has to compare. At
    // least one page is needed, since the clamps below use size - 1 as their upper bound.
    SwipePages(QList<QWidget*> pages, int current, std::function<void(int)> settled)
        : _pages(std::move(pages)), _current(current), _settled(std::move(settled))
    {
        setObjectName(QStringLiteral("project.pages"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        for (QWidget* page : _pages)
            page->setParent(this);
        _anim = new QVariantAnimation(this);
        _anim->setDuration(220);
        _anim->setEasingCurve(QEasingCurve::OutCubic);
        connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            _offset = v.toReal();
            place();
        });
        connect(_anim, &QVariantAnimation::finished, this, [this] { settle(); });
        // Mouse events go to the child under the finger, not to this widget, so the whole
        // application is filtered and eventFilter() picks out its own.
        qApp->installEventFilter(this);
    }
    ~SwipePages() override { qApp->removeEventFilter(this); }

    int current() const { return _current; }

    // Shows `index` at once.
    void jumpTo(int index)
    {
        // Stopping an animation does not emit finished, so settle() does not run and the callback
        // stays silent. showTab() relies on this: it calls jumpTo() itself.
        _anim->stop();
        _target = -1;
        _offset = 0;
        _current = std::clamp(index, 0, int(_pages.size()) - 1);
        place();
    }

    // Slides to `index`, then reports it.
    void slideTo(int index)
    {
        index = std::clamp(index, 0, int(_pages.size()) - 1);
        _target = index;
        // place() puts page i at (i - _current) * width + _offset, so this is the offset that
        // brings `index` to 0. Going from page 1 to 2 at width 400 gives -400, and page 2 lands at
        // 400 - 400 = 0.
        const qreal end = qreal(_current - index) * width();
        // qFuzzyCompare does not work when one value is 0, hence the + 1 on both sides. Choosing
        // the page already at rest gives 0 and 0 and settles without an animation.
        if (!kit::foundation::animationsEnabled() || !isVisible() || qFuzzyCompare(end + 1, _offset + 1)) {
            _offset = end;
            settle();
            return;
        }
        // A new target during a slide starts from the present offset, so the pages do not jump.
        // _current stays the old page until settle(), which keeps the offsets comparable.
        _anim->stop();
        _anim->setStartValue(_offset);
        _anim->setEndValue(end);
        _anim->start();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // No layout manages the pages, so a new size has to be passed on here.
        place();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // The filter sees the mouse events of the whole application; those outside this widget and
        // its descendants are left alone.
        if (!w || (w != this && !isAncestorOf(w)))
            return false;
        auto* m = static_cast<QMouseEvent*>(event);
        // Global, because the pages move under the finger: a position local to a page would shift
        // with it and falsify the distance.
        const QPointF at = m->globalPosition();
        if (t == QEvent::MouseButtonPress) {
            // A press during a slide is not recorded, so the moves after it are ignored and the
            // slide runs to its end.
            if (m->button() == Qt::LeftButton && _anim->state() != QAbstractAnimation::Running) {
                _press = at;
                _dragging = false;
            }
            // The press is passed on so that a plain tap still reaches the button below.
            return false;
        }
        if (!_press)
            return false;
        const QPointF d = at - *_press;
        if (t == QEvent::MouseMove) {
            // A drag starts past 12 px and when clearly more sideways than vertical, which leaves
            // vertical scrolling alone. (13, 10) starts one, as 13 > 12; (13, 11) does not, as 13
            // < 13.2. Once started, it is not tested again.
            if (!_dragging && std::abs(d.x()) > 12 && std::abs(d.x()) > std::abs(d.y()) * 1.2) {
                _dragging = true;
                // The button that took the press is let up, so the swipe does not end as a click
                // on it.
                if (auto* b = qobject_cast<QAbstractButton*>(QWidget::mouseGrabber()))
                    b->setDown(false);
            }
            if (!_dragging)
                return false;
            qreal dx = d.x();
            // At the first and last page a pull outwards moves at 0.3 of the finger's way: 100 px
            // gives 30.
            if ((_current == 0 && dx > 0) || (_current == _pages.size() - 1 && dx < 0))
                dx *= 0.3;
            _offset = dx;
            place();
            // Swallowed, so the pressed child gets no moves during the drag and a button does not
            // go down again.
            return true;
        }
        // Release.
        const bool dragged = _dragging;
        _press.reset();
        _dragging = false;
        if (!dragged)
            return false;
        if (auto* b = qobject_cast<QAbstractButton*>(QWidget::mouseGrabber()))
            b->setDown(false);
        int target = _current;
        // Judged by the finger's distance, not the damped offset. At width 400 it takes more than
        // 100 px: -101 on page 1 goes to page 2, while -100 slides back. Past either end slideTo()
        // clamps the target to the present page.
        if (d.x() < -width() / 4.0)
            target = _current + 1;
        else if (d.x() > width() / 4.0)
            target = _current - 1;
        slideTo(target);
        // The release goes on to the child that got the press, so it can end its own handling.
        return false;
    }

private:
    void place()
    {
        for (int i = 0; i < _pages.size(); ++i) {
            // At width 400, on page 1 with offset -100, page 0 is at -500, page 1 at -100 and page
            // 2 at 300.
            const int x = int(std::round(qreal(i - _current) * width() + _offset));
            _pages[i]->setGeometry(x, 0, width(), height());
            // Pages wholly outside are hidden, which at rest leaves just the current one and keeps
            // the focus out of the others.
            _pages[i]->setVisible(x > -width() && x < width());
        }
    }

    void settle()
    {
        // With no target the current page stays. The state is reset and the pages placed before
        // the callback runs, so it finds the slide finished.
        _current = _target < 0 ? _current : _target;
        _target = -1;
        _offset = 0;
        place();
        if (_settled)
            _settled(_current);
    }

    QList<QWidget*> _pages;
    int _current;
    // The page being slid to, or -1 when there is none.
    int _target = -1;
    // How far the row is shifted from rest, in pixels; negative uncovers the next page.
    qreal _offset = 0;
    // Where the present press began, in global coordinates; empty between presses.
    std::optional<QPointF> _press;
    bool _dragging = false;
    QVariantAnimation* _anim;
    std::function<void(int)> _settled;
};

} // namespace

ProjectScreen::ProjectScreen(QString id, QString tab, QWidget* parent)
    : QWidget(parent), _id(std::move(id)), _tab(std::move(tab)), _index(projects::initialTab(_tab))
{
    setObjectName(QStringLiteral("ProjectScreen"));
    bareColumn(this);
    // One slot for each tab, filled before the first build() because it indexes all three lists.
    for (int i = 0; i < 4; ++i) {
        _tabs.append(nullptr);
        _scroll.append(0);
        _stale.append(false);
    }
    // Made before the link, since rebuild() writes through this pointer.
    _value = std::make_unique<platform::state::Async<Overview>>();
    _ref = scaffold::link(this, [this] { rebuild(); });
    if (_ref) {
        _ref->listen(projectOverviewProvider(_id), [this](const platform::state::Async<Overview>& next) {
            // A reload still in progress does not count, so the kept tabs are remade just for a
            // finished overview. build() turns the flag into stale marks.
            if (next.hasValue() && !next.isLoading())
                _fresh = true;
        });
    }
    _wide = WideContext::isWide(this);
    kit::followWide(this, [this](bool wide) {
        _wide = wide;
        // build() is enough here: the data is unchanged, and just the layout differs.
        build();
    });
    rebuild();
}

ProjectScreen::~ProjectScreen() = default;

void ProjectScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The back button follows the page the screen was placed in.
    const platform::router::Page* page = platform::router::Page::of(this);
    // The first build() runs in the constructor, when the screen may not be in its page yet. Once
    // shown, it is built again if the back button turns out wrong; the wide layout has none.
    if ((page && !page->isFirst()) != _back && !_wide)
        build();
}

void ProjectScreen::rebuild()
{
    // Watching makes a later change of either one call rebuild() again through the link. Without a
    // ref the value stays empty and the screen shows its loading body.
    if (_ref) {
        *_value = _ref->watch(projectOverviewProvider(_id));
        _owner = _ref->watch(isOwnerProvider);
    }
    build();
}

void ProjectScreen::setTab(int index, bool animate)
{
    index = std::clamp(index, 0, 3);
    if (auto* pages = dynamic_cast<SwipePages*>(_pages.data()); pages && animate && !_wide) {
        // _index is left alone here. It changes when the slide has settled and SwipePages reports
        // the page, so the tab buttons switch at the end of the slide.
        pages->slideTo(index);
        return;
    }
    if (index == _index)
        return;
    _index = index;
    showTab();
}

void ProjectScreen::showTab()
{
    // The pages stay; only what follows the tab changes: the buttons, the offers, the page shown.
    if (!_form || !_value->hasValue()) {
        // Without an overview there are no pages to switch, so the frame is made again with the
        // new tab selected.
        build();
        return;
    }
    // Each page keeps its own scroll; the focus stays in the screen when its page goes.
    keep::Place place(this, keep::Place::Scrolls::offsets);
    for (auto* b : _tabBar ? _tabBar->findChildren<Pressable*>() : QList<Pressable*>{}) {
        const QString name = b->objectName();
        // The wide strip also holds the "More" button, which must not be marked as a tab.
        if (!name.startsWith(QLatin1String("project.tab.")))
            continue;
        const bool on = name == QStringLiteral("project.tab.") + projects::tabNames()[_index];
        b->setChosen(on);
        b->setChecked(on);
        b->update();
    }
    if (_wide)
        showWidePage();
    else if (auto* pages = dynamic_cast<SwipePages*>(_pages.data()))
        pages->jumpTo(_index);
    placeOffers();
}

void ProjectScreen::pushPath(const QString& path)
{
    if (platform::router::Router* router = wide::routerOf(this))
        router->push(path);
}

void ProjectScreen::chat()
{
    if (_value->hasValue())
        pushPath(projects::chatPath(_id, _value->value().project.name));
}

void ProjectScreen::menu()
{
    if (_value->hasValue())
        projects::start(this, &projects::openMenu, _value->value().project);
}

// Returns the kept widget unless it was not made yet, was destroyed, or is stale and follows the
// overview. The overview must be loaded, because a new tab is made from its value.
QWidget* ProjectScreen::tabWidget(int index)
{
    const projects::TabSpec& spec = projects::tabSpecs()[index];
    // A reference, so the widget made below is stored in its slot.
    QPointer<QWidget>& tab = _tabs[index];
    if (tab && !(_stale[index] && spec.followsOverview))
        return tab;
    _stale[index] = false;
    delete tab.data();
    QPointer<ProjectScreen> self = this;
    tab = spec.make({.overview = _value->value(), .selectTab = [self](int i) {
                         // The tab can call this later, so it checks that the screen still exists.
                         // On the phone it slides; on the wide layout it switches at once.
                         if (self)
                             self->setTab(i, true);
                     }});
    return tab;
}

namespace {
// Searches from the parent of `w` up to but not including `stop`. A parked tab sits directly under
// the screen, so it gives null, as does a null `w`.
QScrollArea* scrollOf(QWidget* w, const QWidget* stop)
{
    for (QWidget* up = w ? w->parentWidget() : nullptr; up && up != stop; up = up->parentWidget())
        if (auto* s = qobject_cast<QScrollArea*>(up))
            return s;
    return nullptr;
}
} // namespace

// Saves the tab widgets from the old form: they move to the screen before the form goes, or they
// would be deleted with it.
void ProjectScreen::park()
{
    for (int i = 0; i < 4; ++i) {
        QWidget* tab = _tabs[i];
        if (!tab)
            continue;
        // Read before the move below, which takes the tab out of its scroll area. A tab in no
        // scroll area keeps the value saved earlier.
        if (QScrollArea* s = scrollOf(tab, this))
            _scroll[i] = s->verticalScrollBar()->value();
        tab->hide();
        tab->setParent(this);
    }
    if (_form) {
        layout()->removeWidget(_form);
        _form->hide();
        _form->setParent(nullptr);
        // Deleted later, not at once, because build() can be reached from a button inside this
        // form whose handler is still running.
        _form->deleteLater();
    }
}

// Used just while there is no value, so the builder's empty widget is a formality. Retry
// invalidates the provider to load the overview again.
QWidget* ProjectScreen::loadedBody()
{
    auto* loaded = new Loaded<Overview>({
        .value = *_value,
        .builder = [](const Overview&) { return new QWidget; },
        .onRetry =
            [this] {
                if (_ref)
                    _ref->invalidate(projectOverviewProvider(_id));
            },
    });
    loaded->setObjectName(QStringLiteral("project.loaded"));
    return loaded;
}

void ProjectScreen::build()
{
    // Taken while the old form still stands, and restored once the new one has been laid out.
    keep::Place place(this);
    // Has to come before the new form is made, which puts the same tab widgets into new pages.
    park();
    // Marks all four tabs, but each is remade when tabWidget() next asks for it. On the wide
    // layout a tab not being shown keeps its mark until then.
    if (_fresh) {
        _fresh = false;
        for (int i = 0; i < 4; ++i)
            _stale[i] = true;
    }
    const platform::router::Page* page = platform::router::Page::of(this);
    // Set before buildPhone(), which decides by it whether to add the back button.
    _back = page && !page->isFirst();
    _form = _wide ? buildWide() : buildPhone();
    if (_wide)
        showWidePage();
    // Needs _form to be set, because the phone's foot bar is added to that form's layout.
    placeOffers();
    layout()->addWidget(_form);
    _form->show();
    // Lays the form out now rather than on the next event, so the place is restored into widgets
    // that have their sizes.
    layout()->activate();
    place.restore();
    // Put each page back where it was once the new form has its size.
    QTimer::singleShot(0, this, [self = QPointer<ProjectScreen>(this), scroll = _scroll] {
        if (!self)
            return;
        for (int i = 0; i < 4; ++i)
            if (QScrollArea* s = scrollOf(self->_tabs[i], self))
                s->verticalScrollBar()->setValue(scroll[i]);
    });
}

QWidget* ProjectScreen::buildPhone()
{
    // Null until the overview is loaded; the page then has a plain title, no chat or menu button,
    // and the loading body. It points into _value, so the handlers below do not capture it.
    const api::models::Project* p = _value->hasValue() ? &_value->value().project : nullptr;

    auto* page = new Band(QStringLiteral("project.phone"), 0, true);
    QVBoxLayout* column = bareColumn(page);

    // App bar.
    auto* bar = new Band(QStringLiteral("appBar"), 60);
    auto* row = new QHBoxLayout(bar);
    // The bottom pixel is kept free for the line that Band paints there; a child would cover it.
    row->setContentsMargins(0, 0, 0, 1);
    row->setSpacing(0);
    if (_back) {
        auto* back = new BarButton({.icon = Icon::arrow_back, .tooltip = QStringLiteral("Back"), .onTap = [this] {
                                        if (platform::router::Router* router = wide::routerOf(this))
                                            router->maybePop();
                                    }});
        back->setObjectName(QStringLiteral("appBar.leading"));
        row->addSpacing(8);
        row->addWidget(back, 0, Qt::AlignVCenter);
        row->addSpacing(8);
    } else {
        row->addSpacing(16);
    }
    auto* title = new Col({.gap = 0});
    auto* name = new VText(VTextFields{.text = p ? p->name : QStringLiteral("Project"),
                                       .style = ts(this, {.size = 18, .height = 24, .weight = 600}),
                                       .maxLines = 1});
    name->setObjectName(QStringLiteral("screen.title"));
    title->add(name);
    if (p && !p->client.isEmpty()) {
        auto* client =
            new VText(VTextFields{.text = p->client,
                                  .style = ts(this, {.size = 13, .height = 18, .color = VeContext::c(this).ink2}),
                                  .maxLines = 1});
        client->setObjectName(QStringLiteral("screen.subtitle"));
        title->add(client);
    }
    row->addWidget(title, 1, Qt::AlignVCenter);
    row->addWidget(new SearchIcon, 0, Qt::AlignVCenter);
    if (p) {
        auto* chatButton = new BarButton(
            {.icon = Icon::chat_bubble_outline, .tooltip = QStringLiteral("Chat"), .onTap = [this] { chat(); }});
        chatButton->setObjectName(QStringLiteral("project.chat"));
        row->addWidget(chatButton, 0, Qt::AlignVCenter);
        auto* more =
            new BarButton({.icon = Icon::more_horiz, .tooltip = QStringLiteral("More"), .onTap = [this] { menu(); }});
        more->setObjectName(QStringLiteral("project.more"));
        row->addWidget(more, 0, Qt::AlignVCenter);
    }
    row->addSpacing(4);
    column->addWidget(bar);

    // Tab bar.
    auto* tabs = new Band(QStringLiteral("project.tabBar"), 51);
    _tabBar = tabs;
    auto* tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 0, 1);
    tabRow->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        auto* b = new TabButton(projects::tabLabels()[i], i == _index, true);
        b->setObjectName(QStringLiteral("project.tab.") + projects::tabNames()[i]);
        b->onPressed = [this, i] { setTab(i, true); };
        tabRow->addWidget(b, 1);
    }
    column->addWidget(tabs);

    // Body.
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("project.body"));
    auto* width = new MaxWidthLayout(640, Qt::AlignHCenter, holder);
    if (p) {
        QList<QWidget*> pages;
        // All four pages are made at once, because a drag can uncover a neighbour at any time.
        for (int i = 0; i < 4; ++i) {
            QWidget* tab = tabWidget(i);
            // park() hid the widget, and that lasts through a change of parent, so it must be
            // shown again.
            tab->show();
            auto* scroll = new ScrollColumn({tab}, 0, QMargins(16, 20, 16, 28), std::nullopt);
            scroll->setObjectName(QStringLiteral("project.page.") + projects::tabNames()[i]);
            pages.append(scroll);
        }
        QPointer<ProjectScreen> self = this;
        auto* swipe = new SwipePages(pages, _index, [self](int i) {
            // Waits for the event loop, because the report can come from inside the mouse filter
            // or the animation's signal, and showTab() may replace the pages. The index is
            // compared again since it may have changed meanwhile.
            if (self && i != self->_index)
                QTimer::singleShot(0, self, [self, i] {
                    if (self && i != self->_index) {
                        self->_index = i;
                        self->showTab();
                    }
                });
        });
        _pages = swipe;
        width->setWidget(swipe);
    } else {
        _pages = nullptr;
        QWidget* loaded = loadedBody();
        loaded->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        width->setWidget(loaded);
    }
    column->addWidget(holder, 1);
    return page;
}

void ProjectScreen::placeOffers()
{
    const api::models::Project* p = _value->hasValue() ? &_value->value().project : nullptr;
    const projects::TabOffers offers = projects::offersFor(_index, p, _owner);
    // The old buttons leave the layout at once, so they do not stand beside the new ones until
    // they are deleted.
    if (QWidget* old = _offers.data()) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    if (_wide) {
        // Before the "new" button's place at the end of the top bar: the open chat or that button.
        auto* holder = _topOffers.data();
        if (!holder)
            return;
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("project.offers"));
        QHBoxLayout* line = scaffold::bareRow(row);
        if (p && offers.openChat) {
            auto* open = new VeButton({.label = QStringLiteral("Open chat"),
                                       .onPressed = [this] { chat(); },
                                       .kind = Btn::grey,
                                       .icon = Icon::chat_bubble_outline});
            open->setObjectName(QStringLiteral("project.openChat"));
            open->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            line->addWidget(open, 0, Qt::AlignVCenter);
        }
        if (offers.wideNew) {
            // Copied out because `offers` ends with this call, while the tap comes later.
            const QString path = offers.wideNew->path;
            line->addSpacing(12);
            line->addWidget(
                new scaffold::TopButton({.label = offers.wideNew->label, .onTap = [this, path] { pushPath(path); }}), 0,
                Qt::AlignVCenter);
        }
        holder->layout()->addWidget(row);
        _offers = row;
        return;
    }
    // The phone shows a foot bar just for the tabs that offer one.
    if (!offers.foot || !_form)
        return;
    const QString path = offers.foot->path;
    auto* button =
        new VeButton({.label = offers.foot->label, .onPressed = [this, path] { pushPath(path); }, .icon = Icon::add});
    button->setObjectName(QStringLiteral("project.footButton"));
    auto* foot = new scaffold::FootBar({.buttons = {button}});
    foot->setObjectName(QStringLiteral("project.foot"));
    // Added last to the page's column, so it sits under the body.
    _form->layout()->addWidget(foot);
    _offers = foot;
}

QWidget* ProjectScreen::buildWide()
{
    // With no swiping pages, setTab() sets the index directly.
    _pages = nullptr;
    const api::models::Project* p = _value->hasValue() ? &_value->value().project : nullptr;

    std::optional<QString> subtitle;
    if (p) {
        QStringList parts;
        if (!p->client.isEmpty())
            parts << p->client;
        // A client X and a manager whose first name is Y give "X · Y is the manager"; without a
        // client just the second part stands.
        parts << format::firstName(p->manager.fullName) + QStringLiteral(" is the manager");
        subtitle = parts.join(QStringLiteral(" · "));
    }

    // What the tab offers there follows the tab (placeOffers).
    auto* topOffers = new QWidget;
    topOffers->setObjectName(QStringLiteral("project.topOffers"));
    scaffold::bareRow(topOffers);
    // This holder stays for the life of the frame, while placeOffers() swaps the row inside it.
    _topOffers = topOffers;

    // The tab strip.
    auto* strip = new Band(QStringLiteral("project.tabStrip"), 53);
    _tabBar = strip;
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(32, 0, 20, 1);
    stripRow->setSpacing(16);
    for (int i = 0; i < 4; ++i) {
        auto* b = new TabButton(projects::tabLabels()[i], i == _index, false);
        b->setObjectName(QStringLiteral("project.tab.") + projects::tabNames()[i]);
        b->onPressed = [this, i] { setTab(i, false); };
        stripRow->addWidget(b, 0, Qt::AlignBottom);
    }
    stripRow->addStretch(1);
    if (p) {
        auto* more =
            new BarButton({.icon = Icon::more_horiz, .tooltip = QStringLiteral("More"), .onTap = [this] { menu(); }});
        more->setObjectName(QStringLiteral("project.more"));
        stripRow->addWidget(more, 0, Qt::AlignVCenter);
    }

    QWidget* body = nullptr;
    if (p) {
        // Each tab's page is made when first shown and kept, hidden, while another shows.
        body = new QWidget;
        body->setObjectName(QStringLiteral("project.widePages"));
        scaffold::bareColumn(body);
        // Kept so that showWidePage() can add pages here as their tabs are opened.
        _widePages = body;
    } else {
        body = loadedBody();
    }

    auto* frame = new scaffold::WideFrame({
        .title = p ? p->name : QStringLiteral("Project"),
        .subtitle = subtitle,
        .actions = {topOffers},
        .banner = strip,
        .body = body,
    });
    frame->setObjectName(QStringLiteral("project.wide"));
    return frame;
}

void ProjectScreen::showWidePage()
{
    QWidget* holder = _widePages.data();
    if (!holder)
        return;
    const QString shown = QStringLiteral("project.page.") + projects::tabNames()[_index];
    QWidget* page = nullptr;
    // Just direct children are searched, so a WidePage inside a tab's own content is not hidden by
    // mistake.
    for (auto* w : holder->findChildren<WidePage*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->objectName() == shown)
            page = w;
        else
            w->hide();
    }
    // The tab has not been shown since the last build(). A page that is found needs no stale
    // check, because marks are set in build() and that makes a new, empty holder.
    if (!page) {
        QWidget* tab = tabWidget(_index);
        tab->show();
        page = new WidePage({.children = {tab}, .gap = 22});
        page->setObjectName(shown);
        holder->layout()->addWidget(page);
    }
    page->show();
}

} // namespace screens::projects
