// What the client costs while nothing happens: signed in to the demo in this process as the owner
// at 1280 by 720, with animations on as the program runs, the process's CPU time (all threads,
// the demo's answers included, though none should come) over 3 s of wall time with each kind of
// layer open and on each screen of the side bar, once it has settled. Target: under 1 % of a
// core each. Prints each case; checks nothing. Cases named as arguments run alone (e.g.
// `bench_idle_bench "day picker"`); with IDLE_EVENTS set, each case also lists the events each
// class received meanwhile (a caret's blink repaints what lies under it).
#include "bench.h"
#include "core/updates.h"
#include "kit/foundation/overlay.h"
#include "kit/sheets.h"
#include "pieces/ask_form.h"
#include "scaffold/search.h"
#include "scaffold/update_dialog.h"
#include "whole/tour/demo_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMap>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>

using namespace kit;

namespace {

constexpr int kQuietMs = 3000;
constexpr double kTargetPercent = 1.0;

double processMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

foundation::OverlayHost* hostOf(QWidget* window) { return foundation::OverlayHost::of(window); }

int openLayers(QWidget* window) { return int(hostOf(window)->layers().size()); }

void closeLayers(QWidget* window)
{
    for (int i = 0; i < 10 && openLayers(window) > 0; ++i) {
        if (foundation::Overlay* top = hostOf(window)->top())
            top->dismiss();
        runFor(300);
    }
}

// The visible widget of that name, after the screen had time to show it.
QWidget* shownNamed(tour::DemoApp& run, const QString& name) { return run.shown<QWidget>(name); }

bool click(tour::DemoApp& run, const QString& name)
{
    auto* b = qobject_cast<QAbstractButton*>(shownNamed(run, name));
    QWidget* w = b ? b : shownNamed(run, name);
    if (!w)
        return false;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    return true;
}

bool go(tour::DemoApp& run, const QString& path)
{
    run.router()->go(path);
    test::waitUntil([&] { return run.router()->location() == path; }, 3000);
    return run.settle();
}

// The place a layer opens over: what the window shows.
QWidget* over(tour::DemoApp& run) { return run.window(); }

// With IDLE_EVENTS set: which events reached which classes while a case stood still.
class EventTally : public QObject {
public:
    EventTally() { qApp->installEventFilter(this); }
    ~EventTally() override { qApp->removeEventFilter(this); }
    QMap<QString, int> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        ++seen[QString::fromLatin1(watched->metaObject()->className()) + QStringLiteral(" ")
               + QString::number(int(e->type()))];
        return false;
    }
};

struct Case {
    const char* name;
    // Opens the layer (or the screen); false when it could not.
    std::function<bool(tour::DemoApp&)> open;
    bool layer = true;
};

} // namespace

int main(int argc, char** argv)
{
    bench::offscreenUnlessNamed();
    qputenv("VELMO_TEST", "1"); // no desktop pop-ups
    QApplication app(argc, argv);
    kit::registerFonts();
    // As the program runs: a transition that never ends is what this looks for.
    foundation::setAnimationsEnabled(true);

    tour::DemoApp run;
    QString why;
    if (!run.start({1280, 720}, &why) || !run.signIn(QStringLiteral("anita@brightline.example"))) {
        std::printf("idle: could not start against the demo: %s\n", qPrintable(why));
        return 1;
    }

    std::vector<Case> cases = {
        {"one-choice sheet (a request's More)",
         [](tour::DemoApp& r) {
             return go(r, QStringLiteral("/buying")) && click(r, QStringLiteral("purchase.more"));
         }},
        {"menu (a task's More)",
         [](tour::DemoApp& r) {
             return go(r, QStringLiteral("/task/t-101")) && click(r, QStringLiteral("task.more"));
         }},
        {"question",
         [](tour::DemoApp& r) {
             go(r, QStringLiteral("/home"));
             sheets::ConfirmOptions danger{.danger = true};
             sheets::confirm(over(r), QStringLiteral("Delete"), QStringLiteral("Delete this note?"), danger);
             return true;
         }},
        {"question with a text field",
         [](tour::DemoApp& r) {
             sheets::AskTextOptions options;
             options.quick = {QStringLiteral("Too costly"), QStringLiteral("Not needed now")};
             sheets::askText(over(r), QStringLiteral("Reject this request"), QStringLiteral("Why not?"),
                             QStringLiteral("Reject"), options);
             return true;
         }},
        {"question form",
         [](tour::DemoApp& r) {
             QList<pieces::Ask> fields = {
                 {.key = QStringLiteral("vendor"), .label = QStringLiteral("Shop or vendor")},
                 {.key = QStringLiteral("cost"), .label = QStringLiteral("Amount"), .kind = pieces::AskKind::money},
                 {.key = QStringLiteral("on"),
                  .label = QStringLiteral("Expected on"),
                  .kind = pieces::AskKind::day,
                  .hint = QStringLiteral("No date")}};
             pieces::askForm(
                 over(r), QStringLiteral("Mark as ordered"), std::move(fields),
                 [](QJsonObject) -> QCoro::Task<> { co_return; }, QStringLiteral("Mark as ordered"));
             return true;
         }},
        {"day picker",
         [](tour::DemoApp& r) {
             sheets::pickDay(over(r), QDate::currentDate());
             return true;
         }},
        {"inbox pop-over", [](tour::DemoApp& r) { return click(r, QStringLiteral("topBar.bell")); }},
        {"search",
         [](tour::DemoApp& r) {
             scaffold::openSearch(over(r));
             return true;
         }},
        {"update dialog",
         [](tour::DemoApp& r) {
             core::updates::Release release{.version = QStringLiteral("9.1.0"),
                                            .notes = QStringLiteral("- Faster lists\n- Fewer taps to approve"),
                                            .fileName = QStringLiteral("velmo-9.1.0.zip"),
                                            .url = QStringLiteral("http://127.0.0.1:9/velmo-9.1.0.zip")};
             scaffold::update_dialog::offerUpdate(over(r), release, QStringLiteral("9.0.0"));
             return true;
         }},
    };
    // Each screen of the side bar, as its entry opens it.
    go(run, QStringLiteral("/home"));
    QStringList entries;
    for (QWidget* w : run.window()->findChildren<QWidget*>())
        if (w->isVisible() && w->objectName().startsWith(QLatin1String("nav:")))
            entries << w->objectName();
    static std::vector<QByteArray> names;
    names.reserve(size_t(entries.size()));
    for (const QString& entry : entries) {
        names.push_back(QByteArrayLiteral("screen ") + entry.mid(4).toUtf8());
        cases.push_back({names.back().constData(),
                         [entry](tour::DemoApp& r) {
                             const bool clicked = click(r, entry);
                             return r.settle() && clicked;
                         },
                         false});
    }

    const QStringList only = app.arguments().mid(1);
    std::printf("idle: the process's CPU time over %.1f s with nothing happening (target < %.0f %% of a core)\n",
                kQuietMs / 1000.0, kTargetPercent);
    std::printf("%-44s %10s %10s %8s\n", "case", "cpu ms", "main ms", "% core");
    double worst = 0;
    QString worstAt;
    for (const Case& c : cases) {
        if (!only.isEmpty() && !only.contains(QString::fromUtf8(c.name)))
            continue;
        closeLayers(run.window());
        const bool opened = c.open(run);
        // Its transition and whatever it loads, then a moment more.
        run.settle();
        runFor(1000);
        if (!opened || (c.layer && openLayers(run.window()) == 0)) {
            std::printf("%-44s could not be opened\n", c.name);
            continue;
        }
        std::optional<EventTally> tally;
        if (qEnvironmentVariableIsSet("IDLE_EVENTS"))
            tally.emplace();
        const double cpu0 = processMs(), main0 = threadMs();
        runFor(kQuietMs);
        const double cpu = processMs() - cpu0, main = threadMs() - main0;
        if (tally) {
            for (auto it = tally->seen.cbegin(); it != tally->seen.cend(); ++it)
                std::printf("    %s: %d\n", qPrintable(it.key()), it.value());
            tally.reset();
        }
        const double percent = 100.0 * cpu / kQuietMs;
        std::printf("%-44s %10.1f %10.1f %8.2f%s\n", c.name, cpu, main, percent,
                    percent < kTargetPercent ? "" : "  OVER the target");
        std::fflush(stdout);
        if (percent > worst) {
            worst = percent;
            worstAt = QString::fromUtf8(c.name);
        }
        closeLayers(run.window());
    }
    std::printf("idle: worst %.2f %% of a core (%s): %s\n", worst, qPrintable(worstAt),
                worst < kTargetPercent ? "within the target" : "OVER the target");
    return 0;
}
