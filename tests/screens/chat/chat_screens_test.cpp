// The chat pane's and the room list's rules as tables.
#include <gtest/gtest.h>

#include "screens/chat.h"
#include "support/qt_print.h"

namespace {

// The id is the text of the time, to the second, so two messages made for the same moment share
// one id. The full name is the same whatever `author` is, so only the author's id tells two people
// apart here.
api::models::ChatMessage message(QString author, QDateTime at, QString body = "hi")
{
    api::models::ChatMessage m;
    m.id = at.toString();
    m.author.id = std::move(author);
    m.author.fullName = "Asha Rao";
    m.body = std::move(body);
    m.createdAt = at;
    m.changeableUntil = at.addSecs(7200);
    return m;
}

} // namespace

TEST(ChatRules, DayBreakAndAuthorLine)
{
    // Noon of yesterday is a fixed point from which offsets land on a known side of midnight: 12 *
    // 3600 - 60 seconds later is 23:59, and 12 * 3600 + 60 is 00:01 of the next day.
    const QDateTime t0 = QDateTime::currentDateTime().addDays(-1);
    const QDateTime noon(t0.date(), QTime(12, 0));
    struct Case {
        const char* name;
        std::optional<api::models::ChatMessage> older;
        api::models::ChatMessage m;
        // The day break comes first, then the author line.
        screens::chat::Flags flags;
    };
    // The gap rule turns at 300 seconds: 299 keeps the author line away and 300 brings it back.
    // The pair over midnight is only two minutes apart with one author, so the change of date
    // alone sets both flags.
    const QList<Case> cases = {
        {"oldest loaded", std::nullopt, message("u1", noon), {true, true}},
        {"4:59 apart", message("u1", noon), message("u1", noon.addSecs(299)), {false, false}},
        {"5:00 apart", message("u1", noon), message("u1", noon.addSecs(300)), {false, true}},
        {"another author", message("u1", noon), message("u2", noon.addSecs(10)), {false, true}},
        {"next day", message("u1", noon), message("u1", noon.addDays(1)), {true, true}},
        {"over midnight",
         message("u1", noon.addSecs(12 * 3600 - 60)),
         message("u1", noon.addSecs(12 * 3600 + 60)),
         {true, true}},
        {"before midnight",
         message("u1", noon.addSecs(12 * 3600 - 180)),
         message("u1", noon.addSecs(12 * 3600 - 60)),
         {false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screens::chat::flagsFor(c.older ? &*c.older : nullptr, c.m), c.flags) << c.name;
        // The whole list at once judges the same, from a day worked out once.
        QList<api::models::ChatMessage> list;
        // The older message goes in twice, so the judged one is third and its neighbour is not the
        // head of the list. The order is oldest first, which makes back() the message under test.
        if (c.older)
            list << *c.older << *c.older;
        list << c.m;
        EXPECT_EQ(screens::chat::flagsForAll(list).back(), c.flags) << c.name;
    }
}

TEST(ChatRules, MenuEntries)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The time left is counted from the same `now` that menuEntries gets, so a slow run cannot
    // push a case over its limit.
    auto m = [&](QString author, QString body, qint64 leftSecs, bool deleted = false) {
        api::models::ChatMessage x = message(std::move(author), now.addSecs(-60), std::move(body));
        x.changeableUntil = now.addSecs(leftSecs);
        x.isDeleted = deleted;
        return x;
    };
    struct Case {
        const char* name;
        api::models::ChatMessage msg;
        QStringList entries;
    };
    // Copy and edit need text, which is why a lone file offers only delete. Past the limit "late"
    // stands in for both edit and delete, and a removed message has no entries even when its time
    // has not run out.
    const QList<Case> cases = {
        {"own, in time", m("me", "hi", 60), {"copy", "edit", "delete"}},
        {"own file without text, in time", m("me", "", 60), {"delete"}},
        {"own, too late", m("me", "hi", -1), {"copy", "late"}},
        {"another's", m("u2", "hi", 60), {"copy"}},
        {"another's without text", m("u2", "", 60), {}},
        {"removed", m("me", "hi", 60, true), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screens::chat::menuEntries(c.msg, "me", now), c.entries) << c.name;
}

TEST(ChatRules, HeaderAndRoomSubtitle)
{
    api::models::ChatMessage x = message("u2", QDateTime(QDate(2025, 3, 4), QTime(15, 5)));
    EXPECT_EQ(screens::chat::header(x, false, false), "");
    EXPECT_EQ(screens::chat::header(x, false, true), "Asha · 3:05 PM");
    EXPECT_EQ(screens::chat::header(x, true, false), "3:05 PM");
    // An edit time equal to the creation time still counts: its presence adds the word, not a
    // later moment.
    x.editedAt = x.createdAt;
    EXPECT_EQ(screens::chat::header(x, true, false), "3:05 PM · edited");

    api::models::ChatRoom room;
    EXPECT_EQ(screens::chat::roomSubtitle(room, "me"), "No messages yet");
    EXPECT_EQ(screens::chat::roomKey(room), "org");
    api::models::ChatMessage last = message("me", QDateTime::currentDateTime(), "<b>x</b>");
    room.lastMessage = last;
    EXPECT_EQ(screens::chat::roomSubtitle(room, "me"), "You: <b>x</b>");
    last.author.id = "u2";
    // Without text the file's name stands in. The file stays set for the removal below, so that
    // case shows that removal wins over it.
    last.body.clear();
    last.file = api::models::StoredFile{};
    last.file->name = "plan.pdf";
    room.lastMessage = last;
    EXPECT_EQ(screens::chat::roomSubtitle(room, "me"), "Asha: plan.pdf");
    last.isDeleted = true;
    room.lastMessage = last;
    EXPECT_EQ(screens::chat::roomSubtitle(room, "me"), "Asha: message removed");
}
