/*
 * Keeps one fixed page in step with the session. The constructor makes the widgets once; rebuild()
 * then reads the session, and runs again through the link in _ref, replacing just the greeting,
 * the subline and the request boxes, so text typed in the two fields stays. Joining and creating
 * send their write first and reload the session after it, and the new state comes back to the page
 * through rebuild().
 */
#include "screens/auth/waiting.h"

#include <QJsonObject>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

#include "core/session.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/writes/auth.h"
#include "screens/auth/frame.h"
#include "kit/foundation/layouts.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/inputs.h"
#include "kit/foundation/icons.h"
#include "kit/base.h"
#include "scaffold/rebuilding.h"

namespace screens::auth {

using core::SessionState;
using core::sessionProvider;
namespace Doing = data::Doing;
namespace writes = data::writes;
using namespace kit;
using namespace kit::foundation;

namespace {

// The no-entry glyph of the icon font, which the kit's icon list does not name.
constexpr Icon kNoEntry = Icon(char16_t(0xe14b));

} // namespace

WaitingScreen::WaitingScreen(QWidget* parent)
    : QWidget(parent), _ref(scaffold::link(this, [this] { rebuild(); })), _code(new TextController({}, this)),
      _name(new TextController({}, this))
{
    // rebuild() and the button actions use _ref without a check, so the screen refuses to exist
    // without it.
    if (!_ref)
        throw std::logic_error("WaitingScreen needs the state container");
    setObjectName(QStringLiteral("WaitingScreen"));

    _hello = auth::themedText({}, {.size = 26, .height = 34, .weight = 600});
    _hello->setObjectName(QStringLiteral("waiting.hello"));
    _subline = auth::themedText({}, {.size = 15}, true);
    _subline->setObjectName(QStringLiteral("waiting.subline"));
    auto* greeting = new Col({.gap = 6, .children = {_hello, _subline}});
    greeting->colLayout()->setContentsMargins(0, 24, 0, 0);

    _boxes = new Col({.gap = 12});
    _boxes->setObjectName(QStringLiteral("waiting.boxes"));

    auto* codeField = new VeField(
        {.label = QStringLiteral("Join a company"), .controller = _code, .hint = QStringLiteral("Company code")});
    codeField->setObjectName(QStringLiteral("waiting.code"));
    auto* join = new ActionButton({.label = QStringLiteral("Ask to join"),
                                   .onPressed = [this]() -> QCoro::Task<> { return _askToJoin(); },
                                   .kind = Btn::outline});
    join->setObjectName(QStringLiteral("waiting.join"));
    auto* joinBlock = new Col({.gap = 12, .children = {codeField, join}});

    auto* nameField = new VeField({.label = QStringLiteral("Or start a new company"),
                                   .controller = _name,
                                   .hint = QStringLiteral("Company name")});
    nameField->setObjectName(QStringLiteral("waiting.name"));
    auto* create = new ActionButton({.label = QStringLiteral("Create my company"),
                                     .onPressed = [this]() -> QCoro::Task<> { return _createCompany(); },
                                     .kind = Btn::grey});
    create->setObjectName(QStringLiteral("waiting.create"));
    auto* createBlock = new Col({.gap = 12, .children = {nameField, create}});

    auto* check = new ActionButton(
        {.label = QStringLiteral("Check again"),
         .onPressed = [this]() -> QCoro::Task<> { return _ref->read(sessionProvider.notifier)->reload(); },
         .kind = Btn::text,
         .height = 44});
    check->setObjectName(QStringLiteral("waiting.check"));
    // Asks nothing: the waiting screen has nothing to lose.
    auto* signOut = new ActionButton(
        {.label = QStringLiteral("Sign out"),
         .onPressed = [this]() -> QCoro::Task<> { return _ref->read(sessionProvider.notifier)->signOut(); },
         .kind = Btn::text,
         .height = 44});
    signOut->setObjectName(QStringLiteral("waiting.signOut"));
    auto* last = new Col({.gap = 4, .children = {check, signOut}});

    auto* frame = new auth::AuthFrame(std::nullopt, {greeting, _boxes, joinBlock, createBlock, last}, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(frame);

    // Has to come after the widgets: it writes to _hello, _subline and _boxes, which are null
    // until they are made above.
    rebuild();
}

// Uses watch() and not read(), so that a later change of the session calls it again. Waiting
// requests come first and refused ones after them; a request with another status gets no box.
void WaitingScreen::rebuild()
{
    const SessionState& s = _ref->watch(sessionProvider);
    _hello->setText(QStringLiteral("Hello ") + (s.me ? s.me->firstName : QString()));

    bool pending = false;
    QList<QWidget*> boxes;
    for (const api::models::JoinRequest& r : s.joinRequests) {
        if (r.status != QLatin1String("pending"))
            continue;
        pending = true;
        // The day is taken in local time, which can differ from the UTC day: 23:30 UTC on 5 March
        // is already 6 March one hour further east, shown as "Asked 6/3", day before month.
        const QDate day = r.createdAt.toLocalTime().date();
        boxes.append(new InfoBox({.icon = Icon::schedule,
                                  .text = QStringLiteral("Waiting for the CEO of ") + r.orgName,
                                  .sub = QStringLiteral("Asked %1/%2").arg(day.day()).arg(day.month()),
                                  .tone = QStringLiteral("blue")}));
    }
    for (const api::models::JoinRequest& r : s.joinRequests) {
        if (r.status != QLatin1String("rejected"))
            continue;
        boxes.append(new InfoBox({.icon = kNoEntry,
                                  .text = r.orgName + QStringLiteral(" said no"),
                                  .sub = r.note,
                                  .tone = QStringLiteral("red")}));
    }
    // Refused requests do not count here: only a waiting one gives the first text.
    _subline->setText(pending ? QStringLiteral("You get in the moment the CEO lets you in.")
                              : QStringLiteral("You are not in a company yet."));

    // std::exchange stores the new list and hands back the old one, whose widgets are deleted at
    // once, so _shownBoxes is not left with pointers to deleted boxes.
    qDeleteAll(std::exchange(_shownBoxes, boxes));
    for (QWidget* box : boxes) {
        box->setObjectName(QStringLiteral("waiting.box"));
        _boxes->add(box);
    }
    _boxes->setHidden(boxes.isEmpty());
}

// api and session are fetched before the first wait, because _ref goes away with the screen, which
// may close during the sending. Only _code is touched afterwards, hence the check of self; the
// reload runs either way. If the write throws, the code stays in the field and nothing is
// reloaded.
QCoro::Task<> WaitingScreen::_askToJoin()
{
    const QPointer<WaitingScreen> self(this);
    const auto api = Doing::api(*_ref);
    const auto session = _ref->read(sessionProvider.notifier);
    co_await writes::auth::askToJoin(api, _code->text().trimmed());
    if (self)
        _code->clear();
    co_await session->reload();
}

// Needs no guard like the one in _askToJoin(): after the first wait it uses its own api and
// session and nothing of the screen.
QCoro::Task<> WaitingScreen::_createCompany()
{
    const auto api = Doing::api(*_ref);
    const auto session = _ref->read(sessionProvider.notifier);
    co_await writes::auth::createCompany(api, _name->text().trimmed());
    co_await session->reload();
}

} // namespace screens::auth
