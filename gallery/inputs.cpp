// Gallery pages of the status lamps, the inputs and the fetched-value views.
#include "gallery.h"

#include "core/theme.h"
#include "ui/foundation/layouts.h"
#include "ui/foundation/text.h"
#include "ui/status.h"

#include <QPainter>

namespace {

const QStringList kWords{"todo", "working", "waiting", "hold", "late", "done", "rejected", "cancelled", "off", "unknown"};

// A page: the theme's page colour behind a column with room around it.
class Page : public QWidget {
public:
    Page()
    {
        _col = new ColLayout(18, this);
        _col->setContentsMargins(24, 24, 24, 24);
    }
    ColLayout* col() const { return _col; }
    void heading(const QString& text)
    {
        _col->addWidget(new VText(text, TextStyle{.size = 18, .lineHeight = 24, .weight = 600,
                                                  .colour = VeContext::c(this).ink}));
    }
    void add(QWidget* w) { _col->addWidget(w); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), VeContext::c(this).page); }

private:
    ColLayout* _col;
};

QWidget* flow(std::initializer_list<QWidget*> items = {}, int across = 12, int between = 10)
{
    auto* w = new QWidget;
    auto* f = new FlowLayout(across, between, w);
    f->setContentsMargins(0, 0, 0, 0);
    for (QWidget* i : items)
        f->addWidget(i);
    return w;
}

void addTo(QWidget* flowWidget, QWidget* item) { static_cast<FlowLayout*>(flowWidget->layout())->addWidget(item); }

QWidget* caption(const QString& text)
{
    return new VText(text, TextStyle{.size = 13, .lineHeight = 18, .colour = VeContext::c().muted});
}

} // namespace

GALLERY_PAGE(lamps)
{
    auto* page = new Page;
    for (bool square : {false, true}) {
        page->heading(square ? "Square lamps (28, 40)" : "Round lamps (28, 40)");
        QWidget* row = flow({}, 16, 12);
        for (const QString& w : kWords) {
            auto* cell = new QWidget;
            auto* c = new ColLayout(6, cell);
            c->setContentsMargins(0, 0, 0, 0);
            auto* lamps = flow({new StatusLamp({.word = w, .size = 28, .square = square}),
                                new StatusLamp({.word = w, .size = 40, .square = square})},
                               8, 0);
            c->addWidget(lamps);
            c->addWidget(caption(w));
            addTo(row, cell);
        }
        page->add(row);
    }

    page->heading("Words and chips");
    const QList<Lamp> lamps{
        status::taskLampOf("todo"),
        status::taskLampOf("in_progress"),
        status::taskLampOf("submitted", {.forMe = true}),
        status::taskLampOf("on_hold"),
        status::taskLampOf("todo", {.late = true}),
        status::taskLampOf("done"),
        status::purchaseLampOf("rejected"),
        status::taskLampOf("cancelled"),
        status::stepLampOf("left_out", false),
        Lamp{"unknown", "Unknown word"},
    };
    QWidget* words = flow({}, 16, 8);
    for (const Lamp& l : lamps)
        addTo(words, new StatusWord({.lamp = l, .size = 14}));
    page->add(words);
    QWidget* chips = flow({}, 8, 8);
    for (const Lamp& l : lamps)
        addTo(chips, new StatusChip({.lamp = l}));
    page->add(chips);
    QWidget* large = flow({}, 8, 8);
    for (const Lamp& l : lamps)
        addTo(large, new StatusChip({.lamp = l, .large = true}));
    page->add(large);
    auto* narrow = new StatusChip({.lamp = status::taskLampOf("submitted", {.forMe = true})});
    narrow->setMaximumWidth(110);
    page->add(flow({narrow, caption("cut to 110 px")}));

    page->heading("Kind chips");
    page->add(flow({new KindChip(KindChip::generalWork), new KindChip(KindChip::projectWork),
                    new KindChip(KindChip::general), new KindChip(KindChip::company),
                    new KindChip(KindChip::project)},
                   8, 8));

    page->heading("Lamp bars");
    const LampBar::Fields bars[] = {
        {.total = 10, .done = 10, .height = 8},
        {.total = 10, .done = 3, .waiting = 2, .height = 8},
        {.total = 8, .done = 3, .working = 1, .waiting = 2, .height = 6},
        {.total = 4, .done = 3, .working = 2, .waiting = 1, .height = 8},
        {.total = 0, .height = 8},
    };
    const char* notes[] = {"10 of 10 done", "3 done, 2 waiting of 10", "3, 1, 2 of 8 (6 high)",
                           "counts above the total", "total 0"};
    for (int i = 0; i < 5; ++i) {
        page->add(new LampBar(bars[i]));
        page->add(caption(notes[i]));
    }
    return page;
}
