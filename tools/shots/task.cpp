// The task screen from the demo server: as a phone page, as a slide-over, and as the detail pane
// beside a list at full width.
#include "shots.h"

#include "platform/router/router.h"
#include "screens/task.h"
#include "screens/task/screen.h"
#include "kit/cards.h"
#include "kit/loaded.h"
#include "kit/wide_layout.h"
#include "kit/foundation/icons.h"

using namespace kit;

namespace {

const char* const kAnita = "anita@brightline.example";

// Waits until the task on top has its content.
bool shown(shots::Run& run)
{
    return run.waitFor([&] {
        for (auto* t : run.window.findChildren<screens::task::TaskScreen*>())
            if (t->loaded() && t->loaded()->view() == LoadedBase::View::content && t->isVisible())
                return true;
        return false;
    });
}

// The task as a list's detail pane: the page at hand gives way to a list beside the pane.
std::function<bool(shots::Run&)> inPane(QString id)
{
    return [id](shots::Run& run) {
        QWidget* page = run.router.topPage() ? run.router.topPage()->child() : nullptr;
        if (!page)
            return false;
        auto* list = new QWidget;
        auto* detail = new Detail({.child = new screens::task::TaskScreen(id), .key = id});
        auto* split = new SplitView({.list = list, .detail = detail, .detailWidth = 560});
        split->setParent(page);
        split->setAutoFillBackground(true); // laid over the page's own list, which must not show through
        split->setGeometry(page->rect());
        split->show();
        return shown(run);
    };
}

} // namespace

SHOTS(task)
{
    const QList<QSize> phone{{420, 860}};
    const QList<QSize> wide{{1280, 720}};
    struct Seen {
        const char* name;
        const char* id;
    };
    // Mine alone, a shared one with a checklist per person, one waiting for my check, a declined
    // one, one with photos, files and notes, and one where not everyone has taken part.
    for (const Seen& s : {Seen{"solo", "t-101"}, Seen{"shared", "t-102"}, Seen{"check", "t-103"},
                          Seen{"declined", "t-104"}, Seen{"files", "t-105"}, Seen{"missing", "t-106"}}) {
        const QString go = QStringLiteral("/task/") + s.id;
        shots::add({.name = QStringLiteral("task-") + s.name + "-phone",
                    .user = kAnita,
                    .go = go,
                    .sizes = phone,
                    .then = shown});
        shots::add({.name = QStringLiteral("task-") + s.name + "-slide",
                    .user = kAnita,
                    .go = go,
                    .sizes = wide,
                    .then = shown});
    }
    // The history sheet over the task.
    shots::add({.name = "task-history", .user = kAnita, .go = "/task/t-102", .then = [](shots::Run& run) {
                    if (!shown(run) || !run.press("task.more"))
                        return false;
                    VeRow* entry = nullptr;
                    if (!run.waitFor([&] {
                            for (auto* r : run.window.findChildren<VeRow*>("pickOne.row"))
                                if (r->title() == QStringLiteral("What happened so far"))
                                    entry = r;
                            return entry != nullptr;
                        }))
                        return false;
                    entry->click();
                    if (!run.waitFor([&] { return run.find("task.history") != nullptr; }))
                        return false;
                    test::settle(600); // the sheet's slide ends
                    return true;
                }});
    shots::add(
        {.name = "task-shared-pane", .user = kAnita, .go = "/tasks", .sizes = {{1400, 800}}, .then = inPane("t-102")});
    shots::add(
        {.name = "task-files-pane", .user = kAnita, .go = "/tasks", .sizes = {{1400, 800}}, .then = inPane("t-105")});
}
