/*
 * Checks the status lamps in two layers. The LampTables tests call plain look-ups: a task,
 * purchase or step status gives a Lamp, a word with a label, and that word in turn picks the icon,
 * the ring or filled shape and the colours. The LampWidgets tests grab StatusLamp and StatusChip
 * into images and read single pixels, or ask a widget for its text style, size or shown label. The
 * theme is shared state, so those tests apply one before they build widgets and compare colours.
 */
#include "kit/status.h"

#include "kit/theme.h"
#include "kit/appearance.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace kit;
using namespace kit::foundation;

namespace {

struct TaskCase {
    const char* status;
    bool late, forMe;
    Lamp lamp;
};

TEST(LampTables, TaskLampFirstMatchingRuleWins)
{
    const TaskCase cases[] = {
        {"todo", false, false, {"todo", "Not started"}},
        {"todo", true, false, {"late", "Late"}},
        {"in_progress", false, false, {"working", "Working"}},
        {"in_progress", true, true, {"late", "Late"}},
        {"submitted", false, false, {"waiting", "Waiting"}},
        {"submitted", false, true, {"waiting", "Waiting for your check"}},
        {"submitted", true, false, {"waiting", "Waiting"}}, // lateness ends once handed in
        {"on_hold", true, false, {"hold", "On hold"}},
        {"done", true, true, {"done", "Done"}},
        {"cancelled", true, false, {"cancelled", "Cancelled"}},
        {"archived", true, true, {"todo", "Not started"}},
        {"", false, false, {"todo", "Not started"}},
        {"DONE", false, false, {"todo", "Not started"}},
    };
    for (const TaskCase& c : cases)
        EXPECT_EQ(status::taskLampOf(c.status, {.late = c.late, .forMe = c.forMe}), c.lamp)
            << c.status << " late=" << c.late << " forMe=" << c.forMe;
    EXPECT_EQ(status::taskLampOf("todo"), (Lamp{"todo", "Not started"}));
}

TEST(LampTables, PurchaseLamp)
{
    const std::pair<const char*, Lamp> cases[] = {
        {"requested", {"waiting", "Waiting"}},     {"returned", {"waiting", "Sent back"}},
        {"approved", {"waiting", "To order"}},     {"ordered", {"working", "Ordered"}},
        {"received", {"done", "Received"}},        {"rejected", {"rejected", "Rejected"}},
        {"cancelled", {"cancelled", "Cancelled"}}, {"draft", {"cancelled", "Cancelled"}},
        {"", {"cancelled", "Cancelled"}},
    };
    for (const auto& [s, lamp] : cases)
        EXPECT_EQ(status::purchaseLampOf(s), lamp) << s;
}

struct StepCase {
    const char* state;
    bool started, checked;
    Lamp lamp;
};

TEST(LampTables, StepLamp)
{
    const StepCase cases[] = {
        {"finished", false, true, {"done", "Checked"}},
        {"finished", true, false, {"done", "Done"}},
        {"waiting_check", false, true, {"waiting", "Waiting for check"}},
        {"left_out", true, false, {"off", "Left out"}},
        {"in_progress", true, false, {"working", "Working"}},
        {"in_progress", false, false, {"todo", "Not started"}},
        {"todo", true, false, {"todo", "Not started"}},
        {"paused", true, true, {"todo", "Not started"}},
        {"", false, false, {"todo", "Not started"}},
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(status::stepLampOf(c.state, c.started, {.checked = c.checked}), c.lamp)
            << c.state << " started=" << c.started << " checked=" << c.checked;
    EXPECT_EQ(status::stepLampOf("finished", true), (Lamp{"done", "Done"}));
}

struct WordCase {
    const char* word;
    Icon icon; // lampIcon
    bool ring;
    Icon round;  // inside a round light
    Icon square; // inside a square light
};

TEST(LampTables, EveryWordsIconAndShape)
{
    const WordCase cases[] = {
        {"todo", Icon::radio_button_unchecked, true, Icon::none, Icon::approval},
        {"off", Icon::remove, true, Icon::none, Icon::approval},
        {"working", Icon::play_arrow, false, Icon::play_arrow, Icon::play_arrow},
        {"waiting", Icon::hourglass_empty, false, Icon::hourglass_empty, Icon::approval},
        {"hold", Icon::pause, false, Icon::pause, Icon::pause},
        {"late", Icon::priority_high, false, Icon::priority_high, Icon::priority_high},
        {"done", Icon::check, false, Icon::check, Icon::check},
        {"rejected", Icon::close, false, Icon::close, Icon::close},
        {"cancelled", Icon::close, false, Icon::close, Icon::close},
        // Outside the nine: the todo icon, drawn filled as "every other word" is.
        {"amber", Icon::radio_button_unchecked, false, Icon::radio_button_unchecked, Icon::radio_button_unchecked},
        {"", Icon::radio_button_unchecked, false, Icon::radio_button_unchecked, Icon::radio_button_unchecked},
    };
    for (const WordCase& c : cases) {
        EXPECT_EQ(status::lampIcon(c.word), c.icon) << c.word;
        EXPECT_EQ((Lamp{c.word, "x"}.icon()), c.icon) << c.word;
        EXPECT_EQ(StatusLamp::isRing(c.word), c.ring) << c.word;
        EXPECT_EQ(StatusLamp::iconFor(c.word, false), c.round) << c.word;
        EXPECT_EQ(StatusLamp::iconFor(c.word, true), c.square) << c.word;
        EXPECT_DOUBLE_EQ(StatusLamp::iconScale(c.word), c.ring ? 0.5 : 0.55) << c.word;
    }
}

TEST(LampTables, BarSegments)
{
    using S = status::BarSegment;
    // 100 wide: total 10 done 10 is one piece, no gap.
    EXPECT_EQ(status::lampBarSegments(10, 10, 0, 0, 100), (QList<S>{{S::done, 0, 100}}));
    // done 3, waiting 2, rest 5 with two gaps: 96 shared 3:2:5.
    EXPECT_EQ(status::lampBarSegments(10, 3, 0, 2, 100),
              (QList<S>{{S::done, 0, 28.8}, {S::waiting, 30.8, 19.2}, {S::rest, 52, 48}}));
    // Counts beyond the total: no rest; the present ones share by their own sum (6).
    EXPECT_EQ(status::lampBarSegments(4, 3, 2, 1, 104),
              (QList<S>{{S::done, 0, 50}, {S::working, 52, 100.0 / 3}, {S::waiting, 54 + 100.0 / 3, 100.0 / 6}}));
    // Without a positive total there is nothing to share out, so the list is empty even with 3
    // done.
    EXPECT_TRUE(status::lampBarSegments(0, 3, 0, 0, 100).isEmpty());
    EXPECT_TRUE(status::lampBarSegments(-5, 0, 0, 0, 100).isEmpty());
    // Negative counts from a bad reply never make a piece; the rest stays within the total.
    EXPECT_EQ(status::lampBarSegments(4, -2, 0, 0, 100), (QList<S>{{S::rest, 0, 100}}));
    // Huge counts don't overflow.
    const auto big = status::lampBarSegments(INT_MAX, INT_MAX, INT_MAX, 0, 102);
    // Two pieces leave one gap of 2, so 102 gives 100 to share: 50 each, the second starting at 50
    // + 2. The two counts added as int would overflow, so the sum needs a wider type.
    ASSERT_EQ(big.size(), 2);
    EXPECT_DOUBLE_EQ(big[0].width, 50);
    EXPECT_DOUBLE_EQ(big[1].x, 52);
}

QColor centreOf(QWidget& w)
{
    // grab draws the widget without it being shown, and the middle is taken from the image's own
    // size.
    const QImage img = w.grab().toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

TEST(LampWidgets, UnknownWordsTakeTheTodoColours)
{
    theme::apply(veTheme(Brightness::light));
    const VeColors& c = VeColors::light();
    for (const char* word : {"mystery", ""}) {
        // A chip's background at its left room, a filled light at its centre.
        StatusChip chip({.lamp = {word, "Odd"}});
        chip.resize(chip.sizeHint());
        const QImage img = chip.grab().toImage();
        EXPECT_EQ(img.pixelColor(3, img.height() / 2), c.lamp("todo").background) << word;

        StatusLamp lamp({.word = word, .size = 40});
        const QImage li = lamp.grab().toImage();
        // The icon is 0.55 of 40, so 22 high; centred, it starts at row 9, and row 8 still shows
        // the plain fill.
        EXPECT_EQ(li.pixelColor(20, 8), c.lamp("todo").dot) << word;

        StatusWord text({.lamp = {word, "Odd"}});
        EXPECT_EQ(text.style().colour, c.lamp("todo").text) << word;
    }
    // A ring leaves its middle empty; a filled light doesn't.
    StatusLamp ring({.word = "todo", .size = 40});
    // The centre lies inside the ring and must show something other than the dot colour, while row
    // 1 of the middle column lies on the ring itself.
    EXPECT_NE(centreOf(ring), c.lamp("todo").dot);
    EXPECT_EQ(ring.grab().toImage().pixelColor(20, 1), c.lamp("todo").dot);
    StatusLamp filled({.word = "late", .size = 40});
    EXPECT_EQ(filled.grab().toImage().pixelColor(20, 4), c.lamp("late").dot);
}

TEST(LampWidgets, WordAndChipFollowTheSizeAndTheme)
{
    theme::apply(veTheme(Brightness::light));
    StatusWord word({.lamp = {"late", "Late"}, .size = 14});
    EXPECT_DOUBLE_EQ(word.style().lineHeightPx(), 20);
    EXPECT_EQ(word.style().weight, 600);
    EXPECT_EQ(word.maxLines(), 1);
    // The word was built under light; its style must give the dark colour after the switch without
    // the widget being made again. Light is put back afterwards for the widgets below.
    theme::apply(veTheme(Brightness::dark));
    EXPECT_EQ(word.style().colour, VeColors::dark().lamp("late").text);
    theme::apply(veTheme(Brightness::light));

    StatusChip normal({.lamp = {"done", "Received"}});
    StatusChip large({.lamp = {"done", "Received"}, .large = true});
    EXPECT_EQ(normal.sizeHint().height(), 26);
    EXPECT_EQ(large.sizeHint().height(), 32);
    EXPECT_GT(large.sizeHint().width(), normal.sizeHint().width());
    // Short of room the label ends in an ellipsis.
    StatusChip tight({.lamp = {"waiting", "Waiting for your check"}});
    tight.resize(80, 26);
    EXPECT_TRUE(tight.shownLabel().endsWith(QChar(0x2026))) << tight.shownLabel().toStdString();
    // Given its full width again the chip shows the whole label, so the shortening must work from
    // the kept label and not from text already shortened.
    tight.resize(tight.sizeHint());
    EXPECT_EQ(tight.shownLabel(), "Waiting for your check");
}

} // namespace
