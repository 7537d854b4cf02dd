// Avatars: the person colours, the initials, and photos fetched through the real Api, once per
// address, again after a failure.
#include "fixture.h"

#include "api/models/common.h"
#include "scaffold/avatar.h"

#include <QBuffer>
#include <QImage>

using namespace scaffold;

using piecestest::Fixture;

namespace {

// Encodes a small one-colour picture in memory, so the photo tests need no image file. The buffer
// writes into bytes, which it does not own, and has to be open before save can write to it.
QByteArray png(QColor colour)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The photo cache is one shared instance that outlives a test. It is emptied on both sides, so a
// photo left by another test cannot stand in for a download here, nor the other way round.
class AvatarPhotos : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        AvatarCache::instance().clear();
    }
    void TearDown() override
    {
        // In the reverse order of SetUp: the cache is emptied while the fixture is still up.
        AvatarCache::instance().clear();
        Fixture::TearDown();
    }
};

} // namespace

TEST(PersonColour, PositionInOrderElseSumOfUtf16Units)
{
    const auto rgb = [](const QColor& c) { return c.rgba(); };
    // A key found in the order takes its position, otherwise the sum of its units; both wrap at
    // 12. The second place, position 13 and the two-unit character all come to index 1 and so
    // share one colour.
    struct Case {
        QString key;
        QStringList order;
        QRgb want;
    } cases[] = {
        {"abc", {}, 0xFF0E7490},            // 97 + 98 + 99 = 294, 294 % 12 = 6
        {"", {}, 0xFF1E3A5F},               // index 0
        {"abc", {"zz", "abc"}, 0xFF0F766E}, // second in the order, whatever its units
        {"abc", {"zz", "yy"}, 0xFF0E7490},  // not in the order: the sum
        {"x", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "x"}, 0xFF0F766E}, // 13 % 12
        // U+1F600 is two UTF-16 units, D83D and DE00: 55357 + 56832 = 112189, % 12 = 1.
        {QString::fromUcs4(U"\U0001F600"), {}, 0xFF0F766E},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rgb(scaffold::personColour(c.key, c.order)), c.want) << c.key.toStdString();
    // The size is the divisor in the sums above, so another colour in the palette would shift
    // them.
    EXPECT_EQ(scaffold::personPalette().size(), 12);
}

TEST(AvatarLook, InitialsColourKeyAndSizes)
{
    piecestest::loadFonts();
    Avatar one({.name = "Asha", .ownerId = "abc", .size = 40});
    EXPECT_EQ(one.initials(), "A");
    // The letter size follows the avatar size and the number of initials: 0.46 of 40 is 18.4 for
    // one letter, and 0.38 of 40 is 15.2 for two.
    EXPECT_DOUBLE_EQ(one.initialsSize(), 18.4);
    EXPECT_EQ(one.background(), scaffold::personColour("abc"));
    EXPECT_EQ(one.size(), QSize(40, 40));

    Avatar two({.name = "Asha Devi Rao", .size = 40});
    // First and last word; the middle name is left out.
    EXPECT_EQ(two.initials(), "AR");
    EXPECT_DOUBLE_EQ(two.initialsSize(), 15.2);
    // No identifier: the name is the key, so namesakes share a colour.
    EXPECT_EQ(two.background(), scaffold::personColour("Asha Devi Rao"));

    // A given colour wins over the one the identifier would lead to, and an empty name still shows
    // a sign.
    Avatar fixed({.name = "", .ownerId = "abc", .colour = QColor(Qt::red)});
    EXPECT_EQ(fixed.initials(), "?");
    EXPECT_EQ(fixed.background(), QColor(Qt::red));

    api::models::UserBrief ravi;
    ravi.id = "u9";
    ravi.fullName = "Ravi Kumar";
    std::unique_ptr<Avatar> made(Avatar::of(ravi));
    // No size was passed, so this is the default.
    EXPECT_EQ(made->fields().size, 32);
    EXPECT_EQ(made->fields().ownerId, "u9");
    EXPECT_EQ(made->initials(), "RK");
}

TEST_F(AvatarPhotos, OneDownloadPerAddressSharedWhilePending)
{
    // The reply is delayed so that the second avatar is built while the first one's download is
    // still pending.
    _server.on("GET", "/api/media/p1.png", test::Reply::raw(png(Qt::blue), "image/png").after(100));
    Avatar first({.name = "Asha", .ownerId = "u1", .photoUrl = QStringLiteral("/api/media/p1.png")});
    Avatar second({.name = "Asha", .ownerId = "u1", .photoUrl = QStringLiteral("/api/media/p1.png")});
    EXPECT_FALSE(first.showsPhoto()); // the initials while the bytes are on their way
    ASSERT_TRUE(test::waitUntil([&] { return first.showsPhoto() && second.showsPhoto(); }));
    Avatar later({.name = "Asha", .photoUrl = QStringLiteral("/api/media/p1.png")});
    // Checked without waiting: the bytes are already in the cache when this avatar is built.
    EXPECT_TRUE(later.showsPhoto());
    // Gives a superfluous second request time to arrive before the count.
    test::settle(50);
    EXPECT_EQ(_server.count("GET", "/api/media/p1.png"), 1);
    // Fetched like any request: with the user's token.
    EXPECT_EQ(_server.requests("GET", "/api/media/p1.png").at(0).bearer(), "a1");
}

TEST_F(AvatarPhotos, FailedDownloadShowsInitialsAndIsTriedAgain)
{
    _server.on("GET", "/api/media/p2.png",
               QList<test::Reply>{test::Reply::error(500, "Down."), test::Reply::raw(png(Qt::green), "image/png")});
    Avatar first({.name = "Asha", .photoUrl = QStringLiteral("/api/media/p2.png")});
    // The order matters: the cache also has no entry before a download begins, so the request must
    // be seen first. After that, a missing entry means that the failure was dropped and the
    // address may be tried again.
    ASSERT_TRUE(_server.waitForRequests("GET", "/api/media/p2.png", 1));
    ASSERT_TRUE(test::waitUntil([] { return !AvatarCache::instance().find("/api/media/p2.png"); }));
    EXPECT_FALSE(first.showsPhoto());

    // Building another avatar for the address is what starts the second download.
    Avatar again({.name = "Asha", .photoUrl = QStringLiteral("/api/media/p2.png")});
    ASSERT_TRUE(test::waitUntil([&] { return again.showsPhoto(); }));
    EXPECT_EQ(_server.count("GET", "/api/media/p2.png"), 2);
    // The first one shows it too, now that the address has its bytes.
    EXPECT_TRUE(first.showsPhoto());
}

TEST_F(AvatarPhotos, UndecodableBytesAndNoAddressShowInitials)
{
    _server.on("GET", "/api/media/bad.png", test::Reply::raw("not a picture", "image/png"));
    Avatar bad({.name = "Asha", .photoUrl = QStringLiteral("/api/media/bad.png")});
    // Bytes that arrive but can't be decoded leave a finished entry behind, unlike a failed
    // download, whose entry goes away.
    ASSERT_TRUE(test::waitUntil([] {
        const auto* e = AvatarCache::instance().find("/api/media/bad.png");
        return e && !e->pending;
    }));
    EXPECT_FALSE(bad.showsPhoto());

    Avatar none({.name = "Asha", .photoUrl = QString()});
    Avatar absent({.name = "Asha"});
    // Another host is never asked, with or without the token.
    Avatar elsewhere({.name = "Asha", .photoUrl = QStringLiteral("http://example.invalid/p.png")});
    test::settle(50);
    EXPECT_FALSE(elsewhere.showsPhoto());
    // The one request is for bad.png, so the empty, absent and foreign addresses asked this server
    // for nothing.
    EXPECT_EQ(_server.requests().size(), 1);
}
