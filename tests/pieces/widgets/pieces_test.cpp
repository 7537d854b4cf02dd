// Project, purchase and history pieces: the rules they show by, and the history list's people
// as the container gives them.
#include "fixture.h"

#include "core/format.h"
#include "kit/theme.h"
#include "platform/router/router.h"
#include "pieces/history.h"
#include "kit/base.h"
#include "kit/chips.h"
#include "api/models/common.h"
#include "pieces/purchase_rows.h"
#include "api/models/projects.h"
#include "pieces/project_widgets.h"
#include "pieces/purchase_widgets.h"
#include "kit/status.h"
#include "kit/wide.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"

#include <QJsonArray>
#include <QTest>

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace pieces;

using piecestest::Fixture;

namespace {

api::models::UserBrief userBrief(const QString& id, const QString& name)
{
    api::models::UserBrief u;
    u.id = id;
    u.fullName = name;
    return u;
}

HistoryItem by(const QString& id, const QString& name)
{
    return {.who = userBrief(id, name), .text = "Did it", .at = QDateTime(QDate(2025, 3, 14), QTime(9, 5))};
}
// Has no person, which is what makes the item automatic in the legend and in the colours.
HistoryItem automatic() { return {.text = "Moved on", .at = QDateTime(QDate(2025, 3, 14), QTime(10, 0))}; }

} // namespace

TEST(ProjectPieces, TasksOnlyAndStepsLine)
{
    api::models::Project p;
    // Both conditions are needed: an internal project stops being tasks-only at two steps, and a
    // client project is not tasks-only even with none.
    p.kind = "internal";
    p.stepsTotal = 1;
    EXPECT_TRUE(project_widgets::tasksOnly(p));
    p.stepsTotal = 2;
    EXPECT_FALSE(project_widgets::tasksOnly(p));
    p.kind = "client";
    p.stepsTotal = 0;
    EXPECT_FALSE(project_widgets::tasksOnly(p));

    // The four numbers are done, total, working and waiting. A working or waiting count of 0
    // leaves its part out together with the dot before it.
    struct Case {
        StepsLine::Fields f;
        QString text;
    } cases[] = {
        {{3, 8, 1, 0}, "3 of 8 steps done \u00B7 1 working"},
        {{3, 8, 0, 2}, "3 of 8 steps done \u00B7 2 waiting for check"},
        {{3, 8, 0, 0}, "3 of 8 steps done"},
        {{10, 12, 1, 3}, "10 of 12 steps done \u00B7 1 working \u00B7 3 waiting for check"},
    };
    // For 10 of 12 the head is "10 of 12", 8 characters, and for 3 of 8 it is 6, so its length
    // must follow the digits.
    for (const Case& c : cases) {
        StepsLine line(c.f);
        EXPECT_EQ(line.text(), c.text);
        // The bold, ink head is "<done> of <total>" exactly.
        EXPECT_EQ(line.text().left(StepsLine::headLength(c.f)),
                  QString::number(c.f.done) + " of " + QString::number(c.f.total));
    }

    ProjectKindTag internal({.project = [] {
        api::models::Project x;
        x.kind = "internal";
        return x;
    }()});
    // A project left at its defaults is tagged as a client's.
    ProjectKindTag client({.project = {}});
    EXPECT_EQ(internal.label(), "INTERNAL");
    EXPECT_EQ(client.label(), "CLIENT");
    const VeColors& c = VeContext::c();
    EXPECT_EQ(internal.background(), c.chip);
    EXPECT_EQ(internal.foreground(), c.ink2);
    EXPECT_EQ(client.background(), c.tone("blue").background);
    EXPECT_EQ(client.sizeHint().height(), 20); // 16 + 2 above and below
}

TEST(PurchasePieces, StopsByStatusAndSegments)
{
    using enum purchase_widgets::Stop;
    using Stops = std::array<purchase_widgets::Stop, 4>;
    // The four stops fill from left to right as a purchase moves on. A returned one stands where a
    // requested one does, a rejected one shows its second stop as late, and an unknown status
    // looks like a cancelled one.
    struct Case {
        QString status;
        Stops stops;
    } cases[] = {
        {"requested", {done, waiting, grey, grey}}, {"returned", {done, waiting, grey, grey}},
        {"approved", {done, done, waiting, grey}},  {"ordered", {done, done, done, working}},
        {"received", {done, done, done, done}},     {"rejected", {done, late, grey, grey}},
        {"cancelled", {done, grey, grey, grey}},    {"whatever", {done, grey, grey, grey}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(purchase_widgets::stopsOf(c.status), c.stops) << c.status.toStdString();
    EXPECT_EQ(purchase_widgets::stopColour(grey), VeContext::c().strongLine);
    EXPECT_EQ(purchase_widgets::stopColour(late), VeContext::c().lamp("late").dot);

    // Four equal segments 4 apart filling the width, 5 high.
    const auto r = StopsBar::segments(212);
    // Three gaps of 4 take 12 of the 212, leaving 200, or 50 for each segment. The last starts at
    // 3 * 54 = 162 and ends exactly at 212.
    EXPECT_EQ(r[0], QRectF(0, 0, 50, 5));
    EXPECT_EQ(r[3], QRectF(162, 0, 50, 5));
    StopsBar bar({.status = "ordered"});
    EXPECT_EQ(bar.height(), 5);
}

TEST(PurchasePieces, RowShowsDateAmountAndOpensItsRequest)
{
    piecestest::loadFonts();
    // Fixes the day at 15 March, so the request of 14 March reads "yesterday". This test has no
    // fixture to restore the clock, so its last line does.
    platform::time::setClock([] { return QDateTime(QDate(2025, 3, 15), QTime(12, 0)); });
    api::models::PurchaseCard p;
    // The slash is there on purpose: unescaped, it would split the path into one more segment.
    p.id = "p/1";
    p.title = "Cement";
    p.status = "ordered";
    p.cost = "1234.5";
    p.estimatedCost = "999";
    p.requestedBy = userBrief("u2", "Ravi Kumar");
    p.createdAt = QDateTime(QDate(2025, 3, 14), QTime(8, 0));
    // Ordered without an expected day: the day it was asked for.
    EXPECT_EQ(purchase_widgets::rowDateText(p), "yesterday");
    // The expected day counts only while the purchase is ordered: back at "approved" below, the
    // date set here is ignored and the day of the request shows again.
    p.expectedOn = QDate(2025, 3, 20);
    EXPECT_EQ(purchase_widgets::rowDateText(p), "Expected Thu 20 Mar");
    p.status = "approved";
    EXPECT_EQ(purchase_widgets::rowDateText(p), "yesterday");
    // The cost is taken before the estimate of 999 when both are set.
    EXPECT_EQ(purchase_widgets::shownAmount(p), "1234.5");

    // Declared before the opener, so it outlives the callback that writes to it by reference.
    std::optional<QString> opened;
    auto* row = new ProjectPurchaseRow({.purchase = p});
    Opener opener(
        [&](const QString& path) {
            opened = path;
            return true;
        },
        std::nullopt, row);
    opener.resize(420, 80);
    opener.show();
    EXPECT_EQ(row->findChild<VText*>("purchaseRow.amount")->text(), format::money("1234.5"));
    EXPECT_EQ(row->findChild<VText*>("purchaseRow.title")->text(), "Cement");
    EXPECT_EQ(row->findChild<StatusLamp*>("purchaseRow.lamp")->fields().word, status::purchaseLampOf("approved").word);
    auto* title = row->findChild<VText*>("purchaseRow.title");
    // Clicks at the middle of the title but sends the event to the row, so the point has to be
    // mapped into the row's coordinates first.
    QTest::mouseClick(row, Qt::LeftButton, {}, title->mapTo(row, title->rect().center()));
    // The whole row is the target, and the identifier stays one path segment.
    EXPECT_EQ(opened, QStringLiteral("/purchase/p%2F1"));
    platform::time::setClock(nullptr);
}

TEST(HistoryLegend, ShownForMoreThanOneKey)
{
    using history::LegendKey;
    // One person: no legend, however many items.
    EXPECT_TRUE(history::legend({by("u2", "Ravi Kumar"), by("u2", "Ravi Kumar")}, "u1").isEmpty());
    // Two automatic items share one key, so they need no legend either.
    EXPECT_TRUE(history::legend({automatic(), automatic()}, "u1").isEmpty());
    EXPECT_TRUE(history::legend({}, "u1").isEmpty());
    // One person and the system: two keys, "Automatic" last.
    EXPECT_EQ(history::legend({automatic(), by("u2", "Ravi Kumar")}, "u1"),
              (QList<LegendKey>{{.id = "u2", .label = "Ravi"}, {.label = "Automatic", .automatic = true}}));
    // In order of first appearance; "You" for me; the first word of the trimmed name.
    EXPECT_EQ(history::legend({by("u3", "  Meera  Nair "), by("u1", "Asha Rao"), by("u3", "Meera Nair")}, "u1"),
              (QList<LegendKey>{{.id = "u3", .label = "Meera"}, {.id = "u1", .label = "You"}}));

    // An empty quote stays empty and does not become a pair of bare quotation marks.
    EXPECT_EQ(history::quoted("Too dear"), "\u201CToo dear\u201D");
    EXPECT_EQ(history::quoted(""), "");
}

TEST_F(Fixture, HistoryListNamesMeAndTakesTheMembersOrderWhenItArrives)
{
    // u3 is first among the members: index 0 once the list is there.
    const QJsonObject u3{{"id", "u3"}, {"full_name", "Meera Nair"}, {"email", ""}};
    const QJsonObject u1{{"id", "u1"}, {"full_name", "Asha Rao"}, {"email", ""}};
    const auto member = [](const QString& id, const QJsonObject& user) {
        return QJsonObject{{"id", id}, {"user", user}, {"role", "member"}, {"created_at", "2025-01-01T00:00:00Z"}};
    };
    // Set before the list is built, and held back, so the first checks see the list without its
    // members and the later ones see them arrive.
    _server.on("GET", "/api/v1/orgs/o1/members/",
               test::Reply::json(QJsonArray{member("m1", u3), member("m2", u1)}).after(80));

    HistoryItem quoted = by("u3", "Meera Nair");
    quoted.quote = "Too dear";
    HistoryList list({.items = {quoted, by("u1", "Asha Rao"), automatic()}});
    list.resize(400, 400);
    list.show();
    piecestest::turn();

    // Searches the children on each call, because the labels are read again after the members have
    // come in and the list may have been rebuilt.
    const auto labels = [&] {
        QStringList out;
        for (auto* t : list.findChildren<VText*>("history.keyLabel"))
            out << t->text();
        return out;
    };
    // "u1" is the fixture's starting user, so Asha's key reads "You" without a call to setMe().
    EXPECT_EQ(labels(), (QStringList{"Meera", "You", "Automatic"}));
    EXPECT_EQ(list.findChildren<QWidget*>("history.card").size(), 3);
    ASSERT_EQ(list.findChildren<VText*>("history.quote").size(), 1);
    EXPECT_EQ(list.findChildren<VText*>("history.quote").at(0)->text(), "\u201CToo dear\u201D");
    // Before the members arrive: by identifier alone.
    EXPECT_EQ(list.colourOf(quoted), scaffold::personColour("u3"));
    // The order is made of the users' identifiers, not of the memberships' "m1" and "m2".
    ASSERT_TRUE(test::waitUntil([&] { return list.memberOrder() == QStringList{"u3", "u1"}; }));
    // With the order known, a person's colour is the palette entry at their position: "u3" takes 0
    // and "u1" takes 1. The automatic item has no position and keeps the line colour.
    EXPECT_EQ(list.colourOf(quoted), scaffold::personPalette().at(0));
    EXPECT_EQ(list.colourOf(by("u1", "Asha Rao")), scaffold::personPalette().at(1));
    EXPECT_EQ(list.colourOf(automatic()), VeContext::c().strongLine);
    EXPECT_EQ(labels(), (QStringList{"Meera", "You", "Automatic"}));

    // Each card's stripe shows 5 pixels of its colour, inside the card's 1-px border.
    const auto cards = list.findChildren<QWidget*>("history.card");
    // In the order of the items given to the list, which is also the order the cards are compared
    // in.
    const QList<QColor> stripes{list.colourOf(quoted), list.colourOf(by("u1", "Asha Rao")), list.colourOf(automatic())};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QImage card = cards[i]->grab().toImage();
        // Half-way down, clear of the card's corners.
        const int y = card.height() / 2;
        EXPECT_EQ(card.pixelColor(0, y), VeContext::c().line);
        int width = 0;
        // Starts at x = 1, just past the border, and stops at the first pixel of another colour; a
        // stripe over x = 1 to 5 gives 5.
        while (width < card.width() && card.pixelColor(1 + width, y) == stripes[i])
            ++width;
        EXPECT_EQ(width, 5);
    }

    // Without items the list shows a note and no cards.
    HistoryList empty({.items = {}});
    ASSERT_TRUE(empty.findChild<EmptyNote*>());
    EXPECT_EQ(empty.findChild<EmptyNote*>()->textView()->text(), "Nothing happened yet.");
    EXPECT_FALSE(empty.findChild<QWidget*>("history.card"));
}
