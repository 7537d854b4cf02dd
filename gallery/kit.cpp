// The kit's basic controls in every kind and state: buttons, cards and rows, marks, chips.
#include "gallery.h"
#include "parts.h"

#include "core/api.h"
#include "kit/theme.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/text.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/marks.h"
#include "kit/chips.h"
#include "kit/foundation/icons.h"

#include <QTimer>

using namespace kit;
using namespace kit::foundation;

namespace {

using gallery::caption;
using gallery::section;

// A page on the page colour: a column of labelled sections.
QWidget* page(const QList<QWidget*>& parts) { return gallery::page(parts, 20); }

// Equal cells across.
QWidget* across(const QList<QWidget*>& cells, int gap = 12)
{
    // Cells share the width equally, so rows with the same number of cells and the same gap line
    // up as columns; that is how the caption row heads the button rows.
    auto* w = new QWidget;
    auto* row = new EqualRowLayout(gap, w);
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget* c : cells)
        row->addWidget(c);
    return w;
}

QWidget* fixedWidth(QWidget* w, int width)
{
    // The width is a maximum, not a fixed size: on a page narrower than that the widget shrinks,
    // and a 600 sample no longer measures 600. The holder stands in the page's column in the
    // widget's place and keeps it at the left.
    w->setMaximumWidth(width);
    auto* holder = new QWidget;
    auto* l = new MaxWidthLayout(width, Qt::AlignLeft, holder);
    l->setContentsMargins(0, 0, 0, 0);
    l->setWidget(w);
    return holder;
}

// Finishes as soon as it runs, whatever the name suggests; an Action made from it gives a button a
// handler that has nothing to wait for.
QCoro::Task<> never() { co_return; }

} // namespace

GALLERY_PAGE(kit_buttons)
{
    const auto tap = [] {};
    QList<QWidget*> kinds;
    const std::pair<Btn, const char*> all[] = {{Btn::primary, "Primary"}, {Btn::grey, "Grey"},
                                               {Btn::outline, "Outline"}, {Btn::text, "Text"},
                                               {Btn::danger, "Danger"},   {Btn::dangerFill, "Danger fill"}};
    // Four captions in the order of the four buttons that each row below gets; a new variant has
    // to be added to both.
    kinds.append(across({caption("enabled"), caption("with icon"), caption("disabled"), caption("busy")}));
    for (const auto& [kind, name] : all) {
        const QString n = QString::fromLatin1(name);
        // The third button leaves out onPressed, and that alone makes it the disabled one. The
        // busy one does have a handler, so it is the flag and not a missing handler that gives it
        // its look.
        kinds.append(across({new VeButton({.label = n, .onPressed = tap, .kind = kind}),
                             new VeButton({.label = n, .onPressed = tap, .kind = kind, .icon = Icon::add}),
                             new VeButton({.label = n, .kind = kind, .icon = Icon::add}),
                             new VeButton({.label = n, .onPressed = tap, .kind = kind, .busy = true})}));
    }
    kit::Action act = [] { return never(); };
    // Made outside the page because its busy state has to be set by hand: act completes at once,
    // so tapping the button would not hold it there to be seen.
    auto* busy = new ActionButton({.label = "Approve (busy)", .onPressed = act});
    busy->setBusy(true);
    QWidget* page1 = page({
        section("Buttons by kind", kinds),
        section("Heights",
                {across({new VeButton({.label = "Fixed 40", .onPressed = tap, .kind = Btn::grey, .height = 40}),
                         new VeButton({.label = "A label far too long to fit inside this button at all",
                                       .onPressed = tap,
                                       .icon = Icon::send})})}),
        section("Action buttons",
                {across({new ActionButton({.label = "Approve", .onPressed = act, .done = "Approved."}),
                         new ActionButton({.label = "No action", .kind = Btn::grey}), busy})}),
        section("Links and tiles",
                {new LinkText({.text = "+ Add a file", .onTap = tap}),
                 across({new IconTile({.icon = Icon::folder, .tone = "grey", .size = 36}),
                         new IconTile({.icon = Icon::folder, .tone = "blue", .size = 36}),
                         new IconTile({.icon = Icon::check, .tone = "green", .size = 40}),
                         new IconTile({.icon = Icon::priority_high, .tone = "red", .size = 40}),
                         new IconTile({.icon = Icon::hourglass_empty, .tone = "amber", .size = 40}), new Spinner()})}),
    });
    // A toast over the page's bottom edge.
    QTimer::singleShot(0, page1, [page1] { kit::toast(page1, "Saved. The request went to the owner for approval."); });
    // The toast is still pending here: a zero timer fires once the event loop runs again, when the
    // page has been built and handed over. Giving page1 as the timer's context drops the call if
    // the page is destroyed first, so the captured pointer is not used after that.
    return page1;
}

GALLERY_PAGE(kit_cards)
{
    const auto tap = [] {};
    // Each row changes a few fields of VeRow against the plain first one. Two are selected, one
    // between neighbours and one at the end, where its fill and border meet the card's corners.
    // That last row also asks for the chevron outright though it has no onTap, and the row with
    // the long title passes an empty subtitle where the first passes none.
    auto rows = new ListCard(
        {.children = {
             new VeRow({.title = "Plain row"}),
             new VeRow({.title = "Tappable row", .subtitle = "With a subtitle", .onTap = tap}),
             new VeRow({.title = "Selected row",
                        .subtitle = "soft fill inside an ink border",
                        .onTap = tap,
                        .selected = true}),
             new VeRow({.title = "With leading and trailing",
                        .subtitle = "A chip trails; no chevron",
                        .leading = new IconTile({.icon = Icon::folder_open, .tone = "blue", .size = 40}),
                        .trailing = new VeChip({.text = "Owner", .tone = "amber"}),
                        .onTap = tap}),
             new VeRow({.title = "A long title that wraps onto a second line when the row is narrow enough to need it",
                        .subtitle = "",
                        .onTap = tap,
                        .chips = new ChipRow(
                            {.chips = {new VeChip({.text = "Received", .tone = "green", .icon = Icon::check}),
                                       new VeChip({.text = "Revision 2"}), new Muted({.text = "3 days ago"})}})}),
             new VeRow({.title = "Selected last row",
                        .subtitle = "clipped to the corners",
                        .chevron = true,
                        .titleWeight = 600,
                        .selected = true}),
         }});
    // A widget has one parent, so the two action cards need a pair of buttons each; putting
    // approve in the second card too would take it out of the first.
    auto* approve = new VeButton({.label = "Approve", .onPressed = tap});
    auto* reject = new VeButton({.label = "Reject", .onPressed = tap, .kind = Btn::danger});
    auto* approve2 = new VeButton({.label = "Approve", .onPressed = tap});
    auto* reject2 = new VeButton({.label = "Reject", .onPressed = tap, .kind = Btn::danger});
    // A lambda for the same reason: each call builds a new Col, one for each card.
    auto person = [] {
        return new Col({.gap = 2,
                        .children = {new VText(VTextFields{.text = "Asha Rao",
                                                           .style = ts({.size = 16, .height = 22, .weight = 500})}),
                                     new Muted({.text = "asks to join the company"})}});
    };
    // Some samples sit at the limits. The bars run from 0 to 1.4, past 1, and the second tile's
    // amount is far longer than its neighbours' values. The same action card comes at 599 and at
    // 600, one pixel apart, so a layout that switches at 600 shows both of its forms, provided the
    // page is wide enough.
    return page({
        section("List card and rows", {rows}),
        section("Section title with a link",
                {new SectionTitle({.title = "Open tasks", .link = new LinkText({.text = "See all", .onTap = tap})})}),
        section("Cards",
                {across({new VeCard({.child = new VText(
                                         VTextFields{.text = "A plain card with the usual padding.", .style = ts()})}),
                         new VeCard({.child = new VText(VTextFields{.text = "A tappable card.", .style = ts()}),
                                     .onTap = tap})})}),
        section("Tiles",
                {new Tiles({.tiles = {{.value = "12", .label = "Tasks finished"},
                                      {.value = "₹ 12,34,56,789.00", .label = "Shrunk to fit", .tone = "green"},
                                      {.value = "3", .label = "Late", .tone = "red"},
                                      {.value = "7", .label = "Working", .tone = "blue"}}})}),
        section("Bars", {new Bar({.value = 0}), new Bar({.value = 0.35}), new Bar({.value = 1.4})}),
        section("Label and value",
                {new Kv({.label = "Estimated cost", .value = "₹ 1,200.00"}),
                 new Kv({.label = "Total", .value = "₹ 14,950.00", .strong = true}),
                 new Kv({.label = "Late by", .value = "3 days", .valueColor = VeContext::c().danger})}),
        section(
            "Action card at 599 and 600",
            {caption("599"),
             fixedWidth(new ActionCard({.content = person(), .actions = new Two({.first = approve, .second = reject})}),
                        599),
             caption("600"),
             fixedWidth(
                 new ActionCard({.content = person(), .actions = new Two({.first = approve2, .second = reject2})}),
                 600)}),
    });
}

GALLERY_PAGE(kit_marks)
{
    // DashedBox is given only a child and a radius, so the blank child's fixed size is what sets
    // how large the box comes out.
    auto dashed = [](int w, int h, qreal r) {
        auto* b = new QWidget;
        b->setFixedSize(w, h);
        return new DashedBox({.child = b, .radius = r});
    };
    auto area = new QWidget;
    // Equal minimum and maximum fix the height at 96 and leave the width free, so this box can
    // follow the page's width while the ones from dashed() can't.
    area->setMinimumHeight(96);
    area->setMaximumHeight(96);
    auto* row = new QWidget;
    auto* flow = new FlowLayout(16, 16, row);
    flow->setContentsMargins(0, 0, 0, 0);
    for (qreal s : {29.0, 30.0, 34.0, 36.0, 52.0, 96.0})
        flow->addWidget(new AppMark({.size = s}));
    auto* dashes = new QWidget;
    auto* dflow = new FlowLayout(16, 16, dashes);
    dflow->setContentsMargins(0, 0, 0, 0);
    // A radius of 20 is more than half of 36, as 16 is more than half of 28, so at the child's
    // size the corner arcs of these two would overlap; the last box, with 0, has square corners.
    dflow->addWidget(dashed(36, 36, 20));
    dflow->addWidget(dashed(28, 28, 16));
    dflow->addWidget(dashed(100, 40, 0));
    return page({
        section("Marks at 29, 30, 34, 36, 52 and 96", {row}),
        section("Logo", {new VelmoLogo}),
        section("Dashed boxes", {dashes, new DashedBox({.child = area, .radius = 10})}),
    });
}

GALLERY_PAGE(kit_chips)
{
    // Samples that leave out tone or icon show the defaults, as with Revision 3 beside the toned
    // chips. The sub text of the red info box carries italic tags, which shows whether markup in
    // it is drawn as text or applied. The note box takes its list as one string, with line breaks
    // between the items.
    return page({
        section(
            "Chips",
            {new ChipRow(
                {.chips = {new VeChip({.text = "Owner", .tone = "amber"}),
                           new VeChip({.text = "Closed", .tone = "grey"}),
                           new VeChip({.text = "Received", .tone = "green", .icon = Icon::check}),
                           new VeChip({.text = "Late", .tone = "red"}), new VeChip({.text = "Working", .tone = "blue"}),
                           new VeChip({.text = "Revision 3"}), new Dot({.color = QColor(0x1E, 0x3A, 0x5F)}),
                           new Mono({.text = "Q-1042"}), new Muted({.text = "a muted line"})}})}),
        section("Empty notes",
                {across({new VeCard({.child = new EmptyNote({.text = "No tasks here yet.", .icon = Icon::checklist})}),
                         new VeCard({.child = new EmptyNote({.text = "Nothing happened yet."})})})}),
        section("Info boxes",
                {new InfoBox({.icon = Icon::lock, .text = "This project is closed", .tone = "grey"}),
                 new InfoBox({.icon = Icon::hourglass_empty,
                              .text = "Waiting for the owner",
                              .sub = "The request is sent; you will hear when it is decided.",
                              .tone = "amber"}),
                 new InfoBox({.icon = Icon::error_outline,
                              .text = "The bill could not be read",
                              .sub = "<i>Try</i> another file.",
                              .tone = "red"}),
                 new InfoBox({.icon = Icon::info, .text = "Two steps wait for a check", .tone = "blue"})}),
        section(
            "Note box",
            {new NoteBox(
                {.text =
                     "Decisions:\n1. Order the tiles from the second supplier.\n2. Ask for the revised quotation by Friday."})}),
    });
}
