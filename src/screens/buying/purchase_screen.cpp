// One purchase request: where it stands, its items and facts, the project's money for those
// who see it, its bills and its history. The steps are in actions.cpp.
#include "screens/buying.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/files.h"
#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/reads/buying.h"
#include "data/reads/derived.h"
#include "data/reads/money.h"
#include "data/reads/project.h"
#include "platform/state/state.h"
#include "screens/buying/doing.h"
#include "screens/buying/parts.h"
#include "pieces/amount_text.h"
#include "screens/buying/rules.h"
#include "scaffold/detail_frame.h"
#include "pieces/sees_money.h"
#include "scaffold/avatar.h"
#include "kit/foundation/text.h"
#include "pieces/history.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/marks.h"
#include "api/models/buying.h"
#include "kit/loaded.h"
#include "pieces/purchase_widgets.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"
#include "kit/status.h"
#include "pieces/task_rows.h"
#include "kit/text_fit.h"
#include "kit/foundation/icons.h"
#include "platform/state/async.h"

namespace screens::buying {

using namespace kit;
namespace reads = data::reads;
using namespace kit::foundation;
using scaffold::Avatar;

using api::models::PurchaseDetail;

namespace {

// The four stops: circles joined by bars, each over its label and caption.
class Stops : public QWidget {
public:
    // The purchase is read only here; statusCard() builds a new widget instead of updating this
    // one. _reached counts finished stops from the left and _current is the index of the stop in
    // progress. For an approved purchase both are 2, so stops 0 and 1 are reached and stop 2,
    // Ordered, is current. For a received one _reached is 4 and _current is empty.
    Stops(const PurchaseDetail& p, const QString& ceo)
    {
        setObjectName(QStringLiteral("purchase.stops"));
        _reached = buying::reachedStops(p.status);
        _current = buying::currentStop(p.status);
        auto* row = new QHBoxLayout(this);
        // paintEvent() places the bars by quarters of the full width, so the row has no margins or
        // spacing and gives its four columns the same stretch.
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        const QList<std::pair<QString, Icon>> stops = {{QStringLiteral("Asked"), Icon::check},
                                                       {QStringLiteral("Approved"), Icon::approval},
                                                       {QStringLiteral("Ordered"), Icon::local_shipping},
                                                       {QStringLiteral("Received"), Icon::inventory_2}};
        const VeColors& c = VeContext::c(this);
        for (int i = 0; i < 4; ++i) {
            const bool reached = i < _reached;
            const bool current = _current && *_current == i;
            auto* col = new Col({.gap = 0, .crossAxis = Qt::AlignHCenter});
            auto* circle = new Circle(stops[i].second, reached, current);
            col->add(circle);
            auto* gap = new QWidget;
            gap->setFixedHeight(8);
            col->add(gap);
            VText* label =
                kit::text(this, stops[i].first,
                          {.size = 15, .weight = current ? 600 : 500, .color = reached || current ? c.ink : c.ink2}, 1);
            label->setObjectName(QStringLiteral("stop.label"));
            col->add(label);
            const QString caption = buying::stopCaption(i, p, ceo);
            if (!caption.isEmpty()) {
                VText* cap = kit::text(this, caption, {.size = 13, .height = 18, .color = c.ink2}, 2);
                cap->setObjectName(QStringLiteral("stop.caption"));
                col->add(cap);
            }
            row->addWidget(col, 1, Qt::AlignTop);
        }
        kit::onThemeChange(this, [this] { update(); });
    }
    int reached() const { return _reached; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const VeColors& c = VeContext::c(this);
        QPainter p(this);
        // Each bar runs from 20 right of one circle's centre to 20 left of the next, which clears
        // the circle's radius of 17 and its pen. At a width of 400 a column is 100 and the first
        // bar spans x 70 to 130. The 18 is half the circle widget's height of 36, and 1.5 is half
        // the bar's thickness.
        const qreal w = width() / 4.0;
        for (int i = 1; i < 4; ++i) {
            const QRectF bar(w * (i - 1) + w / 2 + 20, 18 - 1.5, w - 40, 3);
            // Bar i leads into stop i, so it takes the done colour once that stop is reached: with
            // two reached, bar 1 is done and bars 2 and 3 stay plain.
            p.fillRect(bar, i < _reached ? c.lamp(QStringLiteral("done")).dot : c.line);
        }
    }

private:
    // Draws one stop in one of three looks. Reached is tested before current, so a stop that is
    // both would be drawn as reached, with a check mark in place of its own icon.
    class Circle : public QWidget {
    public:
        Circle(Icon icon, bool reached, bool current) : _icon(icon), _reached(reached), _current(current)
        {
            setFixedSize(44, 36);
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            const VeColors& c = VeContext::c(this);
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF r(5, 1, 34, 34);
            Icon icon = _icon;
            QColor ink = c.ink2;
            if (_reached) {
                const QColor done = c.lamp(QStringLiteral("done")).dot;
                p.setPen(QPen(done, 2));
                p.setBrush(done);
                icon = Icon::check;
                ink = Qt::white;
            } else if (_current) {
                const QColor wait = c.lamp(QStringLiteral("waiting")).dot;
                QColor halo = wait;
                halo.setAlphaF(0.3);
                p.setPen(Qt::NoPen);
                p.setBrush(halo);
                // The halo grows the circle by 4 on each side to 42 by 42, but the widget is only
                // 36 high. Cutting the rectangle down first gives a whole ellipse, 42 wide and 36
                // high, rather than a circle cut flat at top and bottom.
                p.drawEllipse(r.adjusted(-4, -4, 4, 4).intersected(QRectF(rect())));
                p.setPen(QPen(wait, 2));
                p.setBrush(wait);
                ink = Qt::white;
            } else {
                p.setPen(QPen(c.strongLine, 2));
                p.setBrush(c.surface);
            }
            p.drawEllipse(r);
            drawIcon(p, icon, QRectF(13, 9, 18, 18), ink, 18);
        }

    private:
        Icon _icon;
        bool _reached, _current;
    };

    int _reached = 0;
    std::optional<int> _current;
};

// A kind other than general and company falls to project.
KindChip::Fields kindChipOf(const QString& kind)
{
    if (kind == QLatin1String("general"))
        return KindChip::general;
    if (kind == QLatin1String("company"))
        return KindChip::company;
    return KindChip::project;
}

// Gives the place shown beside the purchase number. A company purchase gets a fixed word even if
// it carries a project; the others use the project's name, or an empty text when there is none.
QString placeName(const api::models::PurchaseCard& p)
{
    if (p.kind == QLatin1String("company"))
        return QStringLiteral("Company");
    return p.project ? p.project->name : QString();
}

} // namespace

PurchaseScreen::PurchaseScreen(QString id, QWidget* parent)
    : DetailScreen({.title = QStringLiteral("Buying"), .name = QStringLiteral("purchase")}, parent), _id(std::move(id))
{
    setObjectName(QStringLiteral("PurchaseScreen"));
    start();
}

// Does nothing until rebuild() has stored a purchase, as the menu is made from it.
void PurchaseScreen::openMore()
{
    if (_purchase)
        menu(*_purchase);
}

// Invalidates the purchase read that rebuild() watches; the reads of events, project and finance
// are not touched here.
void PurchaseScreen::retry()
{
    if (_ref)
        _ref->invalidate(reads::purchaseProvider(_id));
}

PurchaseScreen::~PurchaseScreen() = default;

// Gathers the data in steps: the purchase, then its events and project, then the finance. The
// members are filled before the value goes to _loaded, because the cards made in fill() read
// _events, _project, _finance, _ceo and _me directly. _purchase is only overwritten by a new
// value, so the footer and the More button keep to the last purchase read while a later read has
// no value.
void PurchaseScreen::rebuild()
{
    if (!_ref)
        return;
    platform::state::Async<PurchaseDetail> value;
    try {
        _me = _ref->watch(core::myIdProvider);
        _owner = _ref->watch(core::isOwnerProvider);
        _ceo = _ref->watch(reads::ceoNameProvider);
        value = _ref->watch(reads::purchaseProvider(_id));
        if (value.hasValue()) {
            const PurchaseDetail& p = value.value();
            _purchase = p;
            const auto events = _ref->watch(reads::purchaseEventsProvider(_id));
            // Without a value here only the history is left out; the rest of the screen does not
            // wait for the events.
            _events = events.hasValue() ? std::optional(events.value()) : std::nullopt;
            // Cleared each time a purchase is read, so figures from an earlier pass do not stay
            // when the project or the right to see its money is gone.
            _project.reset();
            _finance.reset();
            if (p.project && !p.project->id.isEmpty()) {
                const auto project = _ref->watch(reads::projectProvider(p.project->id));
                if (project.hasValue())
                    _project = project.value();
                // Those who may not see the money never ask for it.
                if (buying::asksFinance(p, _owner) && _project && pieces::seesMoney(*_project, _owner)) {
                    const auto finance = _ref->watch(reads::financeProvider(p.project->id));
                    if (finance.hasValue())
                        _finance = finance.value();
                }
            }
        }
    } catch (...) {
        // A throw from one of the reads becomes the error of the whole screen value, even if the
        // purchase itself was read.
        value = platform::state::Async<PurchaseDetail>().withError(std::current_exception());
    }
    _loaded->setValue(value);
    _more->setVisible(_purchase && buying::showsMore(_purchase->allowedActions.value_or(QStringList())));
    if (_purchase) {
        // The footer is replaced only when one of these four values changes, so a refresh that
        // alters other parts of the purchase leaves the present footer widget in place. A footer
        // that comes to depend on another value needs that value here too, or it goes stale.
        const FootShown shown{
            .rule =
                buying::footerRule(_purchase->allowedActions.value_or(QStringList()), _purchase->requestedBy.id == _me),
            .cost = _purchase->cost,
            .ceo = _ceo,
            .requester = _purchase->requestedBy.fullName,
        };
        if (shown != _footShown) {
            _footShown = shown;
            _footHolder->set(footer(*_purchase));
        }
    }
}

// Builds the sections anew from the purchase and swaps them in as one column, while the holder
// stays in the body between calls. moneyCard() and history() return null when they have nothing to
// show.
void PurchaseScreen::fill(Col* body, const PurchaseDetail& p)
{
    // A new body (after an error) gets a new slot.
    if (!_sections || _sections->parentWidget() != body) {
        _sections = new Holder({.hidesEmpty = true});
        _sections->setObjectName(QStringLiteral("purchase.sections"));
        body->add(_sections);
    }
    auto* sections = new Col({.gap = 20});
    sections->add(heading(p));
    sections->add(statusCard(p));
    sections->add(items(p));
    sections->add(facts(p));
    sections->add(moneyCard(p));
    sections->add(bills(p));
    sections->add(history());
    _sections->set(sections);
}

// The status chip uses the same statusText() as statusCard(), so the two agree. The note on who
// asked is left out when the user is the requester.
QWidget* PurchaseScreen::heading(const PurchaseDetail& p)
{
    const VeColors& c = VeContext::c(this);
    auto* kind = new KindChip(kindChipOf(p.kind));
    kind->setObjectName(QStringLiteral("purchase.kind"));
    VText* place = kit::text(this, placeName(p) + QStringLiteral(" \u00B7 P-") + QString::number(p.number.value_or(0)),
                             {.size = 14, .color = c.ink2}, 1);
    place->setObjectName(QStringLiteral("purchase.place"));
    VText* title = kit::text(this, p.title, {.size = 26, .height = 32, .weight = 600});
    title->setObjectName(QStringLiteral("purchase.title"));
    const buying::StatusText st = buying::statusText(p, _ceo, _me);
    auto* chip = new StatusChip({.lamp = st.lamp, .large = true});
    chip->setObjectName(QStringLiteral("purchase.status"));
    QWidget* asked = nullptr;
    if (p.requestedBy.id != _me) {
        asked = new pieces::Fact({.text = core::format::firstName(p.requestedBy.fullName) + QStringLiteral(" asked ")
                                      + core::format::nearDay(p.createdAt).toLower(),
                                  .avatar = Avatar::of(p.requestedBy, 22)});
        asked->setObjectName(QStringLiteral("purchase.asked"));
    }
    auto* lamps = new QWidget;
    auto* flow = new FlowLayout(10, 8, lamps);
    flow->addWidget(chip);
    if (asked)
        flow->addWidget(asked);
    return new Col({.gap = 10, .children = {buying::rowOf({kind, place}, 10), title, lamps}});
}

QWidget* PurchaseScreen::statusCard(const PurchaseDetail& p)
{
    const VeColors& c = VeContext::c(this);
    const buying::StatusText st = buying::statusText(p, _ceo, _me);
    auto* top = new QWidget;
    QHBoxLayout* h = scaffold::bareRow(top, 12);
    h->addWidget(new StatusLamp({.word = st.lamp.word, .size = 44}), 0, Qt::AlignTop);
    VText* headline = kit::text(this, st.headline, {.size = 18, .height = 24, .weight = 600});
    headline->setObjectName(QStringLiteral("purchase.headline"));
    VText* next = nullptr;
    // A rejected or cancelled purchase without a reason gets no such line: quoted() leaves the
    // empty reason empty, and no label is made.
    if (!st.next.isEmpty()) {
        next = kit::text(this, st.next, {.size = 15, .color = c.ink2});
        next->setObjectName(QStringLiteral("purchase.next"));
    }
    h->addWidget(new Col({.gap = 2, .children = {headline, next}}), 1);
    auto* col = new Col({.gap = 16, .children = {top}});
    // reachedStops() gives 1 for these two statuses, so the stops would show Asked as done and say
    // nothing of how the request ended.
    if (p.status != QLatin1String("rejected") && p.status != QLatin1String("cancelled"))
        col->add(new Stops(p, _ceo));
    auto* card = new VeCard({.child = col});
    card->setObjectName(QStringLiteral("purchase.statusCard"));
    return card;
}

QWidget* PurchaseScreen::items(const PurchaseDetail& p)
{
    const VeColors& c = VeContext::c(this);
    std::optional<qint64> count;
    if (p.lines.size() >= 2)
        count = p.lines.size();
    auto* title = new pieces::GroupTitle({.title = QStringLiteral("Items"), .count = count});
    title->setObjectName(QStringLiteral("purchase.itemsTitle"));
    auto* card = new ListCard;
    card->setObjectName(QStringLiteral("purchase.items"));
    for (const api::models::PurchaseLine& l : p.lines) {
        QStringList parts{buying::howManyText(l.quantity, l.unit)};
        if (!l.specification.isEmpty())
            parts << l.specification;
        if (l.materialLine)
            parts << QStringLiteral("from the project\u2019s list");
        auto* row = new VeRow(
            {.title = l.item,
             .subtitle = parts.join(QStringLiteral(" \u00B7 ")),
             .trailing = pieces::amountText(this, core::format::money(l.estimatedCost), {.size = 16, .weight = 600}),
             .chevron = false});
        row->setObjectName(QStringLiteral("purchase.line"));
        card->add(row);
    }
    // An actual cost turns the last row from Total into Bill amount and moves the estimate to the
    // subtitle. The amount itself comes from p.cost in both cases.
    const bool billed = p.actualCost.has_value();
    std::optional<QString> sub;
    if (billed)
        sub = QStringLiteral("Asked for ") + core::format::money(p.estimatedCost);
    auto* total = new VeRow(
        {.title = billed ? QStringLiteral("Bill amount") : QStringLiteral("Total"),
         .subtitle = sub,
         .trailing = pieces::amountText(this, core::format::money(p.cost), {.size = 18, .weight = 600, .color = c.ink}),
         .chevron = false,
         .titleWeight = 600});
    total->setObjectName(QStringLiteral("purchase.total"));
    card->add(total);
    return new Col({.gap = 10, .children = {title, card}});
}

QWidget* PurchaseScreen::facts(const PurchaseDetail& p)
{
    const VeColors& c = VeContext::c(this);
    // Makes one row of icon, label and value. The fixed label width of 92 lines up the values of
    // separate rows, which share no grid. Capturing by reference works because the lambda is
    // called only within this method.
    auto factRow = [&](Icon icon, const QString& label, const QString& value) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("fact:") + label);
        QHBoxLayout* h = scaffold::bareRow(row);
        h->setContentsMargins(0, 8, 0, 8);
        h->addWidget(new IconView(icon, 20, c.ink2), 0, Qt::AlignTop);
        h->addSpacing(12);
        VText* l = kit::text(this, label, {.size = 15, .color = c.ink2}, 1);
        l->setFixedWidth(92);
        h->addWidget(l, 0, Qt::AlignTop);
        VText* v = kit::text(this, value, {.size = 16, .weight = 600});
        v->setObjectName(QStringLiteral("fact.value"));
        h->addWidget(v, 1);
        return row;
    };
    auto* col = new Col;
    // Date and vendor keep their rows with a fallback text when the value is missing; order number
    // and note are dropped when empty.
    col->add(factRow(Icon::calendar_today, QStringLiteral("Needed by"),
                     p.neededBy ? core::format::day(*p.neededBy) : QStringLiteral("No date")));
    col->add(factRow(Icon::business, QStringLiteral("Vendor"),
                     p.vendor.value_or(QString()).isEmpty() ? QStringLiteral("Not sure") : *p.vendor));
    if (!p.orderReference.isEmpty())
        col->add(factRow(Icon::local_offer, QStringLiteral("Order no."), p.orderReference));
    if (!p.description.isEmpty())
        col->add(factRow(Icon::chat_bubble_outline, QStringLiteral("Note"), p.description));
    auto* card = new VeCard({.child = col, .padding = {16, 6, 16, 6}});
    card->setObjectName(QStringLiteral("purchase.facts"));
    return card;
}

// Returns null when rebuild() stored no project or no finance, or when the user may not see the
// project's money.
QWidget* PurchaseScreen::moneyCard(const PurchaseDetail& p)
{
    if (!_finance || !_project || !pieces::seesMoney(*_project, _owner))
        return nullptr;
    // Committed money counts as spent here. With 4000 spent, 1000 committed and a request costing
    // 250, the card shows 5000 and, while the status is still requested, 5250 after it.
    const core::money::Amount spent =
        core::money::Amount::of(_finance->spent) + core::money::Amount::of(_finance->committed);
    auto* col = new Col({.gap = 8});
    col->add(kit::text(this, _project->name + QStringLiteral(" money"), {.size = 16, .weight = 600}));
    col->add(new Kv({.label = QStringLiteral("Project value (client\u2019s order)"),
                     .value = core::format::money(_finance->poValue),
                     .strong = true}));
    col->add(
        new Kv({.label = QStringLiteral("Spent so far"), .value = core::format::money(spent.text()), .strong = true}));
    if (p.status == QLatin1String("requested")) {
        auto* after = new Kv({.label = QStringLiteral("After this request"),
                              .value = core::format::money((spent + core::money::Amount::of(p.cost)).text()),
                              .strong = true});
        after->setObjectName(QStringLiteral("purchase.after"));
        col->add(after);
    }
    auto* card = new VeCard({.child = col});
    card->setObjectName(QStringLiteral("purchase.money"));
    return card;
}

QWidget* PurchaseScreen::bills(const PurchaseDetail& p)
{
    const VeColors& c = VeContext::c(this);
    LinkText* add = nullptr;
    // A rejected or cancelled purchase gets no link to add a bill; a received one still does.
    if (p.status != QLatin1String("rejected") && p.status != QLatin1String("cancelled")) {
        // The purchase is captured by value: p refers to the caller's object, and the tap comes
        // after this method has returned.
        add = new LinkText({.text = QStringLiteral("+ Add the bill"), .onTap = [this, p] { addBill(p); }});
        add->setObjectName(QStringLiteral("purchase.addBill"));
    }
    auto* col =
        new Col({.gap = 10,
                 .children = {new pieces::GroupTitle({.title = QStringLiteral("Bills and photos"), .trailing = add})}});
    if (!p.attachments.isEmpty()) {
        auto* card = new ListCard;
        card->setObjectName(QStringLiteral("purchase.files"));
        for (const api::models::PurchaseAttachment& a : p.attachments) {
            const QString sub = (a.isBill ? QStringLiteral("Bill \u00B7 ") : QString()) + core::format::day(a.createdAt)
                + QStringLiteral(" \u00B7 ") + core::format::fileSize(a.file.size);
            // Copied for the tap handler, which runs after the loop variable is gone.
            const api::models::StoredFile file = a.file;
            auto* row =
                new VeRow({.title = a.file.name,
                           .subtitle = sub,
                           .leading = new IconTile({.icon = Icon::receipt, .tone = QStringLiteral("grey"), .size = 40}),
                           .trailing = new IconView(Icon::download, 22, c.ink2),
                           .onTap = [this, file] { openFile(file); }});
            kit::fileNameRow(row);
            row->setObjectName(QStringLiteral("purchase.file"));
            card->add(row);
        }
        col->add(card);
    }
    return col;
}

// Returns null until events have been read, and also for an empty list, so the title does not
// stand over nothing.
QWidget* PurchaseScreen::history()
{
    if (!_events || _events->isEmpty())
        return nullptr;
    QList<pieces::HistoryItem> items;
    // Walks from the last event to the first, so the list shows them in the reverse of the order
    // the read gave.
    for (auto it = _events->crbegin(); it != _events->crend(); ++it)
        items.append({.who = it->actor, .text = buying::eventLine(*it, _me), .at = it->createdAt, .quote = it->note});
    auto* list = new pieces::HistoryList({.items = items});
    list->setObjectName(QStringLiteral("purchase.history"));
    return new Col({.gap = 10, .children = {new pieces::GroupTitle({.title = QStringLiteral("What happened")}), list}});
}

namespace {
// Takes both arguments by value: a coroutine keeps its own copies across the co_await, where a
// reference could outlive its target. The shared reference thus lives until the file has been
// dealt with.
QCoro::Task<> openStored(std::shared_ptr<platform::state::ConsumerRef> ref, api::models::StoredFile file)
{
    co_await core::files::openStoredFile(*ref, std::move(file));
}
} // namespace

QCoro::Task<> PurchaseScreen::openFile(api::models::StoredFile file)
{
    // A reference of its own: the download may outlive the screen.
    const std::shared_ptr<platform::state::ConsumerRef> ref = scaffold::detached();
    if (!ref)
        co_return;
    // This lambda is no coroutine itself; it passes copies to openStored(), so the running
    // download does not lean on the lambda's captures.
    kit::Action open = [ref, file] { return openStored(ref, file); };
    co_await kit::attempt(this, open);
}

} // namespace screens::buying
