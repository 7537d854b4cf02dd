// The people picker's rules and its sheet, and the one-line text of a choice.
#include "harness.h"

#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"
#include "pieces/people_picker.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace kit;
using namespace kit::foundation;
using namespace pieces;

using namespace sheettest;

namespace {

// The order matters, since the tests expect rows in this order apart from the user's own. Only
// u3's address contains "site", and its "KR" in capitals is not found in the name Kiran Rao, so a
// match on "kr" can only come from the address.
QList<api::models::Membership> members()
{
    QList<api::models::Membership> out;
    for (const auto& [id, name, mail] :
         QList<std::tuple<QString, QString, QString>>{{"u1", "Ravi Menon", "ravi@x.org"},
                                                      {"u2", "Asha Iyer", "asha@x.org"},
                                                      {"u3", "Kiran Rao", "KR@site.org"},
                                                      {"u4", "Meera Pillai", "meera@x.org"},
                                                      {"u5", "Dev Sharma", "dev@x.org"}}) {
        api::models::Membership m;
        m.user.id = id;
        m.user.fullName = name;
        m.user.email = mail;
        out.append(m);
    }
    return out;
}

// Keeps the order of the list, so comparing ids checks the sorting as well as the filter.
QStringList idsOf(const QList<api::models::Membership>& list)
{
    QStringList out;
    for (const auto& m : list)
        out.append(m.user.id);
    return out;
}

// The titles of the rows in view, leaving out rows that exist but are hidden. The picker must be
// open, as the top layer is used without a check.
QStringList shownRows(Window& w)
{
    QStringList out;
    for (auto* row : w.top()->findChildren<VeRow*>("peoplePicker.row"))
        if (!row->isHidden())
            out.append(row->title());
    return out;
}

} // namespace

TEST(PeoplePicker, RowsOfferedBySearchAndHide)
{
    struct Case {
        QString me;
        QSet<QString> hide;
        QString search;
        QStringList ids;
    } cases[] = {
        {"u3", {}, "", {"u3", "u1", "u2", "u4", "u5"}}, // me first
        {"u3", {"u3"}, "", {"u1", "u2", "u4", "u5"}},   // a hidden me is nowhere
        {"u1", {"u2"}, "  MEE ", {"u4"}},               // trimmed, any case, by name
        {"u1", {}, "site", {"u3"}},                     // by e-mail
        {"u1", {}, "kr", {"u3"}},                       // an e-mail in capitals
        {"u1", {}, "zz", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idsOf(people_picker::offered(c.me, members(), c.hide, c.search)), c.ids) << c.search.toStdString();
}

TEST(PeoplePicker, TextOfAChoice)
{
    // Names are cut to the first word and the user's own becomes "Me". Past the limit two names
    // are written and the rest counted: five ids give "Asha, Kiran" and 5 - 2 = 3 more. The user
    // is among those three, so no "Me" appears. An id that is not a member, x9, takes its place
    // with an empty name.
    struct Case {
        QStringList ids;
        QString text;
    } cases[] = {
        {{}, "Nobody yet"},         {{"u2"}, "Asha"},
        {{"u1", "u2"}, "Me, Asha"}, {{"u2", "u3", "u4", "u5", "u1"}, "Asha, Kiran + 3"},
        {{"x9", "u2"}, ", Asha"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(people_picker::peopleText(c.ids, members(), "u1", "Nobody yet"), c.text);
}

TEST(PeoplePicker, SingleChoiceNoneIsAnEmptyListAndDismissalIsNone)
{
    for (bool tapNone : {true, false}) {
        Window w;
        // u1 is both the user and hidden, so the user's own row is missing and the other four keep
        // their order. With many off there is no Done button, because one tap is the answer.
        auto out = test::start(people_picker::pickPeople(w.screen, "u1", members(), {}, "Who checks it?",
                                                         {.hide = {"u1"}, .many = false, .none = QString("Nobody")}));
        QApplication::processEvents();
        EXPECT_EQ(shownRows(w), (QStringList{"Asha Iyer", "Kiran Rao", "Meera Pillai", "Dev Sharma"}));
        ASSERT_TRUE(w.find<VeRow>("peoplePicker.none"));
        EXPECT_FALSE(w.find<QWidget>("peoplePicker.done"));
        if (tapNone)
            w.find<VeRow>("peoplePicker.none")->click();
        else
            leave(w, Way::barrier);
        ASSERT_TRUE(test::waitUntil([&] { return out->done; }));
        if (tapNone) {
            // Choosing nobody is an answer, a list with nothing in it; leaving by the barrier
            // gives no list at all. The assert guards the dereference that follows.
            ASSERT_TRUE(out->get().has_value());
            EXPECT_TRUE(out->get()->isEmpty());
        } else {
            EXPECT_FALSE(out->get().has_value());
        }
    }
    // A tap on a person answers that person alone.
    Window w;
    // u2 is already chosen, and the tap must replace it, not join it.
    auto out = test::start(people_picker::pickPeople(w.screen, "u1", members(), {"u2"}, "Who?", {.many = false}));
    QApplication::processEvents();
    // The user's row comes first and the others follow in order, u1, u2, u3, u4, so index 3 is u4.
    w.top()->findChildren<VeRow*>("peoplePicker.row").at(3)->click();
    ASSERT_TRUE(test::waitUntil([&] { return out->done; }));
    EXPECT_EQ(out->get(), QStringList{"u4"});
}

TEST(PeoplePicker, ManyKeepsTheOrderOfChoosingAndSearches)
{
    Window w;
    auto out =
        test::start(people_picker::pickPeople(w.screen, "u1", members(), {"u4"}, "Who?", {.none = QString("Nobody")}));
    QApplication::processEvents();
    // Both helpers look their widget up at each call, so they also hold if the sheet rebuilds it
    // between taps.
    auto count = [&] { return w.find<VText>("peoplePicker.count")->text(); };
    auto done = [&] { return w.find<VeButton>("peoplePicker.done")->label(); };
    EXPECT_EQ(count(), "1 chosen");
    EXPECT_EQ(done(), "Done (1)");
    // Finds the row by its id rather than its place, and does nothing when no row has that id.
    auto tap = [&](const QString& id) {
        for (auto* row : w.top()->findChildren<VeRow*>("peoplePicker.row"))
            if (row->property("userId") == id)
                row->click();
        QApplication::processEvents();
    };
    // u4 was chosen at the start, so this tap takes it away. Tapped again after u2 and u1, it goes
    // to the end of the list.
    tap("u4");
    EXPECT_EQ(count(), "Nobody chosen yet");
    EXPECT_EQ(done(), "Done");
    tap("u2");
    tap("u1");
    tap("u4");
    // A search hides the none row and quotes what was looked for when nobody matches.
    auto* search = w.find<QLineEdit>("peoplePicker.search");
    search->setText(" zz ");
    QApplication::processEvents();
    // find would return a hidden row too, so null means the row is gone, not just out of view.
    EXPECT_FALSE(w.find<VeRow>("peoplePicker.none"));
    ASSERT_TRUE(w.find<Muted>("peoplePicker.nobody"));
    EXPECT_EQ(w.find<Muted>("peoplePicker.nobody")->textView()->text(), "Nobody is called \u201Czz\u201D.");
    search->setText("ASHA");
    QApplication::processEvents();
    EXPECT_EQ(shownRows(w), QStringList{"Asha Iyer"});
    w.click("peoplePicker.done");
    ASSERT_TRUE(test::waitUntil([&] { return out->done; }));
    // Done was pressed while the search showed Asha alone, yet all three are answered, in the
    // order they were tapped.
    EXPECT_EQ(out->get(), (QStringList{"u2", "u1", "u4"}));
}
