// Gallery pages of the status lamps, the inputs and the fetched-value views.
#include "gallery.h"

#include "kit/theme.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/text.h"
#include "core/api.h"
#include "kit/inputs.h"
#include "kit/cards.h"
#include "kit/loaded.h"
#include "kit/status.h"

#include <QLineEdit>

#include <QPainter>

using namespace core;
using namespace kit;
using namespace kit::foundation;

namespace {

// Builds three gallery pages, lamps, inputs and loaded, from fixed sample values, so they need no
// server or stored data. Each builder creates a Page, appends headings and samples from top to
// bottom and hands the page back to its caller. Small samples go into wrapping rows made by
// flow(), filled at once or later through addTo(); many form controls go in twos through pair().
// The handlers passed in are empty, and the loaded page gives its views ready-made states instead
// of fetching.
const QStringList kWords{"todo", "working",  "waiting",   "hold", "late",
                         "done", "rejected", "cancelled", "off",  "unknown"};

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
        // The ink colour is read once, here, whereas paintEvent() looks the page colour up on each
        // paint, so the theme has to be in place before headings are added.
        _col->addWidget(
            new VText(text, TextStyle{.size = 18, .lineHeight = 24, .weight = 600, .colour = VeContext::c(this).ink}));
    }
    void add(QWidget* w) { _col->addWidget(w); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), VeContext::c(this).page); }

private:
    ColLayout* _col;
};

QWidget* flow(std::initializer_list<QWidget*> items = {}, int across = 12, int between = 10)
{
    // The margins are cleared so that a flow nested in a cell lines up with the caption below it.
    // The returned widget has a FlowLayout as its layout, which addTo() counts on.
    auto* w = new QWidget;
    auto* f = new FlowLayout(across, between, w);
    f->setContentsMargins(0, 0, 0, 0);
    for (QWidget* i : items)
        f->addWidget(i);
    return w;
}

// The cast is unchecked: flowWidget has to come from flow(), as a widget with another layout, or
// none, would be undefined behaviour here.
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
            // Each word gets a cell of its own, both lamps above their caption, so that wrapping
            // moves the three together.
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
    // Nine lamps come from the status functions, so the samples show whatever word and label those
    // give; the tenth is written out by hand to show a word of no known status. One list feeds the
    // three rows below, which lets the same status be compared as word, chip and large chip.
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
                    new KindChip(KindChip::general), new KindChip(KindChip::company), new KindChip(KindChip::project)},
                   8, 8));

    page->heading("Lamp bars");
    // The last two bars are the edge cases. In the fourth, 3 + 2 + 1 = 6 counts meet a total of 4,
    // so the shares add up to more than the whole; in the fifth the total is 0, so a share can't
    // be worked out by division. Counts left out keep the defaults of LampBar::Fields.
    const LampBar::Fields bars[] = {
        {.total = 10, .done = 10, .height = 8},
        {.total = 10, .done = 3, .waiting = 2, .height = 8},
        {.total = 8, .done = 3, .working = 1, .waiting = 2, .height = 6},
        {.total = 4, .done = 3, .working = 2, .waiting = 1, .height = 8},
        {.total = 0, .height = 8},
    };
    const char* notes[] = {"10 of 10 done", "3 done, 2 waiting of 10", "3, 1, 2 of 8 (6 high)",
                           "counts above the total", "total 0"};
    // bars and notes are paired by index and the 5 is written out, so a new bar needs its note at
    // the same place and a higher limit.
    for (int i = 0; i < 5; ++i) {
        page->add(new LampBar(bars[i]));
        page->add(caption(notes[i]));
    }
    return page;
}

namespace {

// A project's colour dot for the picker field.
class GalleryDot : public QWidget {
public:
    explicit GalleryDot(QColor c) : _c(c) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_c);
        p.drawEllipse(rect());
    }

private:
    QColor _c;
};

// Two controls side by side on a wide page, stacked on a narrow one.
QWidget* pair(QWidget* a, QWidget* b)
{
    auto* w = new QWidget;
    auto* row = new RowColumnLayout(600, w);
    row->setRowSpacing(24);
    row->setColumnSpacing(18);
    // Top alignment keeps the two controls level when one is taller, as with a long error beside a
    // three-line field.
    row->setRowAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(a, {.stretch = 1});
    row->addWidget(b, {.stretch = 1});
    return w;
}

} // namespace

GALLERY_PAGE(inputs)
{
    auto* page = new Page;
    page->heading("Text fields");
    // The one field on the page with autofocus, so its focused look can be compared with the
    // resting field beside it. Only one widget in a window can hold the focus, so a second
    // autofocus would compete with this one.
    auto* focused = new VeField({.label = "Title",
                                 .controller = new TextController("Wire the second floor", page),
                                 .hint = "What needs doing",
                                 .autofocus = true});
    page->add(pair(new VeField({.label = "Name", .hint = "Full name"}), focused));
    page->add(
        pair(new VeField({.label = "Amount",
                          .controller = new TextController("1200", page),
                          .note = "Without tax",
                          .keyboardType = KeyboardKind::number,
                          .prefixText = QStringLiteral("₹ ")}),
             new VeField({.label = "Password", .controller = new TextController("secret", page), .obscure = true})));
    page->add(pair(new VeField({.label = "Reason",
                                .controller = new TextController("The bill is missing.\nPlease add it.", page),
                                .hint = "Why it goes back",
                                .lines = 3}),
                   new VeField({.label = "E-mail",
                                .controller = new TextController("asha@", page),
                                .error = "Enter a valid e-mail address. It needs a name, an at sign and a domain, "
                                         "like name@example.com, and it must not be in use by another person already "
                                         "signed up to this organisation.",
                                .keyboardType = KeyboardKind::email})));

    page->heading("Picker fields");
    // A picker has one value for both cases: the placeholder flag marks the text as a prompt and
    // not a choice.
    page->add(
        pair(new PickerField({.label = "Manager", .value = "Choose the manager", .onTap = [] {}, .placeholder = true}),
             new PickerField({.label = "Project",
                              .value = "Site A, tower two",
                              .onTap = [] {},
                              .dot = new GalleryDot(QColor("#0F766E")),
                              .note = "Only open projects"})));
    page->add(
        pair(new PickerField({.label = "Due day", .value = "Fri 12 Jun", .onTap = [] {}, .icon = Icon::calendar_today}),
             new PickerField({.label = "Due day",
                              .value = "No date",
                              .onTap = [] {},
                              .note = "A due day is needed for a reminder.",
                              .icon = Icon::calendar_today,
                              .placeholder = true})));

    page->heading("Pills and segments");
    // Items pair a key with a label, and selected lists keys: wrong and other mark Wrong amount
    // and Something else. More than one may be chosen, unlike in Seg, which takes a single value.
    page->add(new Pills<QString>({.items = {{"late", "Bill is late"},
                                            {"wrong", "Wrong amount"},
                                            {"photo", "Photo unclear"},
                                            {"other", "Something else"}},
                                  .selected = {"wrong", "other"},
                                  .onTap = [](const QString&) {},
                                  .title = "Or pick a common reason"}));
    page->add(new Seg<QString>(
        {.items = {{"this_month", "This month"}, {"last_month", "Last month"}, {"three_months", "3 months"}},
         .value = QString("last_month")}));
    // The value is optional because false is a real choice, Everyone; nullopt is what stands for
    // no choice yet.
    page->add(new Seg<bool>({.items = {{true, "Mine"}, {false, "Everyone"}}, .value = std::nullopt}));
    QList<std::pair<int, QString>> many;
    // The key is the list's length before the append, so Open gets 0 and Everything else gets 6;
    // the value 0 below picks Open.
    for (const char* l : {"Open", "Completed", "Cancelled", "Waiting for check", "On hold", "Late", "Everything else"})
        many.append({int(many.size()), l});
    page->add(new Seg<int>({.items = many, .value = 0}));

    page->heading("Ticks and switches");
    page->add(flow({new TickBox(false), new TickBox(true)}));
    page->add(pair(
        new ListCard(
            {.children = {new TickRow({.title = "Cement bags", .subtitle = "40 kg", .ticked = true, .onTap = [] {}}),
                          new TickRow({.title = "Steel rods", .onTap = [] {}})}}),
        new ListCard(
            {.children = {new SwitchRow({.label = "Purchase order needed", .value = true}),
                          new SwitchRow({.label = "Notify the client", .subtitle = "By e-mail, once a day"})}})));

    page->heading("Message fields");
    page->add(new MessageField({.hint = "Write a note", .maxLines = 4}));
    page->add(new MessageField({.controller = new TextController(
                                    "The wall on the east side is done.\nStarting on the windows tomorrow.", page),
                                .hint = "Write a note",
                                .maxLines = 4}));
    // Six lines against a maxLines of 4: the sample for text that outgrows the field, after an
    // empty one and one of two lines.
    page->add(new MessageField({.controller = new TextController("one\ntwo\nthree\nfour\nfive\nsix", page),
                                .hint = "Message Site A",
                                .maxLines = 4}));
    return page;
}

GALLERY_PAGE(loaded)
{
    auto* page = new Page;
    // Returns new widgets on each call and captures nothing, so the Loaded views can share it
    // without sharing widgets.
    const auto builder = [](const QString& v) -> QWidget* {
        return new ListCard(
            {.children = {new VeRow({.title = v, .subtitle = "The content, built once", .onTap = [] {}}),
                          new VeRow({.title = "Second row", .onTap = [] {}})}});
    };
    page->heading("Loading");
    page->add(new Loaded<QString>({.builder = builder}));
    page->heading("No answer, with Try again");
    // The failure travels as an exception_ptr, which keeps the error's type, so a view can tell an
    // ApiError from another exception. Status 0 goes with no HTTP answer at all, as against the
    // 500 below.
    page->add(new Loaded<QString>({.value = platform::state::Async<QString>::failure(std::make_exception_ptr(
                                       ApiError(0, "No connection. Check the network and try again."))),
                                   .builder = builder,
                                   .onRetry = [] {}}));
    page->heading("Status 500, without a retry");
    page->add(new Loaded<QString>({.value = platform::state::Async<QString>::failure(
                                       std::make_exception_ptr(ApiError(500, "The server had a problem."))),
                                   .builder = builder}));
    page->heading("Not an ApiError");
    page->add(new Loaded<QString>(
        {.value = platform::state::Async<QString>::failure(std::make_exception_ptr(std::runtime_error("x"))),
         .builder = builder,
         .onRetry = [] {}}));
    page->heading("Content (reloading)");
    // reloading() is applied to a state that already has data, so this is a fetch with an earlier
    // value at hand, unlike the first sample, which has none.
    page->add(new Loaded<QString>(
        {.value = platform::state::Async<QString>::data("Fetched value").reloading(), .builder = builder}));
    return page;
}
