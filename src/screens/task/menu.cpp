// The "This task" menu behind "More", deleting a task, and the history sheet with the sentence
// each event reads as.
#include "screens/task/screen.h"

#include <QPointer>
#include <QVBoxLayout>

#include "core/api.h"
#include "core/format.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/reads/tasks.h"
#include "data/writes/tasks.h"
#include "platform/router/router.h"
#include "platform/state/state.h"
#include "screens/task/parts.h"
#include "pieces/history.h"
#include "scaffold/avatar.h"
#include "kit/foundation/layouts.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "api/models/tasks.h"
#include "kit/loaded.h"
#include "scaffold/rebuilding.h"
#include "kit/sheets.h"
#include "kit/wide.h"
#include "kit/foundation/text.h"
#include "platform/state/async.h"
#include <QUrl>

namespace screens::task {

using core::Api;
namespace Doing = data::Doing;
namespace writes = data::writes;
using data::reads::taskEventsProvider;
using namespace kit;
using namespace kit::foundation;
using pieces::HistoryItem;
using pieces::HistoryList;

namespace {
// An identifier joined into an app route, percent-encoded so that it stays one segment.
QString routePart(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }
} // namespace

using api::models::TaskDetail;

using task::txt;

// The task comes in by value, so this copy lives in the coroutine's frame and outlasts every
// suspension. The picked string decides what runs next: hold, decline, cancel and reopen all go to
// _reason with what reasonFor makes for that flow, leave, delete and history have coroutines of
// their own, and edit only pushes a route.
QCoro::Task<> TaskScreen::_menu(TaskDetail t)
{
    // The coroutine is suspended while the sheet is open, and the screen can be destroyed before
    // it resumes. The QPointer is null by then, so it is tested before any member is touched.
    const QPointer<TaskScreen> self(this);
    QList<sheets::Choice<QString>> choices;
    for (const task::MenuEntry& e : task::menuFor(t))
        choices.append({e.value, e.label, e.sub, new IconTile({.icon = e.icon, .tone = e.tone, .size = 36})});
    const sheets::PickOneOptions<QString> none;
    const QString title = QStringLiteral("This task");
    const std::optional<QString> chosen = co_await sheets::pickOne<QString>(this, choices, title, none);
    if (!chosen || !self)
        co_return;
    // The strings compared here have to match the values menuFor puts in its entries. A value
    // without a branch ends the coroutine and does nothing.
    const QString& v = *chosen;
    if (v == u"hold") {
        const task::Reason r = task::reasonFor(task::Flow::hold, t);
        co_await _reason(t, r);
    } else if (v == u"decline") {
        const task::Reason r = task::reasonFor(task::Flow::decline, t);
        co_await _reason(t, r);
    } else if (v == u"leave")
        co_await _leave(t);
    else if (v == u"cancel") {
        const task::Reason r = task::reasonFor(task::Flow::cancel, t);
        co_await _reason(t, r);
    } else if (v == u"reopen") {
        const task::Reason r = task::reasonFor(task::Flow::reopen, t);
        co_await _reason(t, r);
    } else if (v == u"delete")
        co_await _delete(t);
    else if (v == u"history")
        co_await _history();
    else if (v == u"edit") {
        // An id of "a/b" gives /task/a%2Fb/edit. Without a router nothing is opened.
        if (platform::router::Router* router = wide::routerOf(this))
            router->push(QStringLiteral("/task/") + routePart(_id) + QStringLiteral("/edit"));
    }
}

// Each step is a gate for the next: a refused confirmation, a screen that is gone or a failed
// attempt ends the coroutine with no refresh and no navigation. The screen is checked again after
// each wait, because either one can outlive it.
QCoro::Task<> TaskScreen::_delete(TaskDetail t)
{
    const QPointer<TaskScreen> self(this);
    const sheets::ConfirmOptions deleting{.about = txt("It is removed for everyone. This cannot be undone."),
                                          .danger = true};
    if (!co_await sheets::confirm(this, txt("Delete"), txt("Delete this task?"), deleting) || !self || !_ref)
        co_return;
    std::shared_ptr<Api> api = Doing::api(*_ref);
    // The action holds its own copies of the api pointer and the id, so running it does not depend
    // on the screen's members.
    kit::Action remove = [api, id = _id] { return writes::tasks::remove(api, id); };
    if (!co_await kit::attempt(this, remove) || !self)
        co_return;
    // Not "task:<id>": there is nothing left to fetch.
    Doing::changed(*_ref, {QStringLiteral("tasks"), QStringLiteral("project:") + t.project.id});
    // Leaving comes last: the refresh above still reads this screen's _ref, and navigating away
    // may take the screen with it.
    wide::leave(this);
}

namespace {

// The history sheet's content: it watches the task's events while it is open.
class HistorySheet : public QWidget {
public:
    HistorySheet(QString id, sheets::Sheet* sheet) : _id(std::move(id)), _sheet(sheet)
    {
        setObjectName(QStringLiteral("task.history"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 0, 16, 24);
        column->setSpacing(0);
        VText* title =
            kit::text(this, QStringLiteral("What happened so far"), {.size = 20, .height = 26, .weight = 600});
        column->addWidget(title);
        column->addSpacing(12);
        auto* scroll = new ShrinkScrollArea;
        auto* holder = new QWidget;
        auto* inner = new QVBoxLayout(holder);
        inner->setContentsMargins(0, 0, 0, 0);
        _loaded = new Loaded<QList<api::models::TaskEvent>>({
            .builder =
                [](const QList<api::models::TaskEvent>& events) {
                    QList<HistoryItem> items;
                    for (const api::models::TaskEvent& e : events)
                        items.append({.who = e.actor, .text = task::eventLine(e), .at = e.createdAt});
                    return new HistoryList({.items = items});
                },
        });
        inner->addWidget(_loaded);
        // Takes up the spare height, so a short history stays at the top of the fixed-height
        // sheet.
        inner->addStretch(1);
        scroll->setContent(holder);
        column->addWidget(scroll, 1);
        // rebuild reads through _ref, which is only set once link has returned. That is why the
        // first load is a separate call after the assignment, and a callback arriving sooner stops
        // at the null check.
        _ref = scaffold::link(this, [this] { rebuild(); });
        rebuild();
        // A fixed height: the sheet's layout asks this content's layout, not its hints.
        fitToWindow();
        if (QWidget* window = hostWindow())
            window->installEventFilter(this);
    }
    QSize sizeHint() const override { return {480, height()}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter only listens: the event goes on to the base class, so the window still
        // handles its own resize.
        if (event->type() == QEvent::Resize && watched == hostWindow())
            fitToWindow();
        return QWidget::eventFilter(watched, event);
    }

private:
    // Without a sheet, or with one that has no host window, the height is measured against the
    // window this widget is in.
    QWidget* hostWindow() const { return _sheet && _sheet->hostWindow() ? _sheet->hostWindow() : window(); }

    // The whole sheet, its own frame included, is 60% of the window high, however few the events.
    void fitToWindow()
    {
        const QWidget* window = hostWindow();
        const QMargins frame = _sheet && _sheet->layout() ? _sheet->layout()->contentsMargins() : QMargins();
        // With a window 900 high and a frame of 12 above and 8 below, the content gets 540 - 20 =
        // 520. The lower bound of 0 keeps a tiny window from giving a negative height.
        setFixedHeight(std::max(0, qRound(window->height() * 0.6) - frame.top() - frame.bottom()));
    }

    // Runs once from the constructor and again on each callback from link. A throw from watch is
    // turned into an error value, so Loaded receives the failure as a state and the exception does
    // not escape into the caller.
    void rebuild()
    {
        if (!_ref)
            return;
        try {
            _loaded->setValue(_ref->watch(taskEventsProvider(_id)));
        } catch (...) {
            _loaded->setValue(
                platform::state::Async<QList<api::models::TaskEvent>>().withError(std::current_exception()));
        }
    }

    QString _id;
    QPointer<sheets::Sheet> _sheet;
    Loaded<QList<api::models::TaskEvent>>* _loaded;
    // Declared last, so it is destroyed before the other members, and the child widgets that
    // rebuild fills go later still, in the QWidget destructor.
    std::unique_ptr<platform::state::ConsumerRef> _ref;
};

} // namespace

QCoro::Task<> TaskScreen::_history()
{
    // The builder captures this copy and not the screen, so it can run without touching the
    // screen's members.
    const QString id = _id;
    const sheets::SheetBuilder build = [id](sheets::Sheet* sheet) { return new HistorySheet(id, sheet); };
    co_await sheets::showSheet(this, build);
}

} // namespace screens::task
