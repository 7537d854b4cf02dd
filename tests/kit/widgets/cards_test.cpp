// Columns, cards, list cards and rows, tiles, bars, label-value lines and the action card.
#include "helpers.h"

#include "kit/foundation/text.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/foundation/icons.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace kit;
using namespace kit::foundation;

namespace {

// A fixed-size stand-in child.
QWidget* box(int w, int h)
{
    // The box has no parent, so the caller must hand it to a widget that takes it over.
    auto* b = new QWidget;
    b->setFixedSize(w, h);
    return b;
}

// Gives a widget's rectangle in the coordinates of window, which must be one of its ancestors.
// QRect's right() and bottom() name the last pixel inside, one less than x + width or y + height,
// which is why the checks in these tests keep adding or taking away 1.
QRect in(QWidget* w, QWidget* window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

TEST(ColTest, GapsSkipAbsentAndHiddenChildren)
{
    kittest::Window win;
    QWidget* a = new QLabel("A");
    QWidget* b = new QLabel("B");
    QWidget* c = new QLabel("C");
    auto* col = new Col({.gap = 10, .children = {a, nullptr, b, c}}, &win.w);
    // A column's height depends on its width, so it is asked for the height at 300 first and then
    // given both.
    col->setGeometry(0, 0, 300, col->heightForWidth(300));
    col->show();
    QCoreApplication::processEvents();
    // The null child between A and B adds no gap of its own: if A ends at pixel 15, B starts at 15
    // + 1 + 10 = 26.
    EXPECT_EQ(b->y(), a->geometry().bottom() + 1 + 10);
    EXPECT_EQ(a->width(), 300); // stretched across
    b->hide();
    QCoreApplication::processEvents();
    // With B hidden, its gap goes as well, and C moves up to the very place B had.
    EXPECT_EQ(c->y(), a->geometry().bottom() + 1 + 10);
}

TEST(ListCardTest, DividersBetweenShownRowsAndRoundedEnds)
{
    kittest::Window win;
    auto rows = [] {
        // The null entry stays in this list, so in the checks below index 0 is "One", 2 is "Two"
        // and 3 is "Three".
        return QList<QWidget*>{new VeRow({.title = "One"}), nullptr, new VeRow({.title = "Two"}),
                               new VeRow({.title = "Three"})};
    };
    ListCard single({.children = {new VeRow({.title = "Only"})}}, &win.w);
    single.resize(300, single.heightForWidth(300));
    single.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(single.dividers().isEmpty());

    // The list is kept beside the card so that the rows can still be reached after the card has
    // taken them in.
    QList<QWidget*> three = rows();
    ListCard card({.children = three}, &win.w);
    card.resize(300, card.heightForWidth(300));
    card.show();
    QCoreApplication::processEvents();
    const QList<QRect> d = card.dividers();
    // Three shown rows have two neighbouring pairs. ASSERT is used because d[0] and d[1] are read
    // next.
    ASSERT_EQ(d.size(), 2);
    // 1 px between neighbours, inside the 1-px border, in the line colour.
    EXPECT_EQ(d[0].top(), three[0]->geometry().bottom() + 1);
    EXPECT_EQ(three[2]->y(), d[0].bottom() + 1);
    EXPECT_EQ(d[0].left(), 1);
    // The divider fills the card between its side borders: 300 - 2 x 1 = 298.
    EXPECT_EQ(d[0].width(), 298);
    EXPECT_EQ(three[0]->y(), 1);
    const QImage img = card.grab().toImage();
    EXPECT_EQ(img.pixelColor(150, d[1].top()), VeColors::light().line);

    three[2]->hide(); // the middle row
    // Fewer shown rows need less height, and the card here is in no layout that would resize it,
    // so the test does it by hand.
    card.resize(300, card.heightForWidth(300));
    QCoreApplication::processEvents();
    // "One" and "Three" are now neighbours and share one divider; the hidden row between them
    // leaves none behind.
    EXPECT_EQ(card.dividers().size(), 1);

    // The first and last shown rows take the inner corners: a selected last row's fill stops
    // short of the card's rounded corner.
    auto* last = static_cast<VeRow*>(three[3]);
    last->setSelected(true);
    const QImage row = last->grab().toImage();
    EXPECT_EQ(row.pixelColor(row.width() / 2, row.height() / 2), VeColors::light().soft);
    // The bottom corner pixel is neither the fill nor the ink border, so both follow the curve.
    // The top corner lies against another row and keeps its border right into the corner.
    EXPECT_NE(row.pixelColor(row.width() - 1, row.height() - 1), VeColors::light().soft);
    EXPECT_NE(row.pixelColor(row.width() - 1, row.height() - 1), VeColors::light().ink);
    EXPECT_EQ(row.pixelColor(row.width() - 1, 0), VeColors::light().ink); // square top corner

    // Deleting a child removes it from its parent, and three[3] must not be used after this. "Two"
    // is still hidden, so one shown row is left and there is nothing to divide.
    delete three[3];
    QCoreApplication::processEvents();
    card.resize(300, card.heightForWidth(300));
    EXPECT_TRUE(card.dividers().isEmpty());
}

TEST(ListCardTest, SurfacePaintsAsTheRoundedOutline)
{
    // The card's surface, drawn as straight rectangles between its corners, has the pixels of
    // the one rounded rectangle it stands for: every radius the screens use, short and tall.
    kittest::Window win;
    // The low cards are the tight ones: at 26 high with radius 12 the two corners take 24, which
    // leaves 2 px of straight side, and at 27 it leaves 3.
    struct Case {
        QSize size;
        qreal radius;
    } cases[] = {{{300, 200}, 12},  {{300, 6400}, 12}, {{211, 90}, 12.5}, {{500, 31}, 14.5},
                 {{500, 35}, 14.5}, {{40, 27}, 12},    {{40, 26}, 12}};
    for (kit::Brightness b : {kit::Brightness::light, kit::Brightness::dark}) {
        kit::theme::apply(kit::veTheme(b));
        for (const Case& c : cases) {
            QWidget w(&win.w);
            w.resize(c.size);
            // The second image starts as a copy of the first, so size and format agree and the
            // comparison comes down to pixels.
            QImage fast(c.size, QImage::Format_ARGB32_Premultiplied), outline = fast;
            // A new QImage holds undefined pixels. Both must be cleared, or the parts outside the
            // corners would differ by chance.
            fast.fill(Qt::transparent);
            outline.fill(Qt::transparent);
            {
                // The painter lives in its own block so that it has finished with the image before
                // the two are compared.
                QPainter p(&fast);
                paintCardSurface(p, &w, c.radius);
            }
            {
                // The colours are looked up through the same widget that paintCardSurface is
                // given, so both drawings follow the theme applied above.
                const VeColors& colours = VeContext::c(&w);
                QPainter p(&outline);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(QPen(colours.line, 1));
                p.setBrush(colours.surface);
                // A 1 px pen straddles its path, so the path is moved in by half a pixel to cover
                // whole pixels. The radius shrinks by the same half: for 12 the path has 11.5 and
                // the outer edge of the line is back at 12.
                p.drawRoundedRect(QRectF(w.rect()).adjusted(0.5, 0.5, -0.5, -0.5), c.radius - 0.5, c.radius - 0.5);
            }
            EXPECT_EQ(fast, outline) << c.size.width() << "x" << c.size.height() << " r" << c.radius;
        }
    }
    kit::theme::apply(kit::veTheme(kit::Brightness::light));
}

// With no chevron value set, a row shows one when it has a tap and no trailing part. A value that
// is set wins either way, true without a tap and false with one.
TEST(VeRowTest, ChevronRule)
{
    auto tap = [] {};
    struct Case {
        const char* name;
        VeRowFields f;
        bool chevron;
    } cases[] = {
        {"tap, no trailing", {.title = "T", .onTap = tap}, true},
        {"tap with trailing", {.title = "T", .trailing = new QLabel("9"), .onTap = tap}, false},
        {"chevron true, no tap", {.title = "T", .chevron = true}, true},
        {"chevron false with tap", {.title = "T", .onTap = tap, .chevron = false}, false},
        {"nothing", {.title = "T"}, false},
    };
    for (Case& c : cases) {
        VeRow row(c.f);
        // The row is never shown; sizing it is enough for the chevron's rectangle to be worked
        // out.
        row.resize(300, row.heightForWidth(300));
        EXPECT_EQ(row.showsChevron(), c.chevron) << c.name;
        if (c.chevron) {
            // 12 px from the right edge, 22 px, centred on the row.
            EXPECT_EQ(row.chevronRect().right(), 300 - 12 - 1) << c.name;
            EXPECT_EQ(row.chevronRect().size(), QSize(22, 22)) << c.name;
        }
    }
}

TEST(VeRowTest, HeightsTextsAndSelection)
{
    kittest::Window win;
    VeRow plain({.title = "Title"}, &win.w);
    EXPECT_EQ(plain.heightForWidth(300), 56);
    // A subtitle that is set but empty still raises the minimum from 56 to 64, although no
    // subtitle is shown. Leaving the field out and passing an empty text are therefore two
    // different things.
    VeRow emptySub({.title = "Title", .subtitle = QString()}, &win.w);
    EXPECT_EQ(emptySub.heightForWidth(300), 64);
    EXPECT_FALSE(emptySub.showsSubtitle());
    VeRow sub({.title = "Title", .subtitle = "Subtitle"}, &win.w);
    EXPECT_TRUE(sub.showsSubtitle());

    // Padding 14 left; a leading part and 12 px before the texts; styles on the scale.
    auto* lead = new QWidget;
    lead->setFixedSize(40, 40);
    VeRow row({.title = "Title", .subtitle = "Sub", .leading = lead}, &win.w);
    row.resize(300, row.heightForWidth(300));
    row.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(lead->x(), 14);
    // The title starts at 14 + 40 + 12 = 66: padding, leading part, gap.
    EXPECT_EQ(row.titleRect().x(), 14 + 40 + 12);
    EXPECT_EQ(row.subtitleRect().y(), row.titleRect().bottom() + 1 + 2);
    EXPECT_EQ(row.titleText().style().weight, 500);
    EXPECT_EQ(row.titleText().style().lineHeightPx(), 22);
    EXPECT_EQ(row.subtitleText().style().colour, VeColors::light().muted);
    // The leading part is centred on the height the row ended up with, not lined up with the
    // title.
    EXPECT_EQ(lead->y(), (row.height() - 40) / 2);

    // A long title wraps and the row grows past its minimum.
    VeRow longRow({.title = QString("word ").repeated(40)}, &win.w);
    EXPECT_GT(longRow.heightForWidth(300), 56);

    // Selected: soft inside an ink border, reported as selected.
    VeRow chosen({.title = "Chosen", .onTap = [] {}, .selected = true}, &win.w);
    chosen.resize(300, 56);
    const QImage img = chosen.grab().toImage();
    // The samples at x 150 have to miss the short title. The border covers y = 1 and has given way
    // to the fill by y = 3.
    EXPECT_EQ(img.pixelColor(150, 28), VeColors::light().soft);
    EXPECT_EQ(img.pixelColor(150, 1), VeColors::light().ink);
    EXPECT_EQ(img.pixelColor(150, 3), VeColors::light().soft);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&chosen);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->state().selected);
    // The role follows the tap: a row with onTap is a button to assistive tools, and the plain row
    // further down, without one, is a list item.
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), "Chosen");
    chosen.setSelected(false);
    // The same interface object is asked again, so the state must be read from the row at that
    // moment and not stored when the interface was made.
    EXPECT_FALSE(a->state().selected);
    const QImage off = chosen.grab().toImage();
    EXPECT_NE(off.pixelColor(150, 28), VeColors::light().soft);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&plain)->role(), QAccessible::ListItem);

    // A tap runs onTap; a row without one takes no focus.
    int taps = 0;
    VeRow tappable({.title = "Tap", .onTap = [&] { ++taps; }}, &win.w);
    tappable.resize(300, 56);
    QTest::mouseClick(&tappable, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(plain.focusPolicy(), Qt::NoFocus);
}

// The row draws its own texts: they must come out as a text widget in the same place draws
// them, wrapped, cut and coloured alike, light and dark, and a row made before a change of
// theme as one made after it.
TEST(VeRowTest, DrawsItsTextsAsTheTextWidgetDoes)
{
    kittest::Window win;
    const VeRowFields fields{.title = QString("Order the tiles for the second floor ").repeated(3),
                             .subtitle = "Asha Rao · due in 3 days"};
    // The row is held to one line before its height is asked for, because the height depends on
    // whether the title may wrap.
    auto made = [&](bool oneLine) {
        auto* row = new VeRow(fields, &win.w);
        if (oneLine)
            row->holdToOneLine();
        row->resize(300, row->heightForWidth(300));
        row->show();
        return row;
    };
    // Images of different formats do not compare equal, so each grab is brought to one format
    // first.
    auto picture = [](QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); };
    for (const bool oneLine : {false, true}) {
        // The pass before ended in the dark theme, and the early row has to be made in light for
        // the later switch to mean something.
        theme::apply(veTheme(Brightness::light));
        // The rows have the window as parent but are owned here. Each goes before the window does
        // and leaves its parent on the way, so it is deleted once.
        std::unique_ptr<VeRow> early(made(oneLine));
        for (const Brightness b : {Brightness::light, Brightness::dark}) {
            SCOPED_TRACE(testing::Message() << (b == Brightness::light ? "light" : "dark") << " one line " << oneLine);
            theme::apply(veTheme(b));
            std::unique_ptr<VeRow> row(made(oneLine));
            QCoreApplication::processEvents();
            if (oneLine)
                EXPECT_EQ(row->titleLines().size(), 1);
            else
                EXPECT_GT(row->titleLines().size(), 2);
            EXPECT_FALSE(row->titleRect().isEmpty());
            // These checks make sure there are two separate texts to compare; with empty
            // rectangles the pictures could agree while showing nothing.
            EXPECT_GT(row->subtitleRect().top(), row->titleRect().bottom());

            // The same row with no texts, and the two texts as widgets on top.
            VeRow bare({.title = QString(), .subtitle = QString()}, &win.w);
            // Given the same size, the bare row supplies the same background and border, so a
            // difference in the pictures can come from the texts alone.
            bare.resize(row->size());
            bare.show();
            for (const auto& [text, rect] : {std::pair{&row->titleText(), row->titleRect()},
                                             std::pair{&row->subtitleText(), row->subtitleRect()}}) {
                // The widget is built from the row's own text fields and placed in the rectangle
                // the row reports, so a wrong rectangle shows up as a difference too. The bare row
                // owns it.
                auto* w = new VText(text->fields(), &bare);
                w->setGeometry(rect);
                w->show();
            }
            QCoreApplication::processEvents();
            const QImage drawn = picture(row.get());
            EXPECT_EQ(drawn, picture(&bare));
            // In the dark round the early row was made under light, so it matches only if it takes
            // up the new colours in its texts as well as its surface.
            EXPECT_EQ(picture(early.get()), drawn);
        }
    }
    theme::apply(veTheme(Brightness::light));
}

// Held to one line, the row's tooltip holds whatever was cut, whole; nothing cut, no tooltip.
TEST(VeRowTest, OneLineRowsTellWhatWasCut)
{
    kittest::Window win;
    // The repeated text ends in a space and the tooltip is compared with it as it stands, so the
    // tooltip must not be trimmed.
    const QString longTitle = QString("Kapoor villa interiors ").repeated(4);
    const QString longSub = QString("Neha: Let us keep Friday for the walk-through. ").repeated(3);
    // The tip column holds just the parts that were cut, title first, with a line break between
    // them when both were.
    const struct {
        const char* what;
        QString title, subtitle, tip;
    } cases[] = {{"both short", "Kapoor villa", "Neha: Friday", QString()},
                 {"a long title", longTitle, "Neha: Friday", longTitle},
                 {"a long subtitle", "Kapoor villa", longSub, longSub},
                 {"both long", longTitle, longSub, longTitle + "\n" + longSub}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeRow row({.title = c.title, .subtitle = c.subtitle}, &win.w);
        row.holdToOneLine();
        row.resize(300, row.heightForWidth(300));
        row.show();
        QCoreApplication::processEvents();
        // Long texts no longer add height: a one-line row with a subtitle stays at the 64 px
        // minimum.
        EXPECT_EQ(row.height(), 64);
        EXPECT_EQ(row.toolTip(), c.tip);
        // Renamed to something short, the tooltip goes with the cut.
        row.setTitle("Site");
        row.setSubtitle("Today");
        QCoreApplication::processEvents();
        EXPECT_TRUE(row.toolTip().isEmpty());
    }
}

TEST(FiguresTest, TilesBarKvAndCards)
{
    kittest::Window win;
    // Tiles: equal widths, 8 apart; a too-wide value shrinks, a short one keeps 26 px.
    Tiles tiles({.tiles = {{.value = "12", .label = "Tasks finished"},
                           {.value = "1,234,567,890.00", .label = "On time", .tone = "green"},
                           {.value = "3", .label = "Late", .tone = "red"}}},
                &win.w);
    tiles.resize(360, tiles.heightForWidth(360));
    tiles.show();
    QCoreApplication::processEvents();
    const QList<VText*> v = tiles.values();
    ASSERT_EQ(v.size(), 3);
    // Two gaps of 8 leave 360 - 16 = 344 for three tiles, which does not divide evenly, so widths
    // may differ by a pixel.
    EXPECT_NEAR(v[0]->parentWidget()->width(), v[1]->parentWidget()->width(), 1);
    EXPECT_EQ(v[1]->parentWidget()->x(), v[0]->parentWidget()->geometry().right() + 1 + 8);
    EXPECT_EQ(v[0]->scaleFactor(), 1.0);
    // The shrinking is a scale on top of the style, kept apart from the font size that the style
    // reports.
    EXPECT_LT(v[1]->scaleFactor(), 1.0);
    EXPECT_EQ(v[0]->style().size, 26);
    EXPECT_TRUE(v[0]->style().tabular);
    EXPECT_EQ(v[0]->style().colour, VeColors::light().ink);
    EXPECT_EQ(v[2]->style().colour, VeColors::light().tone("red").foreground);

    // Values outside 0 to 1 are clamped: 1.4 shows as 1.0 and -0.2 as 0.0, while 0.25 passes
    // unchanged.
    for (auto [value, shown] : {std::pair{1.4, 1.0}, {-0.2, 0.0}, {0.25, 0.25}}) {
        Bar bar({.value = value});
        EXPECT_EQ(bar.shown(), shown) << value;
        EXPECT_EQ(bar.sizeHint().height(), 6);
    }

    Kv kv({.label = "Total", .value = "₹ 1,200", .strong = true}, &win.w);
    kv.resize(312, kv.heightForWidth(312));
    kv.show();
    QCoreApplication::processEvents();
    // The two halves share what the 12 px gap leaves: (312 - 12) / 2 = 150, so the value starts at
    // 150 + 12 = 162.
    EXPECT_EQ(kv.labelText()->width(), 150);
    EXPECT_EQ(kv.valueText()->x(), 162);
    EXPECT_EQ(kv.valueText()->style().weight, 600);
    // Alignment is a set of flags that may hold a vertical part too, so one flag is tested and not
    // the whole value.
    EXPECT_TRUE(kv.valueText()->alignment() & Qt::AlignRight);
    EXPECT_EQ(kv.labelText()->style().colour, VeColors::light().muted);

    // A card pads its child; with onTap a tap anywhere on it runs it.
    int taps = 0;
    auto* child = new QLabel("Inside");
    VeCard card({.child = child, .onTap = [&] { ++taps; }}, &win.w);
    card.resize(300, card.heightForWidth(300));
    card.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(in(child, &card).topLeft(), QPoint(1 + 16, 1 + 14));
    // The padding is uneven, 14 above the child and 16 below it, with a 1 px border on each side.
    EXPECT_EQ(card.height(), 1 + 14 + child->height() + 16 + 1);
    // The point (5, 5) is in the tap area's own coordinates, near its corner and so away from the
    // child.
    QTest::mouseClick(card.tapArea(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(taps, 1);
    VeCard still({.child = new QLabel("x")}, &win.w);
    // A card without onTap has no tap area, so callers must expect a null pointer here.
    EXPECT_EQ(still.tapArea(), nullptr);
}

TEST(ActionCardTest, ButtonsBesideFrom600)
{
    // The window stays 1000 wide throughout, so the change of layout must come from the width of
    // the card itself.
    kittest::Window win({1000, 800});
    auto* content = box(200, 40);
    auto* approve = new VeButton({.label = "Approve", .onPressed = [] {}});
    auto* reject = new VeButton({.label = "Reject", .onPressed = [] {}, .kind = Btn::grey});
    auto* two = new Two({.first = approve, .second = reject});
    ActionCard card({.content = content, .actions = two}, &win.w);
    card.show();
    // One card goes through both widths, so it has to rearrange the same children from stacked to
    // side by side.
    for (int width : {599, 600}) {
        card.resize(width, card.heightForWidth(width));
        QCoreApplication::processEvents();
        const QRect c = in(content, &card), a = in(two, &card);
        if (width >= 600) {
            EXPECT_TRUE(card.isRow());
            EXPECT_EQ(a.width(), 280);
            // At 600 wide this puts the last pixel of the buttons at 582, so with their width of
            // 280 they cover 303 to 582.
            EXPECT_EQ(card.width() - 1 - a.right() - 1, 16); // 16 to its right, inside the border
            EXPECT_NEAR(a.center().y(), card.height() / 2, 1);
            EXPECT_EQ(c.left(), 1 + 16);
            EXPECT_EQ(c.top(), 1 + 14);
        } else {
            EXPECT_FALSE(card.isRow());
            EXPECT_EQ(a.top(), c.bottom() + 1 + 12);
            // Stacked, the buttons take the full inner width: 599 - 2 for the borders - 32 for the
            // padding = 565.
            EXPECT_EQ(a.width(), width - 2 - 32);
            EXPECT_EQ(card.height() - 1 - a.bottom() - 1, 16);
        }
        // The two halves are equal and 10 apart.
        EXPECT_NEAR(approve->width(), reject->width(), 1);
        EXPECT_EQ(reject->x(), approve->geometry().right() + 1 + 10);
    }
}

TEST(SectionTitleTest, TitleTakesTheWidthLinkAtTheEnd)
{
    kittest::Window win;
    auto* link = new LinkText({.text = "See all", .onTap = [] {}});
    SectionTitle title({.title = "Open tasks", .link = link}, &win.w);
    // heightForWidth() gives -1 for a widget whose height does not depend on its width; the size
    // hint is used then.
    title.resize(400, title.heightForWidth(400) > 0 ? title.heightForWidth(400) : title.sizeHint().height());
    title.show();
    QCoreApplication::processEvents();
    // The last pixel of a 400 px title is 399, so the link sits flush with the right edge.
    EXPECT_EQ(link->geometry().right(), 399);
    EXPECT_EQ(title.titleText()->style().size, 18);
    EXPECT_EQ(title.titleText()->style().lineHeightPx(), 24);
    EXPECT_EQ(title.titleText()->style().weight, 600);
}

} // namespace
