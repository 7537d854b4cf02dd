/*
 * Maps notices to icons and paths, shows them as rows and carries out a tap. InboxRows watches
 * inboxProvider; rebuild hands the value to Loaded, which calls build for the data and offers a
 * retry that invalidates the provider. A tap goes through openNotice, which marks the notice read,
 * works out its path with noticeTarget and passes that to the owner's callback. Both ways of
 * marking write through kit::attempt and announce "inbox" after a success, so the rows are not
 * edited by hand.
 */
#include "screens/inbox/inbox.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/api.h"
#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/reads/mine.h"
#include "data/writes/inbox.h"
#include "platform/state/state.h"
#include "scaffold/avatar.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/loaded.h"
#include "platform/state/async.h"
#include "kit/foundation/text.h"
#include "api/models/conversation.h"
#include "scaffold/rebuilding.h"

namespace screens::inbox {

using core::Api;
namespace format = core::format;
using core::isOwnerProvider;
using namespace kit;
namespace Doing = data::Doing;
namespace writes = data::writes;
using data::reads::inboxProvider;
using namespace kit::foundation;

namespace {
// An identifier joined into an app route adds no segment of its own.
QString routeSegment(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }
} // namespace

Look look(const QString& t)
{
    auto is = [&](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (t == QLatin1String(w))
                return true;
        return false;
    };
    // The order of the rules matters from here on. The exact words and the "_rejected" ending must
    // stand before the prefixes further down, or "step_returned" would get the stairs of "step".
    if (t.startsWith(QLatin1String("task_returned")) || t == QLatin1String("step_returned"))
        return {Icon::undo, QStringLiteral("amber")};
    if (is({"task_overdue", "po_missing"}))
        return {Icon::warning, QStringLiteral("red")};
    // "purchase_approved", "expense_paid" and "join_approved" would otherwise fall to the grey or
    // blue rules for their prefixes.
    if (is({"task_approved", "step_approved", "purchase_approved", "expense_paid", "join_approved"}))
        return {Icon::check, QStringLiteral("green")};
    // Catches the ending whatever the subject is, so a rejected purchase shows a red cross and not
    // the cart.
    if (t.endsWith(QLatin1String("_rejected")) || is({"task_declined", "task_cancelled"}))
        return {Icon::close, QStringLiteral("red")};
    if (is({"task_comment", "meeting_comment"}))
        return {Icon::chat_bubble_outline, QStringLiteral("grey")};
    if (is({"daily_summary", "task_reminder"}))
        return {Icon::schedule, QStringLiteral("grey")};
    if (t.startsWith(QLatin1String("purchase")))
        return {Icon::shopping_cart, QStringLiteral("grey")};
    // Takes what the exact rules left over: "expense_submitted" ends here, "expense_paid" does
    // not.
    if (t.startsWith(QLatin1String("expense")))
        return {Icon::account_balance_wallet, QStringLiteral("grey")};
    if (t.startsWith(QLatin1String("quotation")))
        return {Icon::description, QStringLiteral("amber")};
    if (t.startsWith(QLatin1String("step")) || t.startsWith(QLatin1String("project")))
        return {Icon::stairs, QStringLiteral("blue")};
    if (t.startsWith(QLatin1String("join")))
        return {Icon::person_add, QStringLiteral("blue")};
    // Other task notices and unknown types share this look, so a new server type still gets an
    // icon.
    return {Icon::assignment, QStringLiteral("blue")};
}

std::optional<QString> noticeTarget(const api::models::Notice& n, bool owner)
{
    const QString& type = n.targetType;
    auto withId = [&](const char* prefix) -> std::optional<QString> {
        // A target without an id leads nowhere; a tap on such a notice can still mark it read.
        if (!n.targetId)
            return std::nullopt;
        // The id "a/b" gives "/task/a%2Fb".
        return QLatin1String(prefix) + routeSegment(*n.targetId);
    };
    if (type == QLatin1String("task"))
        return withId("/task/");
    if (type == QLatin1String("purchase"))
        return withId("/purchase/");
    if (type == QLatin1String("project")) {
        // A project notice may carry a meeting in its data, and the meeting then wins over the
        // project. A missing, empty or non-text "meeting_id" falls through to the project's own
        // page.
        if (n.data && n.data->isObject()) {
            const QJsonValue meeting = n.data->toObject().value(QLatin1String("meeting_id"));
            if (meeting.isString() && !meeting.toString().isEmpty())
                return QStringLiteral("/meeting/") + routeSegment(meeting.toString());
        }
        return withId("/project/");
    }
    if (type == QLatin1String("step"))
        return withId("/step/");
    if (type == QLatin1String("quotation"))
        return withId("/quotation/");
    // Expense notices open a list, so they need no id. The pay page is for an owner told of a
    // submitted expense; other cases go to the general expenses page.
    if (type == QLatin1String("expense"))
        return owner && n.type == QLatin1String("expense_submitted") ? QStringLiteral("/expenses/pay")
                                                                     : QStringLiteral("/expenses");
    if (type == QLatin1String("join_request"))
        return QStringLiteral("/people");
    return std::nullopt;
}

QCoro::Task<> markAllRead(QWidget* context)
{
    // The ref is held by the coroutine and not by the widget, so the announcement after the wait
    // does not touch `context`.
    const std::shared_ptr<platform::state::ConsumerRef> ref = scaffold::detached();
    if (!ref)
        co_return;
    QPointer<QWidget> from(context);
    std::shared_ptr<Api> api = Doing::api(*ref);
    // The action holds its own share of the Api, which keeps it alive while the request runs.
    kit::Action mark = [api] { return writes::inbox::markAllRead(api); };
    const bool ok = co_await kit::attempt(context, mark);
    if (ok)
        Doing::changed(*ref, {QStringLiteral("inbox")});
}

// ---- the rows

InboxRows::InboxRows(Open open, QWidget* parent) : QWidget(parent), _open(std::move(open))
{
    setObjectName(QStringLiteral("inboxRows"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Must exist before the first rebuild, which writes to _loaded without checking it.
    auto* loaded = new Loaded<api::models::PagedNotice>({
        .builder = [this](const api::models::PagedNotice& page) { return build(page); },
        .onRetry =
            [this] {
                if (_ref)
                    _ref->invalidate(inboxProvider);
            },
    });
    _loaded = loaded;
    column->addWidget(loaded);
    // The link runs rebuild later on; the direct call after it brings in the first value.
    _ref = scaffold::link(this, [this] { rebuild(); });
    rebuild();
}

// Defined here because the header only declares ConsumerRef, and unique_ptr needs the full type to
// delete it.
InboxRows::~InboxRows() = default;

void InboxRows::rebuild()
{
    if (!_ref)
        return;
    // An exception from watch becomes an Async value with the error, so Loaded receives it as it
    // would any other value. Uncaught, it would leave the constructor or the link's callback.
    try {
        _loaded->setValue(_ref->watch(inboxProvider));
    } catch (...) {
        _loaded->setValue(platform::state::Async<api::models::PagedNotice>().withError(std::current_exception()));
    }
}

namespace {

// The time stamp and, for an unread notice, the dot under it.
QWidget* trailingOf(const api::models::Notice& n, const QWidget* context)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("inbox.trailing"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* stamp =
        new VText(VTextFields{.text = format::stamp(n.createdAt),
                              .style = ts(context, {.size = 13, .height = 18, .color = VeContext::c(context).muted}),
                              .maxLines = 1,
                              .alignment = Qt::AlignRight | Qt::AlignTop});
    stamp->setObjectName(QStringLiteral("inbox.stamp"));
    column->addWidget(stamp, 0, Qt::AlignRight);
    // A read notice gets no dot, so its box holds the time stamp alone.
    if (!n.isRead) {
        auto* dot = new Dot({.color = VeContext::c(context).primary, .size = 10});
        dot->setObjectName(QStringLiteral("inbox.unread"));
        column->addWidget(dot, 0, Qt::AlignRight);
    }
    return box;
}

QWidget* section(const QString& title, const QList<QWidget*>& rows)
{
    auto* list = new ListCard({.children = rows});
    return new Col({.gap = 8, .children = {new SectionTitle({.title = title}), list}});
}

} // namespace

QWidget* InboxRows::build(const api::models::PagedNotice& page)
{
    if (page.results.isEmpty())
        return new EmptyNote({.text = QStringLiteral("Nothing yet. What happens to your work shows up here."),
                              .icon = Icon::notifications_none});
    QList<QWidget*> unread, read;
    // One pass splits the notices in two and appends, so both groups keep the order of the page.
    for (const api::models::Notice& n : page.results) {
        const inbox::Look l = inbox::look(n.type);
        // The tap handler keeps a copy of the notice, because `page` is only borrowed for this
        // call. The copy also keeps its old isRead: until the rows are rebuilt, a second tap still
        // sees the notice as unread.
        auto* row = new VeRow({
            .title = n.title,
            .subtitle = n.body,
            .leading = new IconTile({.icon = l.icon, .tone = l.tone, .size = 36}),
            .trailing = trailingOf(n, this),
            .onTap = [this, n] { openNotice(n); },
            .chevron = false,
            .titleWeight = n.isRead ? 500 : 600,
        });
        row->setObjectName(QStringLiteral("notice:") + n.id);
        (n.isRead ? read : unread).append(row);
    }
    // A group without rows gets no title. The number counts the unread notices on this page: 3
    // unread among 8 gives "New · 3" and five rows under "Earlier".
    auto* column = new Col({.gap = 22});
    if (!unread.isEmpty())
        column->add(section(QStringLiteral("New · ") + QString::number(unread.size()), unread));
    if (!read.isEmpty())
        column->add(section(QStringLiteral("Earlier"), read));
    return column;
}

// The notice is taken by value because the coroutine outlives the call: after the wait, a
// reference into the tapped row could point to a row already gone.
QCoro::Task<> InboxRows::openNotice(api::models::Notice notice)
{
    const QPointer<InboxRows> self(this);
    try {
        // A notice already read skips the request and opens at once.
        if (!notice.isRead && _ref) {
            std::shared_ptr<Api> api = Doing::api(*_ref);
            kit::Action mark = [api, id = notice.id] { return writes::inbox::markRead(api, id); };
            // A failure is toasted by attempt; the notice opens all the same.
            const bool ok = co_await kit::attempt(this, mark);
            // The widget can be destroyed during the wait. _ref and _open belong to it, so the
            // coroutine stops here without announcing or opening anything.
            if (!self)
                co_return;
            if (ok)
                Doing::changed(*_ref, {QStringLiteral("inbox")});
        }
        // Uses read, not watch, since the answer matters for this tap alone and the rows do not
        // depend on it. Without a ref the user counts as not the owner.
        const bool owner = _ref ? _ref->read(isOwnerProvider) : false;
        const std::optional<QString> target = inbox::noticeTarget(notice, owner);
        if (target && _open)
            _open(*target);
    } catch (const std::exception& e) {
        // The row's tap handler drops the returned task, so an exception is logged here instead of
        // being lost with it.
        qWarning("A notice could not be opened: %s", e.what());
    }
}

} // namespace screens::inbox
