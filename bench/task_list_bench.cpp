// The task list with 1,000 tasks from the loopback test server: from the reply at hand to the
// first painted frame (the end of the first paint that shows rows, when none of them moves
// after it; else the frame once the list's layout has settled), then one scroll through the
// whole list frame by frame; beside it, in the same run, the same list with 100 tasks and a
// list card of 100 kit rows. Targets: the first frame within 16 ms whatever the length, and no
// scroll frame above 16 ms. Prints; checks nothing.
#include "bench.h"
#include "core/api.h"
#include "core/services.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/reads/tasks.h"
#include "screens/task.h"
#include "support/memory_token_store.h"
#include "support/test_server.h"
#include "support/wait.h"
#include "kit/foundation/animation.h"
#include "kit/cards.h"
#include "kit/foundation/icons.h"
#include "pieces/task_rows.h"
#include "velmo_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QHash>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace core;
using namespace data::reads;
using namespace kit;
using namespace pieces;

namespace {

constexpr QSize kWindow{1000, 700};
constexpr int kStep = 90; // pixels per scroll frame, about a wheel notch

QJsonObject person(const QString& id, const QString& name)
{
    return {{"id", id}, {"email", id + "@x.example"}, {"full_name", name}, {"avatar_url", QJsonValue::Null}};
}

QJsonArray tasks(int n)
{
    static const char* statuses[] = {"todo", "in_progress", "on_hold", "submitted"};
    QJsonArray out;
    for (int i = 0; i < n; ++i) {
        const QString id = QString("t%1").arg(i);
        out.append(QJsonObject{{"id", id},
                               {"org", "o1"},
                               {"project",
                                QJsonObject{{"id", QString("p%1").arg(i % 7)},
                                            {"name", QString("Project %1").arg(i % 7)},
                                            {"color", "#4F7CAC"}}},
                               {"step", QJsonValue::Null},
                               {"quotation", QJsonValue::Null},
                               {"number", i + 1},
                               {"title", QString("Task number %1: fit the shutters on the upper cabinets").arg(i + 1)},
                               {"status", statuses[i % 4]},
                               {"priority", i % 9 == 0 ? "high" : "none"},
                               {"assignee", person("me", "Maya Rao")},
                               {"created_by", person("boss", "Anil Gupta")},
                               {"needs_approval", true},
                               {"due_date", QDate::currentDate().addDays(i % 20 - 5).toString(Qt::ISODate)},
                               {"due_time", QJsonValue::Null},
                               {"is_overdue", i % 20 < 5},
                               {"checklist_total", 3},
                               {"checklist_done", i % 4},
                               {"allowed_actions", QJsonArray{"submit"}},
                               {"people", QJsonArray{}},
                               {"created_at", "2026-03-01T08:00:00Z"},
                               {"updated_at", "2026-03-01T08:00:00Z"}});
    }
    return out;
}

struct Figures {
    double firstFrameMs = 0; // to the end of the first paint that shows rows
    double settledMs = 0;    // to the list's layout settled, painted once more
    int repainted = 0;       // rows painted again until then
    int moved = 0;           // ...somewhere else: the first frame was not the final one
    double worstScrollMs = 0;
    double medianScrollMs = 0;
    int frames = 0;
    int requests = 0; // sent by the screen itself: 0 when the replies were at hand
};

// Shows the list for `n` tasks once their reply is at hand and, with `scroll`, scrolls through it.
Figures run(test::TestServer& server, int n, bool scroll = true)
{
    const QJsonObject page{{"count", n}, {"results", tasks(n)}, {"next", QJsonValue::Null}};
    server.clearScript();
    server.on("GET", "/api/v1/me/tasks/", [page](const test::Request& r) {
        return test::Reply::json(r.query("bucket") ? QJsonObject{{"count", 0}, {"results", QJsonArray{}}} : page);
    });
    auto store = std::make_shared<test::MemoryTokenStore>("a1", "r1");
    platform::state::Container box({serverProvider.overrideWithValue(server.base()),
                                    tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(store)),
                                    orgIdProvider.overrideWithValue(QString("o1")),
                                    myIdProvider.overrideWithValue(QString("me"))});
    platform::state::ContainerScope scope(box);
    test::run(box.read(apiProvider)->load());

    // The replies, at hand before the list is made: what is timed is the screen's own work.
    const QStringList paths{"/me/tasks/?bucket=to_approve", "/me/tasks/?state=open"};
    // Watches are collected anew on each rebuild: the keeper watches again every time, or
    // the lists go and the screen fetches them inside the timed window.
    std::unique_ptr<platform::state::ConsumerRef> keep;
    auto watchAll = [&] {
        for (const QString& p : paths)
            keep->watch(taskListProvider(p));
    };
    keep = std::make_unique<platform::state::ConsumerRef>(box, nullptr, watchAll);
    watchAll();
    test::waitUntil(
        [&] {
            return std::all_of(paths.begin(), paths.end(),
                               [&](const QString& p) { return box.read(taskListProvider(p)).hasValue(); });
        },
        30000);

    const int asked = int(server.requests("GET", "/api/v1/me/tasks/").size());
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    window.resize(kWindow);
    window.show();
    QCoreApplication::processEvents();

    Figures f;
    QElapsedTimer timer;
    // The first paint that shows rows, and the rows painted after it: marked once that paint
    // is done, on the loop's next turn, as the start-up bench marks its frames.
    struct Paints : QObject {
        QElapsedTimer* timer = nullptr;
        double doneMs = -1;
        bool painting = false;
        QHash<QObject*, QRect> firstAt; // where each row was when first painted
        int again = 0, moved = 0;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() != QEvent::Paint || !qobject_cast<TaskRow*>(o))
                return false;
            auto* row = static_cast<QWidget*>(o);
            const QRect at(row->mapTo(row->window(), QPoint()), row->size());
            if (const auto it = firstAt.constFind(o); it != firstAt.constEnd()) {
                ++again;
                moved += *it != at;
            } else {
                firstAt.insert(o, at);
            }
            if (!painting) {
                painting = true;
                QTimer::singleShot(0, this, [this] { doneMs = double(timer->nsecsElapsed()) / 1e6; });
            }
            return false;
        }
    } paints;
    paints.timer = &timer;
    qApp->installEventFilter(&paints);
    timer.start();
    auto* list = new screens::task::TaskListScreen({});
    column->addWidget(list);
    // Until the rows stand (the list draws on the turn after it is made).
    QElapsedTimer limit;
    limit.start();
    while (!list->findChild<TaskRow*>() && limit.elapsed() < 10000)
        QCoreApplication::processEvents();
    // ...and their layout has settled.
    QWidget* holder = list->findChild<QWidget*>("screen.list.holder");
    for (int last = -1, same = 0; holder && same < 2 && limit.elapsed() < 20000;) {
        QCoreApplication::processEvents();
        same = holder->height() == last ? same + 1 : 0;
        last = holder->height();
    }
    qApp->removeEventFilter(&paints);
    // One frame of the window as it stands, painted where the window paints, as for the kit card.
    window.repaint();
    f.settledMs = timer.nsecsElapsed() / 1e6;
    // A first frame whose rows then move was not the list's frame: the settled one is.
    f.firstFrameMs = paints.doneMs >= 0 && paints.moved == 0 ? paints.doneMs : f.settledMs;
    f.repainted = paints.again;
    f.moved = paints.moved;

    auto* area = list->findChild<QScrollArea*>("screen.list");
    std::vector<double> frames;
    if (area && scroll) {
        QScrollBar* bar = area->verticalScrollBar();
        for (int y = 0; y <= bar->maximum(); y += kStep) {
            timer.restart();
            bar->setValue(y);
            QCoreApplication::processEvents();
            area->viewport()->repaint();
            frames.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    if (!frames.empty()) {
        std::sort(frames.begin(), frames.end());
        f.worstScrollMs = frames.back();
        f.medianScrollMs = frames[frames.size() / 2];
        f.frames = int(frames.size());
    }
    f.requests = int(server.requests("GET", "/api/v1/me/tasks/").size()) - asked;
    delete list;
    closeServices(box); // a refresh still under way ends before the container goes
    return f;
}

// The kit's own figure: a list card of 100 rows in a scroll area of the window, built, laid out
// and painted as one frame of the window (not a picture of the whole card).
double kitRows()
{
    QWidget window;
    window.resize(kWindow);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    column->addWidget(area);
    window.show();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    QList<QWidget*> rows;
    for (int i = 0; i < 100; ++i)
        rows << new VeRow({.title = QString("Row %1").arg(i), .subtitle = QString("Second line %1").arg(i)});
    area->setWidget(new ListCard({.children = rows}));
    QCoreApplication::processEvents();
    window.repaint();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    bench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    bench::prepareWidgets();
    test::TestServer server;

    run(server, 100); // warm-up: fonts, styles, caches
    const double kit = kitRows();
    // A first frame is a few milliseconds long, and one sample of it mostly measures the
    // machine: each is the median of five, the scroll once.
    auto measured = [&](int n) {
        Figures f = run(server, n);
        std::vector<double> firsts{f.firstFrameMs}, settled{f.settledMs};
        for (int i = 0; i < 4; ++i) {
            const Figures again = run(server, n, false);
            firsts.push_back(again.firstFrameMs);
            settled.push_back(again.settledMs);
            f.repainted += again.repainted;
            f.moved += again.moved;
        }
        f.firstFrameMs = bench::median(firsts);
        f.settledMs = bench::median(settled);
        return f;
    };
    const Figures small = measured(100);
    const Figures large = measured(1000);
    std::printf("task list at %dx%d (target: first frame <= 16 ms, no scroll frame > 16 ms)\n", kWindow.width(),
                kWindow.height());
    std::printf("  kit list card, 100 rows:  first frame %7.1f ms (one painted frame of the window)\n", kit);
    for (const auto& [n, f] : {std::pair{100, small}, std::pair{1000, large}})
        std::printf(
            "  task list, %4d tasks:    first frame %7.1f ms (median of 5; settled and painted once more %.1f ms; rows "
            "painted again until settled %d, moved %d)   scroll: %d frames, median %5.1f ms, worst %5.1f ms   "
            "(fetched again: %d)\n",
            n, f.firstFrameMs, f.settledMs, f.repainted, f.moved, f.frames, f.medianScrollMs, f.worstScrollMs,
            f.requests);
    return 0;
}
