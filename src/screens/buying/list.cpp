// The Buying tab: my requests or everyone's, as groups by stage on the phone, as a table with
// kind and stage filters on a wide window, and with the chosen request beside it at full width.
#include "screens/buying.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/reads/buying.h"
#include "data/reads/derived.h"
#include "platform/router/router.h"
#include "screens/buying/doing.h"
#include "screens/buying/parts.h"
#include "pieces/amount_text.h"
#include "screens/buying/rules.h"
#include "scaffold/rebuilding.h"
#include "scaffold/avatar.h"
#include "kit/foundation/layouts.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/marks.h"
#include "kit/chips.h"
#include "kit/loaded.h"
#include "pieces/purchase_rows.h"
#include "pieces/purchase_widgets.h"
#include "scaffold/screen.h"
#include "kit/status.h"
#include "kit/table.h"
#include "kit/text_fit.h"
#include "pieces/task_rows.h"
#include "kit/wide.h"
#include "kit/wide_layout.h"
#include "kit/foundation/text.h"
#include "platform/state/async.h"
#include "kit/foundation/icons.h"

namespace screens::buying {

namespace format = core::format;
using core::isOwnerProvider;
using namespace kit;
namespace Doing = data::Doing;
using data::reads::ceoNameProvider;
using data::reads::purchasesProvider;
using namespace kit::foundation;
using pieces::Fact;

using api::models::PurchaseCard;
using Purchases = Loaded<QList<PurchaseCard>>;

namespace {

// The layouts a rebuild chooses from. It is a plain enum because the value is passed to
// buildScreen and compared with _form as an int.
enum Form { phone = 0, wideForm = 1, full = 2 };

// The detail pane beside the table on a full-width window.
constexpr int kDetailPane = 460;

// Keeps the order of the list. An empty kind means no filter and gives back the whole list, which
// is what the "All kinds" pill stores.
QList<PurchaseCard> ofKind(const QList<PurchaseCard>& all, const QString& kind)
{
    if (kind.isEmpty())
        return all;
    QList<PurchaseCard> out;
    for (const PurchaseCard& p : all)
        if (p.kind == kind)
            out.append(p);
    return out;
}

QList<PurchaseCard> inStage(const QList<PurchaseCard>& all, const QString& stage)
{
    QList<PurchaseCard> out;
    // The buying:: prefix picks the rule that tests one status. Without it the lookup would stop
    // at this function, which has the same name, and the call would not compile.
    for (const PurchaseCard& p : all)
        if (buying::inStage(stage, p.status))
            out.append(p);
    return out;
}

// The fixed width makes the pills of the "Kind" and "Where" rows start at the same place, whatever
// the length of the label.
QWidget* filterLabel(const QWidget* context, const QString& text)
{
    VText* t = kit::text(context, text, {.size = 15, .color = VeContext::c(context).ink2}, 1);
    t->setFixedWidth(60);
    return t;
}

// Joins what identifies a list's content into one string, so that two lists can be compared
// cheaply. The order of the requests counts too. A field shown in the table must be in here, or
// come with a new updatedAt, for its change to make the rows again. rebuild() also uses it to tell
// when a new list has come after an action.
QString listSignature(const QList<PurchaseCard>& list)
{
    QString s;
    for (const PurchaseCard& p : list)
        s += p.id + u':' + p.status + u':' + p.cost + u':' + p.title + u':' + p.updatedAt.toString(Qt::ISODateWithMs)
            + u'|';
    return s;
}

} // namespace

PurchasesScreen::PurchasesScreen(QWidget* parent) : QWidget(parent)
{
    // _ref is set before the first rebuild() because that reads its state through it. The later
    // rebuilds come from the watched state or from followFull, and the last call here draws the
    // screen for the first time.
    _ref = scaffold::rebuilding(this, QStringLiteral("PurchasesScreen"), [this] { rebuild(); });
    scaffold::followFull(this, [this] { rebuild(); });
    rebuild();
}

PurchasesScreen::~PurchasesScreen() = default;

// Runs on each change and decides how much to make again. It reads the role and the choices, picks
// the query, and calls buildScreen only when the frame itself differs. The phone then gets the
// list as it came. The wider forms go on to the filters, the open request and the pane, and last
// the table, which reads the pane to mark its row.
void PurchasesScreen::rebuild()
{
    // Full is tested first, so a window that passes both tests gets the form with the pane.
    const int form = WideContext::isFull(this) ? full : WideContext::isWide(this) ? wideForm : phone;
    bool owner = false;
    std::optional<QString> whose;
    QString ceo = QStringLiteral("the CEO");
    if (_ref) {
        // A failed read of the role is not fatal: owner stays false, so the screen takes the
        // non-owner's labels and, with no stored choice, shows "My requests".
        try {
            owner = _ref->watch(isOwnerProvider);
        } catch (const std::exception& e) {
            qDebug() << "buying: no session:" << e.what();
        }
        ceo = _ref->watch(ceoNameProvider);
        whose = _ref->watch(buying::_whose);
    }
    const QString effective = buying::whoseOf(whose, owner);
    // Kept as a member because the retry button must invalidate the very query that was watched.
    // "mine" asks with "mine=true", and the other choice sends an empty query.
    _query = effective == QLatin1String("mine") ? QStringLiteral("mine=true") : QString();
    platform::state::Async<QList<PurchaseCard>> value;
    if (_ref)
        value = _ref->watch(purchasesProvider(_query));
    // While a load has no value yet, _all keeps the list that came last, so the subtitle and the
    // counts on the pills do not fall to zero in between.
    if (value.hasValue())
        _all = value.value();
    // The owner's subtitle counts what waits, whatever the filters.
    std::optional<QString> subtitle;
    if (owner) {
        int waiting = 0;
        for (const PurchaseCard& p : _all)
            waiting += p.status == QLatin1String("requested") ? 1 : 0;
        if (waiting == 1)
            subtitle = QStringLiteral("1 request waits for you");
        else if (waiting > 1)
            subtitle = QString::number(waiting) + QStringLiteral(" requests wait for you");
    }
    // The subtitle and the labels are handed over when the screen is made, so a change in them
    // needs a new one: going from 2 waiting requests to 1, for example. The phone shows no
    // subtitle, so there a new count alone leaves the screen standing.
    if (form != _form || owner != _owner || !_screen || ceo != _ceo || (form != phone && subtitle != _subtitle)) {
        _ceo = ceo;
        _subtitle = subtitle;
        buildScreen(form, owner);
    }
    // buildScreen starts the switch on the role's default. Setting it here on every pass brings
    // back a stored choice, such as an owner's "mine", after the screen was made anew.
    static_cast<pieces::Switcher<QString>*>(_whoseSwitch)->setSelected(effective);

    // The phone has no kind or stage filter, so the stored ones are not applied and the list goes
    // to the groups whole.
    if (form == phone) {
        static_cast<Purchases*>(_loaded)->setValue(value);
        return;
    }
    const QString kind = _ref ? _ref->watch(buying::_kind) : QString();
    const QString where = _ref ? _ref->watch(buying::_where) : QStringLiteral("wait");
    const std::optional<QString> chosen = _ref ? _ref->watch(buying::_openPurchase) : std::nullopt;
    // The filters get the unfiltered list, because a pill also shows the count of a kind or stage
    // that is not chosen now.
    setFilters(_all, kind, where);
    const QList<PurchaseCard> shown = inStage(ofKind(_all, kind), where);
    std::optional<QString> id;
    if (form == full && value.hasValue()) {
        id = buying::openIdOf(shown, chosen);
        // An action moved the open request to another stage: until the list comes again it
        // still stands where it was, and the pane keeps it rather than opening another.
        const int follows = _ref ? _ref->watch(buying::_follows) : 0;
        const QString all = listSignature(_all);
        // A new count means follow has run, so the present list is remembered as the old one. The
        // hold ends on the first later pass where the list differs. Say request 7 goes from "wait"
        // to "order": the filter is on "order" at once, but the old list still has 7 under "wait",
        // so it is not among the rows shown.
        if (follows != _follows) {
            _follows = follows;
            _heldList = all;
        } else if (_heldList && *_heldList != all) {
            _heldList.reset();
        }
        // The hold puts the chosen request back when openIdOf gave another or none. With nothing
        // chosen there is nothing to hold, so closing the pane works during a hold too.
        if (_heldList && chosen && id != chosen)
            id = chosen;
    }
    // The open id is part of the key because the table marks that row: opening another request
    // must make the rows again even when the list is the same.
    const QString signature = kind + u'|' + where + u'|' + (id ? *id : QString()) + u'|' + listSignature(shown);
    // This comes before the table is filled, since table() asks the pane which request is open.
    // Without a value the pane is set just once after a build, to nothing, and a later load leaves
    // the open request where it is.
    if (form == full && (value.hasValue() || !_detailShown))
        showDetail(id);
    auto* loaded = static_cast<Purchases*>(_loaded);
    if (!value.hasValue()) {
        loaded->setValue(value);
    } else if (signature != _tableKey) {
        // The rows are made again only when what they show changed.
        _tableKey = signature;
        loaded->setValue(value.withValue(shown));
    }
}

// Replaces the whole frame for the given form and role. It leaves the filters and the list empty:
// rebuild() fills them right after, in the same pass.
void PurchasesScreen::buildScreen(int form, bool owner)
{
    // The old parts are taken out of the screen first and then dropped with deleteLater, which
    // keeps them alive until control is back in the event loop. A rebuild can start from a tap on
    // one of them, and that handler must still be able to return.
    for (QWidget* w : {_whoseSwitch, static_cast<QWidget*>(_filters), static_cast<QWidget*>(_loaded)})
        if (w) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
    if (_screen) {
        _screen->hide();
        layout()->removeWidget(_screen);
        _screen->deleteLater();
    }
    _form = form;
    _owner = owner;
    // The keys describe widgets that are now gone. If they stayed, setFilters and rebuild() would
    // find nothing changed and leave the new, empty holders unfilled. The opener and the pane
    // belong to the old screen, so their pointers are cleared as well.
    _filterKey.clear();
    _opener = nullptr;
    _detailPane = nullptr;
    _detailShown = false;
    _tableKey.clear();

    auto* whose = new pieces::Switcher<QString>({.options = {{QStringLiteral("mine"), QStringLiteral("My requests")},
                                                             {QStringLiteral("all"), QStringLiteral("Everyone")}},
                                                 .selected = owner ? QStringLiteral("all") : QStringLiteral("mine"),
                                                 .onChanged = [this](const QString& v) {
                                                     if (_ref)
                                                         _ref->read(buying::_whose.notifier)->setState(v);
                                                 }});
    whose->setObjectName(QStringLiteral("purchases.whose"));
    _whoseSwitch = whose;

    // The builder reads _form when it is called, so one Loaded serves the groups and the table.
    // Only the content differs between the forms.
    auto* loaded = new Purchases({
        .builder = [this](const QList<PurchaseCard>& list) { return _form == phone ? phoneList(list) : table(list); },
        .onRetry =
            [this] {
                if (_ref)
                    _ref->invalidate(purchasesProvider(_query));
            },
    });
    loaded->setObjectName(QStringLiteral("purchases.loaded"));
    _loaded = loaded;
    // The old holder is on its way out. On the phone this stays null, which is how setFilters
    // knows that there are no filters to fill.
    _filters = nullptr;

    const QString label = owner ? QStringLiteral("New purchase") : QStringLiteral("Ask to buy");
    auto pushNew = [this] {
        if (platform::router::Router* router = wide::routerOf(this))
            router->push(QStringLiteral("/buy"));
    };
    scaffold::ScreenFields f;
    f.title = QStringLiteral("Buying");
    f.gap = 20;
    if (form == phone) {
        f.search = true;
        f.children = {whose, loaded};
        auto* ask = new VeButton({.label = label, .onPressed = pushNew, .kind = Btn::primary, .icon = Icon::add});
        ask->setObjectName(QStringLiteral("purchases.ask"));
        f.footer = new scaffold::FootBar({.buttons = {ask}});
        // Pulling down announces "purchases", the topic that purchaseTopics also names for a
        // change. The task ends at once and does not wait for the new list.
        f.onRefresh = [this]() -> QCoro::Task<> {
            if (_ref)
                Doing::changed(*_ref, {QStringLiteral("purchases")});
            co_return;
        };
    } else {
        _filters = new Holder({.hidesEmpty = true});
        _filters->setObjectName(QStringLiteral("purchases.filters"));
        auto* n = new scaffold::NewButton({.onPressed = pushNew, .label = label});
        n->setObjectName(QStringLiteral("purchases.new"));
        f.newButton = n;
        if (form == wideForm) {
            f.wideBody = new WidePage({.children = {whose, _filters, loaded}, .gap = 18});
        } else {
            whose->setFixedWidth(360);
            auto* whoseRow = buying::rowOf({whose}, 0);
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("purchases.split"));
            QHBoxLayout* h = scaffold::bareRow(row, 2);
            auto* list =
                new PaneList({.children = {whoseRow, _filters, loaded}, .gap = 18, .padding = {24, 20, 20, 32}});
            // In the full form open() is offered the path first, so a request can be shown in the
            // pane beside the list. showDetail later tells the opener which path is open.
            _opener = new Opener([this](const QString& p) { return open(p); }, std::nullopt, list);
            _opener->setObjectName(QStringLiteral("purchases.opener"));
            h->addWidget(_opener, 1);
            // The pane keeps no choice of its own. Closing it clears _openPurchase, and the next
            // rebuild() decides what it shows from the stored state.
            _detailPane = new ListDetail(
                {.name = QStringLiteral("purchases"),
                 .nothing = {.text = QStringLiteral("Choose a request to see it here."), .icon = Icon::touch_app},
                 .onClose =
                     [this] {
                         if (_ref)
                             _ref->read(buying::_openPurchase.notifier)->setState(std::nullopt);
                     },
                 .make = [](const QString& id) -> QWidget* { return new PurchaseScreen(id); }});
            // The card is the pane's 460; the area around it adds its own margins.
            const QMargins around = _detailPane->layout()->contentsMargins();
            _detailPane->setFixedWidth(kDetailPane + around.left() + around.right());
            h->addWidget(_detailPane);
            f.wideBody = row;
        }
    }
    if (form != phone)
        f.subtitle = _subtitle;
    _screen = new scaffold::Screen(f);
    layout()->addWidget(_screen);
}

// Makes the groups from scratch on each call. The titles and rows depend on _ceo and _owner, and a
// change in either makes rebuild() build a new screen, so no old name stays behind.
QWidget* PurchasesScreen::phoneList(const QList<PurchaseCard>& all)
{
    const auto groups = buying::purchaseGroups(all, _ceo, _owner);
    if (groups.isEmpty()) {
        auto* empty = new EmptyNote({.text = QStringLiteral("Nothing asked to buy yet."), .icon = Icon::shopping_cart});
        empty->setObjectName(QStringLiteral("purchases.empty"));
        return empty;
    }
    auto* col = new Col({.gap = 24});
    col->setObjectName(QStringLiteral("purchases.groups"));
    for (const auto& [title, purchases] : groups) {
        auto* card = new ListCard;
        for (const PurchaseCard& p : purchases)
            card->add(new pieces::PurchaseRow({.purchase = p, .approverName = _ceo}));
        auto* group = new Col(
            {.gap = 10, .children = {new pieces::GroupTitle({.title = title, .count = purchases.size()}), card}});
        group->setObjectName(QStringLiteral("purchases.group"));
        col->add(group);
    }
    return col;
}

// Makes the two rows of pills again, but only when something they show has changed. A tap just
// stores the choice, and the pills are drawn anew by the rebuild() that follows.
void PurchasesScreen::setFilters(const QList<PurchaseCard>& all, const QString& kind, const QString& where)
{
    if (!_filters)
        return;
    // The stage counts cover the chosen kind, the kind counts cover the whole list. With 3 project
    // and 2 general requests and "general" chosen, the Project pill still says 3 while the stages
    // share out the other 2.
    const QList<PurchaseCard> ofThisKind = ofKind(all, kind);
    auto count = [](const QList<PurchaseCard>& list) {
        return QStringLiteral(" \u00B7 ") + QString::number(list.size());
    };
    // The key holds each value the pills are made from: both choices, the CEO's name, the role and
    // the counts. A new pill or label that depends on something else needs it added here, or it
    // would go stale.
    QStringList key{kind, where, _ceo, QString::number(_owner)};
    key << count(ofKind(all, QStringLiteral("project"))) << count(ofKind(all, QStringLiteral("general")))
        << count(ofKind(all, QStringLiteral("company")));
    const QStringList stages = {QStringLiteral("wait"),     QStringLiteral("order"), QStringLiteral("way"),
                                QStringLiteral("received"), QStringLiteral("back"),  QStringLiteral("rejected"),
                                QStringLiteral("all")};
    for (const QString& s : stages)
        key << count(inStage(ofThisKind, s));
    const QString joined = key.join(u'|');
    if (joined == _filterKey)
        return;
    _filterKey = joined;

    auto setKind = [this](const QString& k) {
        if (_ref)
            _ref->read(buying::_kind.notifier)->setState(k);
    };
    auto setWhere = [this](const QString& s) {
        if (_ref)
            _ref->read(buying::_where.notifier)->setState(s);
    };
    // This helper captures by reference because it is used only during this call. The tap handler
    // inside it copies setKind and k, since it runs long after the call has ended.
    auto kindPill = [&](const QString& k, const QString& label, Icon icon) {
        auto* pill = new buying::FilterPill(k.isEmpty() ? label : label + count(ofKind(all, k)), icon, kind == k,
                                            [setKind, k] { setKind(k); });
        pill->setObjectName(QStringLiteral("purchases.kind:") + (k.isEmpty() ? QStringLiteral("all") : k));
        return pill;
    };
    auto* kinds =
        new Toolbar({.children = {kindPill(QString(), QStringLiteral("All kinds"), Icon::none),
                                  kindPill(QStringLiteral("project"), QStringLiteral("Project"), Icon::folder),
                                  kindPill(QStringLiteral("general"), QStringLiteral("General"), Icon::work),
                                  kindPill(QStringLiteral("company"), QStringLiteral("Company"), Icon::business)}});
    // Matched to stages by position: labels[i] names stages[i]. Both lists must keep the same
    // order and length, and the arrows below count on the order too.
    const QStringList labels = {_owner ? QStringLiteral("Wait for you") : QStringLiteral("Wait for ") + _ceo,
                                QStringLiteral("To order"),
                                QStringLiteral("On the way"),
                                QStringLiteral("Received"),
                                QStringLiteral("Sent back"),
                                QStringLiteral("Rejected"),
                                QStringLiteral("All")};
    auto* places = new Toolbar;
    const VeColors& c = VeContext::c(this);
    for (int i = 0; i < stages.size(); ++i) {
        const QString s = stages[i];
        auto* pill = new buying::FilterPill(labels[i] + count(inStage(ofThisKind, s)), Icon::none, where == s,
                                            [setWhere, s] { setWhere(s); });
        pill->setObjectName(QStringLiteral("purchases.where:") + s);
        places->add(pill);
        // The arrows join the first four stages into one path: wait, order, way, received. After
        // "received" an empty item sets the remaining pills apart, as they are not further steps
        // on that path.
        if (i < 3)
            places->add(new IconView(Icon::arrow_forward, 16, c.muted));
        else if (i == 3) {
            auto* gap = new QWidget;
            gap->setFixedSize(0, 1);
            places->add(gap);
        }
    }
    auto rowWith = [this](const QString& label, QWidget* pills) {
        auto* row = new QWidget;
        QHBoxLayout* h = scaffold::bareRow(row, 0);
        h->addWidget(filterLabel(this, label), 0, Qt::AlignTop);
        h->addWidget(pills, 1);
        // The label is aligned to the top so that it stays by the first line of pills when they
        // wrap, and the margin brings its text down towards theirs.
        h->itemAt(0)->widget()->setContentsMargins(0, 10, 0, 0);
        return row;
    };
    _filters->set(new Col(
        {.gap = 10, .children = {rowWith(QStringLiteral("Kind"), kinds), rowWith(QStringLiteral("Where"), places)}}));
}

// Gets the list already filtered by kind and stage, so an empty one can mean just that the filters
// match nothing, and the note is worded for that.
QWidget* PurchasesScreen::table(const QList<PurchaseCard>& shown)
{
    if (shown.isEmpty()) {
        auto* empty = new EmptyNote({.text = QStringLiteral("Nothing here."), .icon = Icon::shopping_cart});
        empty->setObjectName(QStringLiteral("purchases.empty"));
        return empty;
    }
    const VeColors& c = VeContext::c(this);
    const QList<TCol> columns = {{.label = QStringLiteral("Request")},
                                 {.label = QStringLiteral("Kind"), .width = 110},
                                 {.label = QStringLiteral("Total"), .width = 100},
                                 {.label = QStringLiteral("Where it is"), .width = 180}};
    QList<TRow> rows;
    for (const PurchaseCard& p : shown) {
        VText* title = kit::text(this, p.title, {.size = 16, .weight = 600}, 1);
        title->setObjectName(QStringLiteral("purchases.rowTitle"));
        kit::tipWhenCut(title);
        auto* who = new Fact(
            {.text = format::firstName(p.requestedBy.fullName), .avatar = scaffold::Avatar::of(p.requestedBy, 20)});
        // A narrow column cuts the name rather than breaking it over two lines.
        who->textView()->setMaxLines(1);
        kit::tipWhenCut(who->textView());
        // A company purchase says "Company" even if it has a project. Other kinds show the
        // project's name, and without a project the place is empty and no text is made for it.
        const QString place = p.kind == QLatin1String("company") ? QStringLiteral("Company")
            : p.project                                          ? p.project->name
                                                                 : QString();
        VText* placeText = place.isEmpty() ? nullptr : kit::text(this, place, {.size = 14, .color = c.ink2}, 1);
        kit::tipWhenCut(placeText);
        // The name keeps its width; the place beside it gives way first.
        auto* facts = new QWidget;
        facts->setObjectName(QStringLiteral("purchases.rowFacts"));
        auto* factsRow = new RowColumnLayout(0, facts);
        factsRow->setRowSpacing(10);
        factsRow->addWidget(who);
        if (placeText) {
            placeText->setObjectName(QStringLiteral("purchases.rowPlace"));
            factsRow->addWidget(placeText, {.stretch = 1});
        }
        auto* request = new Col({.gap = 4, .children = {title, facts}});
        // Project is the fallback: a kind other than "general" or "company" gets the project chip.
        const KindChip::Fields kf = p.kind == QLatin1String("general") ? KindChip::general
            : p.kind == QLatin1String("company")                       ? KindChip::company
                                                                       : KindChip::project;
        auto* kindCell = buying::rowOf({new KindChip(kf)}, 0);
        auto* total = pieces::amountText(this, format::money(p.cost), {.weight = 600});
        auto* where =
            new Col({.gap = 6,
                     .children = {new pieces::StopsBar({.status = p.status}),
                                  buying::rowOf({new StatusChip({.lamp = status::purchaseLampOf(p.status)})}, 0)}});
        // The whole column wide, so that every row's stops bar has one length.
        where->setSizePolicy(QSizePolicy::Expanding, where->sizePolicy().verticalPolicy());
        const QString path = buying::purchasePath(p.id);
        // The handler copies the path, because p belongs to a list that may be gone by the time of
        // the tap. Outside the full form openId() is empty, so no row is marked.
        rows.append(TRow{.cells = {request, kindCell, total, where},
                         .onTap = [this, path] { wide::openPath(this, path); },
                         .selected = openId() && *openId() == p.id,
                         .height = 92});
    }
    auto* t = new VeTable({.columns = columns, .rows = rows, .flexWidth = 220});
    t->setObjectName(QStringLiteral("purchases.table"));
    return t;
}

// Asks the pane and not _openPurchase, because the two can differ: openIdOf may settle on another
// request than the stored one, and the marked row must match what is shown.
std::optional<QString> PurchasesScreen::openId() const { return _detailPane ? _detailPane->shown() : std::nullopt; }

// Does nothing in the forms without a pane. Otherwise the opener and the pane are set together,
// the opener with the encoded path and the pane with the plain id, so that both speak of the same
// request.
void PurchasesScreen::showDetail(const std::optional<QString>& id)
{
    if (!_detailPane)
        return;
    _detailShown = true;
    if (_opener)
        _opener->setPath(id ? std::optional<QString>(buying::purchasePath(*id)) : std::nullopt);
    _detailPane->showItem(id);
}

// Turns a "/purchase/" path into a stored choice. It gives false, with nothing changed, for a path
// of another kind or when there is no state to write to.
bool PurchasesScreen::open(const QString& path)
{
    const std::optional<QString> id = wide::idIn(path, QStringLiteral("/purchase/"));
    if (!id || !_ref)
        return false;
    // Undoes the encoding of purchasePath, so "a%2Fb" is stored as "a/b" and can be compared with
    // the ids in the list. The pane is not touched here: it follows in the next rebuild().
    _ref->read(buying::_openPurchase.notifier)->setState(QUrl::fromPercentEncoding(id->toLatin1()));
    return true;
}

} // namespace screens::buying
