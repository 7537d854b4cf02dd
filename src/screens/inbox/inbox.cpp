/*
 * Puts the same InboxRows into two frames: a full page inside a Screen, and a panel with its own
 * header above a scroll area. The frames differ in what a tapped notice's path does: the page
 * pushes it on the router, while the panel hands it to the function its creator gave. "Mark all
 * read" runs the same helper in both, and the page's refresh announces "inbox" through
 * Doing::changed.
 */
#include "screens/inbox/inbox.h"

#include "kit/foundation/keys.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "data/doing.h"
#include "platform/router/router.h"
#include "platform/state/state.h"
#include "scaffold/avatar.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"
#include "kit/wide.h"
#include "kit/foundation/text.h"

namespace screens::inbox {

namespace Doing = data::Doing;
using namespace kit;
using namespace kit::foundation;
using scaffold::Screen;

namespace {

void startMarkAllRead(QWidget* context)
{
    // The outcome is not used here, because markAllRead itself announces a success.
    if (context)
        kit::attempt(context, [context] { return inbox::markAllRead(context); });
}

QCoro::Task<> announceInbox()
{
    // Without a detached ref nothing is announced and the refresh simply ends.
    if (const std::shared_ptr<platform::state::ConsumerRef> ref = scaffold::detached())
        Doing::changed(*ref, {QStringLiteral("inbox")});
    // Makes this a coroutine, so that onRefresh gets the task it expects. Nothing is awaited, so
    // the task is finished once the change is announced, not when new notices have arrived.
    co_return;
}

} // namespace

InboxScreen::InboxScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InboxScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The router is looked up when a path arrives, not while the page is being built. Without one,
    // nothing is opened.
    auto* rows = new InboxRows([this](const QString& path) {
        if (platform::router::Router* router = wide::routerOf(this))
            router->push(path);
    });
    // Up and Down go from row to row; Enter opens the focused one.
    kit::foundation::arrowsThrough(rows, [rows]() -> QWidget* { return rows; });
    auto* markAll = new VeButton({.label = QStringLiteral("Mark all read"), .kind = Btn::text, .height = 40});
    markAll->setObjectName(QStringLiteral("inbox.markAll"));
    markAll->setOnPressed([markAll] { startMarkAllRead(markAll); });
    column->addWidget(new Screen({
        .title = QStringLiteral("Inbox"),
        .children = {rows},
        .actions = QList<QWidget*>{markAll},
        .onRefresh = [] { return announceInbox(); },
    }));
}

InboxPanel::InboxPanel(InboxRows::Open open, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InboxPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("inboxPanel.header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 14, 12, 6);
    // The stretch of 1 gives the title the spare width and so pushes the link to the right edge.
    row->addWidget(new VText(VTextFields{.text = QStringLiteral("Inbox"),
                                         .style = ts(this, {.size = 18, .height = 24, .weight = 600}),
                                         .maxLines = 1}),
                   1, Qt::AlignVCenter);
    auto* markAll = new LinkText({.text = QStringLiteral("Mark all read")});
    markAll->setObjectName(QStringLiteral("inbox.markAll"));
    markAll->setOnTap([markAll] { startMarkAllRead(markAll); });
    row->addWidget(markAll, 0, Qt::AlignVCenter);
    column->addWidget(header);

    // The header stays outside the scroll area, so "Mark all read" remains in place while the rows
    // scroll.
    auto* scroll = new ShrinkScrollArea;
    scroll->setObjectName(QStringLiteral("inboxPanel.list"));
    auto* holder = new QWidget;
    auto* inner = new QVBoxLayout(holder);
    inner->setContentsMargins(16, 8, 16, 16);
    auto* rows = new InboxRows(std::move(open));
    kit::foundation::arrowsThrough(rows, [rows]() -> QWidget* { return rows; });
    inner->addWidget(rows);
    scroll->setContent(holder);
    column->addWidget(scroll);
}

} // namespace screens::inbox
