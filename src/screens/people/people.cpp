/*
 * Shows who belongs to the company and lets the owner admit, promote or remove people. rebuild()
 * reads the session, members, join requests and projects from one state link and builds the
 * content anew, into one of two holders depending on the width. A tap on a member runs open(),
 * which offers the actions that actionsFor() allows and asks for confirmation before a write that
 * changes the company. After such a write, or a decision on a join request, changed() marks the
 * data as out of date and reloads the session, which leads back to rebuild().
 */
#include "screens/people/people.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "core/api.h"
#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/reads/org.h"
#include "data/reads/people.h"
#include "data/writes/people.h"
#include "platform/state/state.h"
#include "kit/holder.h"
#include "pieces/avatar.h"
#include "kit/cols.h"
#include "kit/kit.h"
#include "pieces/rebuilding.h"
#include "pieces/screen.h"
#include "kit/sheets.h"
#include "kit/table.h"
#include "kit/wide.h"
#include "kit/wide_layout.h"

namespace screens::people {

using namespace core;
using namespace kit;
using namespace data;
using namespace data::reads;
using namespace kit::foundation;
using namespace pieces;

// Puts owners first and orders the rest by name: Bo, Al and the owner Cy come out as Cy, Al, Bo.
// The list is taken by value, so the caller's order is untouched, and the stable sort keeps
// members with equal names in the order they came.
QList<api::models::Membership> sorted(QList<api::models::Membership> members)
{
    std::stable_sort(members.begin(), members.end(),
                     [](const api::models::Membership& a, const api::models::Membership& b) {
                         const bool ao = a.role == QLatin1String("owner");
                         const bool bo = b.role == QLatin1String("owner");
                         if (ao != bo)
                             return ao;
                         // Compares character codes, not the rules of a language, so "Zoe" comes
                         // before "adam".
                         return QString::compare(a.user.fullName, b.user.fullName, Qt::CaseSensitive) < 0;
                     });
    return members;
}

// Describes a member's part in the active projects. The three tests are independent, so one
// project can count under several jobs. An owner who manages Roof and Yard gets "Owner · Manager
// of Roof and Yard"; a member without a role or job gets "No job on a project".
QString jobs(const api::models::Membership& member, const QList<api::models::Project>& projects)
{
    const QString& id = member.user.id;
    QStringList managed;
    int helping = 0, checking = 0;
    for (const api::models::Project& p : projects) {
        if (p.status != QLatin1String("active"))
            continue;
        // Without the first test, a member with an empty id would match a project whose manager id
        // is empty too.
        if (!id.isEmpty() && p.manager.id == id)
            managed << p.name;
        // Counts projects, not entries: a person listed twice among the helpers of one project
        // adds 1.
        if (std::any_of(p.helpers.begin(), p.helpers.end(),
                        [&](const api::models::UserBrief& u) { return u.id == id; }))
            ++helping;
        if (p.checker && p.checker->id == id)
            ++checking;
    }
    QStringList pieces;
    if (member.role == QLatin1String("owner"))
        pieces << QStringLiteral("Owner");
    if (!managed.isEmpty())
        pieces << QStringLiteral("Manager of ") + managed.join(QStringLiteral(" and "));
    // The word is capitalised when it opens the line and small after another piece, and the same
    // holds for the checker below.
    if (helping > 0)
        pieces << (pieces.isEmpty() ? QStringLiteral("Helper") : QStringLiteral("helper")) + QStringLiteral(" on ")
                + format::count(helping, QStringLiteral("project"));
    if (checking > 0)
        pieces << (pieces.isEmpty() ? QStringLiteral("Checker") : QStringLiteral("checker")) + QStringLiteral(" of ")
                + format::count(checking, QStringLiteral("project"));
    return pieces.isEmpty() ? QStringLiteral("No job on a project") : pieces.join(QStringLiteral(" · "));
}

// The owner's actions are for other people's rows. On their own row the owner gets what an
// employee gets, the mail action, and so cannot remove or replace themselves from here. open()
// compares these words, so both places have to change together.
QStringList actionsFor(bool owner, bool self)
{
    if (owner && !self)
        return {QStringLiteral("numbers"), QStringLiteral("owner"), QStringLiteral("remove")};
    return {QStringLiteral("mail")};
}

namespace {

// A value still loading or failed counts as the fallback, so the requests and the job texts appear
// later without holding up the members.
template<class T>
T valueOr(const platform::state::Async<T>& a, T fallback = {})
{
    return a.hasValue() ? a.value() : fallback;
}

} // namespace

PeopleScreen::PeopleScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PeopleScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _body = new Holder;
    _wideBody = new Holder;
    // The members and the company code stand side by side (360 + 24 + 340): wider than the
    // scaffold's column of children, so the wide form has a page of its own.
    column->addWidget(new Screen(
        {.title = QStringLiteral("People"), .children = {_body}, .wideBody = new WidePage({.children = {_wideBody}})}));
    _wide = WideContext::isWide(this);
    // A change of width needs a full rebuild() and not just a move of widgets, because the wide
    // form also watches the projects and shows a table instead of rows.
    kit::followWide(this, [this](bool wide) {
        _wide = wide;
        rebuild();
    });
    _ref = scaffold::link(this, [this] { rebuild(); });
    rebuild();
}

PeopleScreen::~PeopleScreen() = default;

namespace {

// Holds the session's controller until its reload ends.
QCoro::Task<> reloadSession(std::shared_ptr<SessionController> session) { co_await session->reload(); }

} // namespace

// Runs after a write has succeeded. The session is reloaded as well as the lists, because
// rebuild() takes the company code from it. The reload is not awaited; reloadSession() takes the
// controller by value and so keeps it alive until the end.
void PeopleScreen::changed()
{
    if (!_ref)
        return;
    Doing::changed(*_ref, {QStringLiteral("org"), QStringLiteral("inbox")});
    reloadSession(_ref->read(sessionProvider.notifier));
}

void PeopleScreen::rebuild()
{
    if (!_ref)
        return;
    const SessionState session = _ref->watch(sessionProvider);
    const bool owner = _ref->watch(isOwnerProvider);
    const platform::state::Async<QList<api::models::Membership>> members = _ref->watch(membersProvider);
    // The requests are watched for an owner alone. For anybody else the provider is not touched
    // and the list is empty, which leaves the section out.
    const QList<api::models::JoinRequest> asking =
        owner ? valueOr(_ref->watch(joinRequestsProvider)) : QList<api::models::JoinRequest>{};
    // The projects feed the jobs column, which exists in the wide table alone, so the narrow form
    // does not ask for them.
    const QList<api::models::Project> projects =
        _wide ? valueOr(_ref->watch(projectsProvider(QStringLiteral("active")))) : QList<api::models::Project>{};

    QWidget* code = nullptr;
    if (owner && session.org && session.org->joinCode)
        code = codeCard(*session.org->joinCode);
    QWidget* req = asking.isEmpty() ? nullptr : requests(asking);

    // The builder keeps its own copy of the projects, since it may run after this method has
    // returned. It reads _wide when it runs.
    auto* loaded = new Loaded<QList<api::models::Membership>>({
        .value = members,
        .builder = [this, projects](
                       const QList<api::models::Membership>& list) { return this->members(list, _wide, projects); },
        .onRetry =
            [this] {
                if (_ref)
                    _ref->invalidate(membersProvider);
            },
    });
    loaded->setObjectName(QStringLiteral("people.members"));

    if (_wide) {
        QList<ColSpec> specs{ColSpec{.children = {req, loaded}, .gap = 22}};
        // Without a code there is no second column at all, so the members do not stand beside an
        // empty strip of 340.
        if (code)
            specs.append(ColSpec{.children = {code}, .width = 340, .gap = 22});
        _wideBody->set(new Cols({.specs = specs, .gap = 24, .minFlexWidth = 360}));
        _body->set(nullptr);
    } else {
        // In one column the code comes first, then the requests, then the members. The other
        // holder is emptied so that old widgets do not stay in the form that is out of use.
        _body->set(new Col({.gap = 20, .children = {code, req, loaded}}));
        _wideBody->set(nullptr);
    }
}

QWidget* PeopleScreen::codeCard(const QString& code)
{
    auto* col = new Col({.gap = 10});
    // The style comes from a lambda called on the spot, because the letter spacing is set on the
    // result of ts() and not passed to it.
    col->add(new VText(VTextFields{.text = QStringLiteral("COMPANY CODE"), .style = [&] {
                                       TextStyle s =
                                           ts(this, {.size = 12, .weight = 600, .color = VeContext::c(this).muted});
                                       s.letterSpacing = 0.8;
                                       return s;
                                   }()}));
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    TextStyle mono = ts(this, {.size = 28, .height = 36, .weight = 600});
    mono.families = {QStringLiteral("IBM Plex Mono"), QStringLiteral("Consolas"), QStringLiteral("Roboto Mono"),
                     QStringLiteral("monospace")};
    mono.letterSpacing = 2;
    // Beside the members the card is 340 wide: a long code shrinks to fit, never cut.
    auto* text = new VText(VTextFields{.text = code, .style = mono, .maxLines = 1, .scaleDown = true});
    text->setObjectName(QStringLiteral("people.code"));
    line->addWidget(text, 1, Qt::AlignVCenter);
    auto* copy =
        new VeButton({.label = QStringLiteral("Copy"), .kind = Btn::grey, .icon = Icon::content_copy, .height = 40});
    copy->setObjectName(QStringLiteral("people.copyCode"));
    copy->setFixedWidth(96);
    copy->setOnPressed([copy, code] {
        QGuiApplication::clipboard()->setText(code);
        kit::toast(copy, QStringLiteral("Code copied"));
    });
    line->addWidget(copy, 0, Qt::AlignVCenter);
    col->add(row);
    auto* renew = new LinkText({.text = QStringLiteral("Make a new code"), .onTap = [this] { rotate(); }});
    renew->setObjectName(QStringLiteral("people.newCode"));
    // The stretch takes the rest of the line, so the link keeps to the left and is not drawn out
    // across the card.
    auto* left = new QWidget;
    auto* l = new QHBoxLayout(left);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(renew);
    l->addStretch(1);
    col->add(left);
    auto* card = new VeCard({.child = col});
    card->setObjectName(QStringLiteral("people.codeCard"));
    return card;
}

// Asks first, then replaces the code. The api, the session controller and the company id are
// collected before the request, so the action does not touch the screen. The reload inside the
// action is what brings the new code to rebuild() and so onto the card.
QCoro::Task<> PeopleScreen::rotate()
{
    const QPointer<PeopleScreen> self(this);
    sheets::ConfirmOptions options{.about = QStringLiteral("The old code stops working at once.")};
    if (!co_await sheets::confirm(this, QStringLiteral("Make a new code"), QStringLiteral("Make a new code?"), options))
        co_return;
    if (!self || !_ref)
        co_return;
    std::shared_ptr<Api> api = Doing::api(*_ref);
    std::shared_ptr<SessionController> session = _ref->read(sessionProvider.notifier);
    const QString org = _ref->read(orgIdProvider);
    kit::Action act = [api, session, org]() -> QCoro::Task<> {
        co_await writes::people::rotateJoinCode(api, org);
        co_await session->reload();
    };
    co_await kit::attempt(this, act, QStringLiteral("New code made"));
}

// Builds a card for each request. rebuild() calls it with a list that is not empty, so the title
// has a count of at least 1.
QWidget* PeopleScreen::requests(const QList<api::models::JoinRequest>& list)
{
    auto* col = new Col({.gap = 10});
    col->setObjectName(QStringLiteral("people.requests"));
    col->add(new SectionTitle({.title = QStringLiteral("Asking to join · ") + QString::number(list.size())}));
    for (const api::models::JoinRequest& r : list) {
        auto* who = new QWidget;
        auto* row = new QHBoxLayout(who);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(Avatar::of(r.user, 32), 0, Qt::AlignTop);
        auto* texts = new Col({.gap = 2});
        texts->add(new VText(VTextFields{.text = r.user.fullName, .style = ts(this, {.size = 16, .weight = 600})}));
        texts->add(new VText(VTextFields{.text = r.user.email + QStringLiteral(" · asked ") + format::ago(r.createdAt),
                                         .style = ts(this, {.size = 14, .color = VeContext::c(this).muted})}));
        row->addWidget(texts, 1);
        // Makes the action for a button while the card is being built, not at the press, so the
        // api and the company id are those of that moment. It is called twice for each request,
        // with true for Approve and false for Reject. Without a state link it returns an empty
        // action.
        auto decide = [this, r](bool approve) -> kit::Action {
            if (!_ref)
                return {};
            std::shared_ptr<Api> api = Doing::api(*_ref);
            const QString org = _ref->read(orgIdProvider);
            const QPointer<PeopleScreen> self(this);
            return [api, org, id = r.id, approve, self]() -> QCoro::Task<> {
                if (approve)
                    co_await writes::people::approveRequest(api, org, id);
                else
                    co_await writes::people::rejectRequest(api, org, id);
                // Reached when the write did not throw, so a failed decision leaves the lists as
                // they are. The test is needed because the screen may have closed during the
                // request.
                if (self)
                    self->changed();
            };
        };
        auto* approve = new ActionButton({.label = QStringLiteral("Approve"),
                                          .onPressed = decide(true),
                                          .done = format::firstName(r.user.fullName) + QStringLiteral(" is in"),
                                          .kind = Btn::primary});
        approve->setObjectName(QStringLiteral("people.approve:") + r.id);
        auto* reject = new ActionButton({.label = QStringLiteral("Reject"),
                                         .onPressed = decide(false),
                                         .done = QStringLiteral("Rejected"),
                                         .kind = Btn::grey});
        reject->setObjectName(QStringLiteral("people.reject:") + r.id);
        auto* card = new ActionCard({.content = who, .actions = new Two({.first = approve, .second = reject})});
        card->setObjectName(QStringLiteral("people.request:") + r.id);
        col->add(card);
    }
    return col;
}

// Shows the same members in two forms: rows in a card when narrow, a table with a jobs column when
// wide. Both use the order from people::sorted() and the same tap handler, so a change to what a
// tap does belongs in open().
QWidget* PeopleScreen::members(const QList<api::models::Membership>& list, bool wide,
                               const QList<api::models::Project>& projects)
{
    const QList<api::models::Membership> inOrder = people::sorted(list);
    auto* col = new Col({.gap = 10});
    col->add(new SectionTitle({.title = QStringLiteral("In the company · ") + QString::number(list.size())}));
    const QPointer<PeopleScreen> self(this);
    // Copies the member into the handler, because the list is gone by the time of a tap, and tests
    // the screen before calling open().
    auto tap = [self](const api::models::Membership& m) {
        return [self, m] {
            if (self)
                self->open(m);
        };
    };
    // A function and not one shared chip, because a widget can have one parent and several rows
    // may need it.
    auto ownerChip = [] { return new VeChip({.text = QStringLiteral("Owner"), .tone = QStringLiteral("amber")}); };
    if (!wide) {
        auto* card = new ListCard;
        for (const api::models::Membership& m : inOrder) {
            const bool isOwner = m.role == QLatin1String("owner");
            // The owner's chip takes the place of the arrow at the end of the row, but the row can
            // still be tapped.
            auto* row = new VeRow({.title = m.user.fullName,
                                   .subtitle = m.user.email,
                                   .leading = Avatar::of(m.user, 32),
                                   .trailing = isOwner ? ownerChip() : nullptr,
                                   .onTap = tap(m),
                                   .chevron = !isOwner});
            row->setObjectName(QStringLiteral("people.member:") + m.id);
            card->add(row);
        }
        col->add(card);
        return col;
    }
    QList<TRow> rows;
    for (const api::models::Membership& m : inOrder) {
        const bool isOwner = m.role == QLatin1String("owner");
        auto* person = new QWidget;
        auto* line = new QHBoxLayout(person);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        line->addWidget(Avatar::of(m.user, 32), 0, Qt::AlignVCenter);
        line->addWidget(wide::cellTwo(this, m.user.fullName, m.user.email), 1);
        auto* jobText = wide::cellText(this, people::jobs(m, projects));
        jobText->setObjectName(QStringLiteral("people.jobs:") + m.id);
        QWidget* end = nullptr;
        if (isOwner) {
            end = ownerChip();
        } else {
            end = new IconView(Icon::chevron_right, 20, VeContext::c(this).muted);
        }
        // The box with a stretch pushes the chip or the arrow to the right edge of the last cell.
        auto* endBox = new QWidget;
        auto* endRow = new QHBoxLayout(endBox);
        endRow->setContentsMargins(0, 0, 0, 0);
        endRow->addStretch(1);
        endRow->addWidget(end, 0, Qt::AlignVCenter);
        rows.append(TRow{.cells = {person, jobText, endBox}, .onTap = tap(m), .height = 60});
    }
    // The three columns match the three cells of each TRow above by position, so a column added
    // here needs a cell in each row as well.
    auto* table = new VeTable({.columns = {{.label = QStringLiteral("Person"), .width = 260},
                                           {.label = QStringLiteral("Jobs in projects")},
                                           {.label = QString(), .width = 70, .align = true}},
                               .rows = rows,
                               .flexWidth = 200});
    table->setObjectName(QStringLiteral("people.table"));
    col->add(table);
    return col;
}

// Runs a tap on a member from the choice to the write. The member is taken by value, because a
// rebuild during one of the waits can destroy the row whose handler held it. After each sheet the
// screen, the answer and the link are tested again before they are used.
QCoro::Task<> PeopleScreen::open(api::models::Membership m)
{
    const QPointer<PeopleScreen> self(this);
    if (!_ref)
        co_return;
    const bool owner = _ref->read(isOwnerProvider);
    // Compares user ids, while the writes further down take m.id, the id of the membership. The
    // two must not be exchanged.
    const bool self_ = m.user.id == _ref->read(myIdProvider);
    QList<sheets::Choice<QString>> choices;
    // Turns the allowed words into choices in the order given. The last branch takes what is left,
    // which is "mail", and shows the address itself as the title.
    for (const QString& a : people::actionsFor(owner, self_)) {
        if (a == QLatin1String("numbers"))
            choices.append({a, QStringLiteral("See their numbers"), std::nullopt,
                            new IconTile({.icon = Icon::bar_chart, .tone = QStringLiteral("grey"), .size = 36})});
        else if (a == QLatin1String("owner"))
            choices.append({a, QStringLiteral("Make them the owner"), QStringLiteral("You become an employee"),
                            new IconTile({.icon = Icon::swap_horiz, .tone = QStringLiteral("grey"), .size = 36})});
        else if (a == QLatin1String("remove"))
            choices.append({a, QStringLiteral("Remove from the company"), std::nullopt,
                            new IconTile({.icon = Icon::person_remove, .tone = QStringLiteral("red"), .size = 36})});
        else
            choices.append({a, m.user.email, std::nullopt,
                            new IconTile({.icon = Icon::mail, .tone = QStringLiteral("grey"), .size = 36})});
    }
    const std::optional<QString> chosen = co_await sheets::pickOne<QString>(this, std::move(choices), m.user.fullName);
    if (!self || !chosen || !_ref)
        co_return;
    const QString first = format::firstName(m.user.fullName);
    if (*chosen == QLatin1String("mail")) {
        QGuiApplication::clipboard()->setText(m.user.email);
        kit::toast(this, QStringLiteral("Email copied"));
        co_return;
    }
    if (*chosen == QLatin1String("numbers")) {
        // The id becomes one part of the route, so it is percent-encoded: a slash in it turns into
        // %2F and does not split the path.
        if (platform::router::Router* router = wide::routerOf(this))
            router->push(QStringLiteral("/stats/person/") + QString::fromLatin1(QUrl::toPercentEncoding(m.user.id)));
        co_return;
    }
    // Mail and numbers have returned by now, so a choice other than "owner" means removal. This
    // one flag picks the texts, the request and the closing message, which keeps the question and
    // the deed in step.
    const bool handOver = *chosen == QLatin1String("owner");
    sheets::ConfirmOptions options{
        .about = handOver ? QStringLiteral("They can then approve purchases, pay expenses, start and close projects. "
                                           "You become an employee and lose these rights.")
                          : QStringLiteral("They can no longer see anything. Projects they managed pass to a helper, "
                                           "or to you. Their finished work stays."),
        .danger = true};
    const QString action = handOver ? QStringLiteral("Hand over the company") : QStringLiteral("Remove");
    const QString question = handOver ? QStringLiteral("Make ") + first + QStringLiteral(" the CEO?")
                                      : QStringLiteral("Remove ") + first + QLatin1Char('?');
    const bool sure = co_await sheets::confirm(this, action, question, options);
    if (!self || !sure || !_ref)
        co_return;
    std::shared_ptr<Api> api = Doing::api(*_ref);
    const QString org = _ref->read(orgIdProvider);
    // Needs the screen for the refresh alone: if it closes during the request, the write still
    // completes. After a hand-over the refresh matters most, since the user has just given up the
    // rights that rebuild() checks through isOwnerProvider.
    kit::Action act = [api, org, id = m.id, handOver, self]() -> QCoro::Task<> {
        if (handOver)
            co_await writes::people::handOver(api, org, id);
        else
            co_await writes::people::removeMember(api, org, id);
        if (self)
            self->changed();
    };
    const QString done = handOver ? first + QStringLiteral(" is the CEO now") : QStringLiteral("Removed");
    co_await kit::attempt(this, act, done);
}

} // namespace screens::people
