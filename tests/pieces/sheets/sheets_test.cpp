// The questions, each awaited to its one answer for every way out, and the sheet's form by the
// window it was asked in.
#include "harness.h"

#include "pieces/ask_form.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/inputs.h"
#include "pieces/people_picker.h"
#include "kit/sheets.h"
#include "kit/foundation/icons.h"
#include "kit/theme.h"
#include "platform/time/timing.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>
#include <gtest/gtest.h>

using namespace kit;
using namespace pieces;

using namespace sheettest;

namespace {

// A started question: whether it has answered, and its answer as text.
struct Asked {
    std::function<bool()> done;
    // To be read only once done is true, because it looks into the finished result.
    std::function<QString()> outcome;
};

// Turns a question of any answer type into the same pair of functions, so questions answering a
// bool, a list or a day can share one table. The task starts here, and both functions share its
// outcome, which lives as long as either is kept.
template<class T>
Asked track(QCoro::Task<T> task, std::function<QString(const T&)> show)
{
    auto out = test::start(std::move(task));
    // A question that throws reads "threw", which no case expects, so it fails with a readable
    // text instead of reading a value that is not there.
    return {[out] { return out->done; },
            [out, show] { return out->ok() ? show(*out->value) : QStringLiteral("threw"); }};
}

QString yesNo(const bool& b) { return b ? "true" : "false"; }
// A dismissed question reads "none". Callers that put brackets round their text can tell that from
// an empty answer, which reads "[]".
template<class T>
QString opt(const std::optional<T>& v, std::function<QString(const T&)> f)
{
    return v ? f(*v) : QStringLiteral("none");
}

QList<api::models::Membership> people()
{
    QList<api::models::Membership> out;
    for (const auto& [id, name] :
         QList<std::pair<QString, QString>>{{"u1", "Ravi Menon"}, {"u2", "Asha Iyer"}, {"u3", "Kiran Rao"}}) {
        api::models::Membership m;
        m.user.id = id;
        m.user.fullName = name;
        m.user.email = name.split(' ').first().toLower() + "@example.org";
        out.append(m);
    }
    return out;
}

struct Question {
    const char* name;
    // Opens the question on the given screen and returns at once.
    std::function<Asked(QWidget*)> ask;
    // Does what a user would to answer the open question; run after the events that open it.
    std::function<void(Window&)> answer;
    QString answered; // the outcome after answer
    QString left;     // the outcome of every way out
    // Without a cancel button the test skips that way out, since leave would report it as missing.
    bool hasCancel = true;
    bool isSheet = true; // the pickers are dialogs of their own, without a drag
};

// The two trailing flags are given only where they differ from the defaults: a lone false means no
// cancel button, and true, false means a cancel button but no sheet to drag.
QList<Question> questions()
{
    return {
        {"confirm", [](QWidget* s) { return track<bool>(sheets::confirm(s, "Delete", "Delete it?"), yesNo); },
         [](Window& w) { w.click("question.main"); }, "true", "false"},
        {"askText",
         [](QWidget* s) {
             // The brackets show where the text begins and ends, so "[fix it]" proves that the
             // spaces typed around it were dropped.
             return track<std::optional<QString>>(sheets::askText(s, "Save", "Why", "Hold it"), [](const auto& v) {
                 return opt<QString>(v, [](const QString& t) { return "[" + t + "]"; });
             });
         },
         [](Window& w) {
             w.find<VeField>("askText.field")->setText("  fix it  ");
             w.click("question.main");
         },
         "[fix it]", "none"},
        {"pickOne",
         [](QWidget* s) {
             QList<sheets::Choice<QString>> c{{.value = "a", .label = "A"}, {.value = "b", .label = "B"}};
             return track<std::optional<QString>>(sheets::pickOne<QString>(s, c, "One"), [](const auto& v) {
                 return opt<QString>(v, [](const QString& t) { return t; });
             });
         },
         [](Window& w) {
             // The tap is the answer here; no main button follows.
             w.top()->findChildren<VeRow*>("pickOne.row").at(1)->click();
             QApplication::processEvents();
         },
         "b", "none", false},
        {"pickMany",
         [](QWidget* s) {
             QList<sheets::Choice<QString>> c{{.value = "a", .label = "A"}, {.value = "b", .label = "B"}};
             return track<std::optional<QList<QString>>>(sheets::pickMany<QString>(s, c), [](const auto& v) {
                 return opt<QList<QString>>(v, [](const QList<QString>& l) { return QStringList(l).join(','); });
             });
         },
         [](Window& w) {
             // The choice goes a, then a and b, then b once a is taken off, then b and a. A row
             // that is ticked again goes to the end, hence "b,a" and not the order of the rows.
             const auto rows = w.top()->findChildren<TickRow*>("pickMany.row");
             rows[0]->click();
             rows[1]->click();
             rows[0]->click();
             rows[0]->click();
             w.click("pickMany.add");
         },
         "b,a", "none", false},
        {"askForm",
         [](QWidget* s) {
             // Finishes at once without failing, so the press on the main button closes the form
             // with true.
             pieces::Submit ok = [](QJsonObject) -> QCoro::Task<> { co_return; };
             return track<bool>(pieces::askForm(s, "Save", {{.key = "name", .label = "Name"}}, ok, "Rename"), yesNo);
         },
         [](Window& w) { w.click("question.main"); }, "true", "false"},
        {"pickPeople",
         [](QWidget* s) {
             return track<std::optional<QStringList>>(
                 people_picker::pickPeople(s, "u1", people(), {"u3"}, "Who"), [](const auto& v) {
                     return opt<QStringList>(v, [](const QStringList& l) { return "[" + l.join(',') + "]"; });
                 });
         },
         [](Window& w) {
             // Adds the user to u3, who was chosen at the start, so the answer keeps u3 first
             // although the user's row stands above it.
             for (auto* row : w.top()->findChildren<VeRow*>("peoplePicker.row"))
                 if (row->property("userId") == "u1")
                     row->click();
             QApplication::processEvents();
             w.click("peoplePicker.done");
         },
         "[u3,u1]", "none", false},
        {"pickDay",
         [](QWidget* s) {
             return track<std::optional<QDate>>(sheets::pickDay(s, QDate(2026, 5, 4)), [](const auto& v) {
                 return opt<QDate>(v, [](const QDate& d) { return d.toString(Qt::ISODate); });
             });
         },
         [](Window& w) { w.click("dayPicker.ok"); }, "2026-05-04", "none", true, false},
        {"pickTime",
         [](QWidget* s) {
             return track<std::optional<QTime>>(sheets::pickTime(s, QTime(16, 30)), [](const auto& v) {
                 return opt<QTime>(v, [](const QTime& t) { return t.toString("HH:mm"); });
             });
         },
         [](Window& w) { w.click("timePicker.ok"); }, "16:30", "none", true, false},
    };
}

} // namespace

// Runs each question in a narrow and a wide window, once to its answer and once for each way out
// that applies. Every run has its own window, so nothing is carried over from the one before.
TEST(Sheets, EveryQuestionEndsOnceForEachWayOut)
{
    const QList<QSize> windows{{420, 860}, {1000, 700}};
    for (const Question& q : questions()) {
        for (QSize size : windows) {
            // The width is enough to tell these two windows apart; the form also depends on the
            // height, which FormIsChosenByTheWindowAtTheCallAndKept covers.
            const bool phone = size.width() < 900;
            // The answer itself.
            {
                Window w(size);
                Asked a = q.ask(w.screen);
                QApplication::processEvents();
                ASSERT_TRUE(w.top()) << q.name;
                q.answer(w);
                ASSERT_TRUE(test::waitUntil(a.done, 2000)) << q.name;
                EXPECT_EQ(a.outcome(), q.answered) << q.name << " " << size.width();
                // The answer can arrive before the layer has gone. The result of this wait is
                // ignored because the next line makes the check.
                test::waitUntil([&] { return !w.top(); }, 1000);
                EXPECT_FALSE(w.top()) << q.name;
            }
            for (Way way : {Way::cancel, Way::barrier, Way::drag, Way::esc, Way::gone}) {
                if (way == Way::cancel && !q.hasCancel)
                    continue;
                // Only a sheet at the bottom of the window has the handle that a drag needs; a
                // dialog and the day and time pickers do not.
                if (way == Way::drag && (!phone || !q.isSheet))
                    continue;
                Window w(size);
                Asked a = q.ask(w.screen);
                QApplication::processEvents();
                // leave returns false when the way is not there, so a missing cancel button or
                // handle fails here and not as a question that never ends.
                ASSERT_TRUE(leave(w, way)) << q.name << " " << nameOf(way);
                ASSERT_TRUE(test::waitUntil(a.done, 2000)) << q.name << " " << nameOf(way);
                // This includes the screen being deleted under the open question: it must still
                // end, with the same outcome as a dismissal.
                EXPECT_EQ(a.outcome(), q.left) << q.name << " " << nameOf(way) << " " << size.width();
                test::waitUntil([&] { return !w.top(); }, 1000);
                EXPECT_FALSE(w.top()) << q.name << " " << nameOf(way);
            }
        }
    }
}

// Counts the layouts asked for anywhere in the application.
class LayoutRequests : public QObject {
public:
    // A filter on the application object sees events before the widgets they are sent to, so a
    // layout asked for in any part of a sheet is counted.
    LayoutRequests() { qApp->installEventFilter(this); }
    ~LayoutRequests() override { qApp->removeEventFilter(this); }
    int n = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        n += e->type() == QEvent::LayoutRequest ? 1 : 0;
        // Lets the event go on. Returning true would swallow the layouts, and a sheet that never
        // settles would look settled.
        return false;
    }
};

TEST(Sheets, AnOpenQuestionThatHasSettledAsksForNoMoreLayouts)
{
    // A pick sheet once capped its list from inside its own height-for-width, which asked for
    // the next layout: open, it kept a core busy.
    for (const Question& q : questions()) {
        for (QSize size : {QSize{420, 860}, QSize{1280, 720}}) {
            Window w(size);
            Asked a = q.ask(w.screen);
            // Time for the question to open before the counting starts.
            QTest::qWait(200);
            ASSERT_TRUE(w.top()) << q.name;
            // What it opened with (the people, on a loaded machine late) may still come: it has
            // settled once 300 ms pass without a layout, which a sheet that lays itself out
            // forever never does.
            LayoutRequests layouts;
            QElapsedTimer bound;
            bound.start();
            // seen starts at -1, which the count never equals, so at least one pause of 300 ms is
            // made. If the count goes from 0 to 4 in the first pause, a second follows, and the
            // loop ends when it is still 4 after it.
            for (int seen = -1; seen != layouts.n && bound.elapsed() < 5000;) {
                seen = layouts.n;
                QTest::qWait(300);
            }
            // A loop stopped by its time limit has used at least 5000 ms, so this tells giving up
            // from settling.
            EXPECT_LT(bound.elapsed(), 5000) << q.name << " " << size.width() << ": never settled";
            leave(w, Way::esc);
            EXPECT_TRUE(test::waitUntil(a.done, 2000)) << q.name;
        }
    }
}

TEST(Sheets, AShortDragSpringsBack)
{
    Window w;
    Asked a = track<bool>(sheets::confirm(w.screen, "Go", "Go?"), yesNo);
    QApplication::processEvents();
    const QRect before = w.top()->card()->geometry();
    // The pointer moves 15 pixels and then 15 more, 100 ms apart, so the drag is both short and
    // slow. The test above drags the card's whole height, which does close it.
    dragDown(w, 30);
    EXPECT_FALSE(a.done());
    ASSERT_TRUE(w.top());
    // Compared right after the drag's own events, with no further wait, so the card must be back
    // by then.
    EXPECT_EQ(w.top()->card()->geometry(), before);
    leave(w, Way::esc);
    EXPECT_TRUE(test::waitUntil(a.done));
}

TEST(Sheets, FormIsChosenByTheWindowAtTheCallAndKept)
{
    // A window of 1000 by 700 gets a dialog. Taking only the width down to 899, or only the height
    // to 479, gives a bottom sheet instead. That sheet fills a window 420 wide and is held at 640
    // in wider ones.
    struct Case {
        QSize window;
        sheets::SheetForm form;
        int width; // the card's
    } cases[] = {
        {{1000, 700}, sheets::SheetForm::dialog, 480},
        {{899, 700}, sheets::SheetForm::bottom, 640},
        {{1000, 479}, sheets::SheetForm::bottom, 640},
        {{420, 860}, sheets::SheetForm::bottom, 420},
    };
    for (const Case& c : cases) {
        Window w(c.window);
        Asked a = track<bool>(sheets::confirm(w.screen, "Go", "Go?"), yesNo);
        QApplication::processEvents();
        auto* sheet = w.find<sheets::Sheet>("sheet");
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->form(), c.form) << c.window.width() << "x" << c.window.height();
        EXPECT_EQ(w.top()->cardRect().width(), c.width) << c.window.width();
        if (c.form == sheets::SheetForm::dialog) {
            EXPECT_EQ(sheet->width(), 480);
            EXPECT_GE(w.top()->cardRect().top(), 32);
        } else {
            // QRect::bottom() is the last row inside the rectangle, so a card that touches the
            // edge of a window 860 high ends at 859.
            EXPECT_EQ(w.top()->cardRect().bottom(), c.window.height() - 1);
            EXPECT_TRUE(w.find<QWidget>("sheet.handle"));
        }
        // Another size class while it is open changes nothing.
        w.window->resize(c.form == sheets::SheetForm::dialog ? QSize(600, 700) : QSize(1300, 900));
        QApplication::processEvents();
        // The sheet is looked up again, so one rebuilt in the other form would be caught too.
        EXPECT_EQ(w.find<sheets::Sheet>("sheet")->form(), c.form);
        leave(w, Way::esc);
        EXPECT_TRUE(test::waitUntil(a.done));
    }
}

TEST(Sheets, AskTextButtonFollowsTheTrimmedTextAndQuickAnswers)
{
    {
        Window w;
        Asked a = track<std::optional<QString>>(
            sheets::askText(w.screen, "Hold", "Why", "Hold it", {.quick = {"No parts", "Rain"}}),
            [](const auto& v) { return opt<QString>(v, [](const QString& t) { return "[" + t + "]"; }); });
        QApplication::processEvents();
        auto* main = w.find<VeButton>("question.main");
        auto* field = w.find<VeField>("askText.field");
        EXPECT_TRUE(main->looksDisabled());
        // Spaces alone count as nothing written, so the button stays as it was for the empty
        // field.
        field->setText("   ");
        EXPECT_TRUE(main->looksDisabled());
        field->setText("x");
        EXPECT_FALSE(main->looksDisabled());
        // A quick answer replaces the text and shows chosen; a space after it unchooses it.
        auto* pills = w.find<PillsBase>("askText.quick");
        pills->pills().at(1)->click();
        EXPECT_EQ(field->text(), "Rain");
        EXPECT_TRUE(pills->pills().at(1)->isChosen());
        // The pill compares the text exactly as typed, while the answer is trimmed: "Rain "
        // unchooses the pill and is still answered as "Rain".
        field->setText("Rain ");
        EXPECT_FALSE(pills->pills().at(1)->isChosen());
        w.click("question.main");
        ASSERT_TRUE(test::waitUntil(a.done));
        EXPECT_EQ(a.outcome(), "[Rain]");
    }
    {
        Window w;
        // With mustFill off, the button answers although nothing was written.
        Asked a = track<std::optional<QString>>(
            sheets::askText(w.screen, "Save", "Note", "Note", {.mustFill = false}),
            [](const auto& v) { return opt<QString>(v, [](const QString& t) { return "[" + t + "]"; }); });
        QApplication::processEvents();
        w.click("question.main");
        ASSERT_TRUE(test::waitUntil(a.done));
        EXPECT_EQ(a.outcome(), "[]"); // the empty text, not none
    }
}

TEST(Sheets, PickOneMarksOnlyAMatchingChoiceAndScrollsInsideItsCap)
{
    Window w({420, 600});
    QList<sheets::Choice<int>> many;
    for (int i = 0; i < 30; ++i)
        many.append({.value = i, .label = QString("Choice %1").arg(i)});
    // The values run from 0 to 29, so 99 matches no row and none may be marked.
    Asked a = track<std::optional<int>>(sheets::pickOne<int>(w.screen, many, "Pick", {.selected = 99}),
                                        [](const auto& v) { return v ? QString::number(*v) : "none"; });
    QApplication::processEvents();
    // No trailing check on any row: the rows draw their own texts and hold nothing else.
    for (auto* row : w.top()->findChildren<VeRow*>("pickOne.row"))
        EXPECT_TRUE(row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    // At most three quarters of the window plus 20: 600 * 0.75 is 450, so the card may be 470
    // high.
    EXPECT_LE(w.top()->cardRect().height(), int(600 * 0.75) + 20); // the column and the handle
    auto* scroll = w.find<QScrollArea>("pick.scroll");
    ASSERT_TRUE(scroll);
    // A range above zero means that the rows are taller than the space given to them, so the cap
    // holds by scrolling and not by cutting choices off.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    leave(w, Way::barrier);
    EXPECT_TRUE(test::waitUntil(a.done));
}

TEST(Sheets, PickDayOffersTwoYearsBackToFiveAhead)
{
    // Only the year of the given day counts: 9 July 2026 gives 1 January of 2026 - 2 and of 2026 +
    // 5.
    const auto [first, last] = sheets::defaultDayRange(QDate(2026, 7, 9));
    EXPECT_EQ(first, QDate(2024, 1, 1));
    EXPECT_EQ(last, QDate(2031, 1, 1));

    Window w;
    // The day asked for lies six years before the first one allowed, to see what the calendar
    // selects instead.
    Asked a = track<std::optional<QDate>>(sheets::pickDay(w.screen, QDate(2020, 1, 1), {.first = QDate(2026, 3, 1)}),
                                          [](const auto& v) { return v ? v->toString(Qt::ISODate) : "none"; });
    QApplication::processEvents();
    auto* calendar = w.find<QCalendarWidget>("dayPicker.calendar");
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->minimumDate(), QDate(2026, 3, 1));
    // A start before the first day opens on the first day.
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 1));
    leave(w, Way::cancel);
    EXPECT_TRUE(test::waitUntil(a.done));
    // The day selected on opening is not an answer: cancelling gives none even though the calendar
    // shows one.
    EXPECT_EQ(a.outcome(), "none");
}

// The days a picker does not offer are drawn faint; those it offers in the ink.
TEST(Sheets, PickDayDrawsTheDaysItDoesNotOfferFaint)
{
    Window w;
    // The first day falls in the middle of March, so offered and refused days stand in the same
    // month and can be compared in one picture.
    Asked a = track<std::optional<QDate>>(sheets::pickDay(w.screen, QDate(2026, 3, 20), {.first = QDate(2026, 3, 15)}),
                                          [](const auto& v) { return v ? v->toString(Qt::ISODate) : "none"; });
    QApplication::processEvents();
    auto* calendar = w.find<QCalendarWidget>("dayPicker.calendar");
    ASSERT_TRUE(calendar);
    auto* view = calendar->findChild<QAbstractItemView*>();
    ASSERT_TRUE(view);
    // The picture is in device pixels while the cells are measured in logical ones, so the ratio
    // is needed to find a cell in it.
    const QImage shot = view->viewport()->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    const QColor ink = VeContext::c(calendar).ink;
    // The darkest pixel of the cell that shows `day` in the first four weeks (where no day of
    // another month has a number that low).
    auto darkest = [&](int day) {
        // Starts at 1 because row 0 holds the names of the weekdays.
        for (int row = 1; row <= 4; ++row)
            for (int col = 0; col < view->model()->columnCount(); ++col) {
                const QModelIndex i = view->model()->index(row, col);
                if (i.data(Qt::DisplayRole).toInt() != day)
                    continue;
                const QRect r = view->visualRect(i);
                // Starts at white. The lowest grey in the cell belongs to the strokes of the
                // number, given dark ink on a lighter ground.
                int least = 255;
                // bottom() is inclusive, hence the + 1 before scaling: at a ratio of 2, a cell
                // from 0 to 19 covers the picture's rows 0 to 39. The columns work the same way.
                for (int y = int(r.top() * dpr); y < int((r.bottom() + 1) * dpr); ++y)
                    for (int x = int(r.left() * dpr); x < int((r.right() + 1) * dpr); ++x)
                        least = std::min(least, qGray(shot.pixel(x, y)));
                return least;
            }
        // No grey is below zero, so -1 can only mean that the day was not found; the asserts below
        // stop on it.
        return -1;
    };
    // 16 is offered but is not the selected day, 20, whose cell may be drawn in a way of its own.
    // 10 comes before the first day, 15.
    const int offered = darkest(16);
    const int notOffered = darkest(10);
    ASSERT_GE(offered, 0);
    ASSERT_GE(notOffered, 0);
    // Allows 40 levels of grey, since smoothed strokes can come out lighter than the ink itself.
    EXPECT_LE(offered, qGray(ink.rgb()) + 40) << "an offered day is written in the ink";
    // Measured against the offered day, not a fixed grey: if that is 30, the faint day must be
    // above 90.
    EXPECT_GT(notOffered, offered + 60) << "a day before the first is faint";
    leave(w, Way::cancel);
    EXPECT_TRUE(test::waitUntil(a.done));
}
