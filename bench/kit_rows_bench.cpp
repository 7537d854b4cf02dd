// A list card of 100 kit rows (title, subtitle, leading tile, chevron) built, laid out and
// painted offscreen, beside 100 plain QLabels in the same run. Target: the rows within one
// 16 ms frame. Prints; checks nothing.
#include "bench.h"
#include "kit/theme.h"
#include "kit/appearance.h"
#include "kit/foundation/animation.h"
#include "kit/buttons.h"
#include "kit/cards.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace kit;
using namespace kit::foundation;

namespace {

constexpr int kRows = 100;
constexpr int kRounds = 15;
constexpr int kWidth = 720;

// The one shown window the contents go into, so that no round pays for a platform window.
QWidget* host()
{
    static QWidget* w = [] {
        auto* h = new QWidget;
        h->resize(kWidth, 800);
        h->show();
        QCoreApplication::processEvents();
        return h;
    }();
    return w;
}

// This thread's processor time: on a busy machine it follows the work, not the waiting.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double g_lastCpu = 0;

// Builds the content, lays it out at kWidth and paints it into an image; wall-clock ms.
double measure(const std::function<QWidget*()>& build)
{
    const double cpu0 = cpuMs();
    QElapsedTimer timer;
    timer.start();
    QWidget* content = build();
    const qint64 built = timer.nsecsElapsed();
    content->setParent(host());
    const int h = content->hasHeightForWidth() ? content->heightForWidth(kWidth) : content->sizeHint().height();
    content->resize(kWidth, std::max(1, h));
    content->show();
    QCoreApplication::processEvents();
    const qint64 laid = timer.nsecsElapsed();
    QImage img(content->size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&img);
        content->render(&p);
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (qEnvironmentVariableIsSet("BENCH_PHASES"))
        std::printf("  build %.2f, lay out %.2f, paint %.2f ms\n", built / 1e6, (laid - built) / 1e6, ms - laid / 1e6);
    g_lastCpu = cpuMs() - cpu0;
    delete content;
    return ms;
}

QWidget* kitRows()
{
    auto* card = new ListCard;
    const QByteArray v = qgetenv("BENCH_VARIANT");
    for (int i = 0; i < kRows; ++i) {
        VeRowFields f{.title = QStringLiteral("Order the tiles for the second floor %1").arg(i),
                      .subtitle = QStringLiteral("Asha Rao · due in %1 days").arg(i % 9),
                      .leading = new IconTile({.icon = Icon::checklist, .tone = "blue", .size = 40}),
                      .onTap = [] {}};
        if (v.contains("nolead")) {
            delete f.leading;
            f.leading = nullptr;
        }
        if (v.contains("notap"))
            f.onTap = {};
        if (v.contains("nosub"))
            f.subtitle = {};
        card->add(new VeRow(f));
    }
    return card;
}

QWidget* plainLabels()
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    for (int i = 0; i < kRows; ++i)
        col->addWidget(new QLabel(QStringLiteral("Order the tiles for the second floor %1").arg(i)));
    return w;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerFonts();
    theme::apply(veTheme(Brightness::light));
    kit::foundation::setAnimationsEnabled(false);

    measure(kitRows); // warm the font and glyph caches
    measure(plainLabels);
    std::vector<double> rows, labels, rowsCpu, labelsCpu;
    // BENCH_ONLY=rows or labels: one side alone, for a profiler.
    const QByteArray only = qgetenv("BENCH_ONLY");
    if (!only.isEmpty()) {
        for (int i = 0; i < 10 * kRounds; ++i)
            measure(only == "labels" ? plainLabels : kitRows);
        return 0;
    }
    for (int i = 0; i < kRounds; ++i) {
        rows.push_back(measure(kitRows));
        rowsCpu.push_back(g_lastCpu);
        labels.push_back(measure(plainLabels));
        labelsCpu.push_back(g_lastCpu);
    }
    const double r = bench::median(rows), l = bench::median(labels);
    const double rc = bench::median(rowsCpu), lc = bench::median(labelsCpu);
    const double rMin = *std::min_element(rows.begin(), rows.end());
    const double lMin = *std::min_element(labels.begin(), labels.end());
    std::printf("build, lay out at %d wide and paint; %d rounds\n", kWidth, kRounds);
    std::printf("%d kit rows in a list card: median %.2f ms, best %.2f ms, processor %.2f ms\n", kRows, r, rMin, rc);
    std::printf("%d plain QLabels:           median %.2f ms, best %.2f ms, processor %.2f ms\n", kRows, l, lMin, lc);
    std::printf("ratio rows/labels: %.2f (target <= 1.5; best %.2f, processor %.2f); best within one 16 ms frame: %s\n",
                r / l, rMin / lMin, rc / lc, rMin <= 16.0 ? "yes" : "no");
    return 0;
}
