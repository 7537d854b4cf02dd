/*
 * Checks icon lookup, glyph drawing and painting through a kept copy by rendering into off-screen
 * images and measuring the pixels that come out. Two helpers turn an image into something to
 * assert on: one gives the bounding box of the visible ink, the other the worst channel difference
 * between two images. Painters sit in inner blocks so that they have ended before their image is
 * read. The last test is disabled by its name; it saves PNG files in the temporary directory and
 * turns animations on for its final picture, then off again.
 */
#include "helpers.h"
#include "kit/foundation/animation.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/overlay.h"
#include "kit/foundation/painted.h"
#include "kit/foundation/text.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace kit;
using namespace kit::foundation;

namespace {

// The box of pixels painted with some ink.
QRect inked(const QImage& img)
{
    // A null QRect united with another rectangle gives that rectangle, so the first inked pixel
    // sets the box and later ones grow it. With no ink it stays null, and isEmpty() tells the
    // caller so.
    QRect r;
    // Alpha of 40 or less out of 255 counts as blank, so the faintest antialiased edge pixels do
    // not widen the box.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 40)
                r |= QRect(x, y, 1, 1);
    return r;
}

TEST(IconsTest, NamesAndCodepoints)
{
    // The enumerator's value is the code point itself, so a cast is all it takes to get the
    // character.
    EXPECT_EQ(char16_t(Icon::search), 0xe8b6);
    EXPECT_EQ(icons::fromName(u"close"), Icon::close);
    // delete is a C++ keyword, hence the underscore on the enumerator; the string side has none,
    // in either direction.
    EXPECT_EQ(icons::fromName(u"delete"), Icon::delete_);
    EXPECT_EQ(icons::name(Icon::delete_), "delete");
    EXPECT_EQ(icons::name(Icon::chevron_right), "chevron_right");
    // An unknown name gives Icon::none, so a caller has one value to test for.
    EXPECT_EQ(icons::fromName(u"no_such_icon"), Icon::none);
    // Bundled into the library, so no system copy is needed at run time.
    EXPECT_TRUE(QFile::exists(":/fonts/icons/MaterialIcons-Regular.ttf"));
    EXPECT_FALSE(icons::fontFamily().isEmpty());
}

TEST(IconsTest, DrawnAtExactlyTheAskedSize)
{
    // The outlined square fills 3..21 of the glyph's 24-unit grid: at px it spans 18/24 of px,
    // centred in the rectangle, whatever the size.
    for (qreal px : {18.72, 24.0, 48.0}) {
        // Black ink on a transparent ground leaves alpha as the trace of the glyph, which is what
        // inked() looks at.
        QImage img(100, 100, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            drawIcon(p, Icon::check_box_outline_blank, QRectF(0, 0, 100, 100), Qt::black, px);
        }
        const QRect box = inked(img);
        // Stops here when nothing was drawn, since the width and centre of an empty box would only
        // add misleading failures.
        ASSERT_FALSE(box.isEmpty()) << px;
        // At 24 the square should be 18 wide, at 48 it should be 36 and at 18.72 about 14; the
        // tolerance takes in the partly covered pixels on either side.
        EXPECT_NEAR(box.width(), px * 18 / 24, 1.5) << px;
        // Pixels run from 0 to 99, so the middle is 49.5. QRect::center() gives whole pixels, so
        // even a perfectly centred box reads 49 and uses up half of the tolerance.
        EXPECT_NEAR(box.center().x(), 49.5, 1.0) << px;
        EXPECT_NEAR(box.center().y(), 49.5, 1.0) << px;
    }
    // Every icon of the kit has a glyph in the font.
    for (const char* name : {"search", "close", "home", "chevron_right", "check", "add", "menu", "arrow_back",
                             "folder_open", "download", "approval", "checklist"})
        EXPECT_FALSE(icons::outline(icons::fromName(QString::fromLatin1(name))).isEmpty()) << name;
}

// The largest difference of one channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    // Starts at 0, the answer for identical images. The loops take their bounds from a, so b must
    // be at least as large.
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

TEST(PaintedTest, ACopyLooksAsThePaintingDid)
{
    // A rounded tile with an icon on it, over a background, at whole and quarter-pixel offsets,
    // painted directly and through the copy; the copy is made at the first and used after.
    auto tile = [](QPainter& tp) {
        tp.setRenderHint(QPainter::Antialiasing);
        tp.setPen(QPen(QColor(0x33, 0x66, 0x99), 1));
        tp.setBrush(QColor(0xDD, 0xEE, 0xFF));
        // The half-pixel origin puts the 1-wide pen exactly on whole pixels, and 39 by 27 keeps
        // its outer edge within the 40 by 28 that drawPainted is told.
        tp.drawRoundedRect(QRectF(0.5, 0.5, 39, 27), 8, 8);
        drawIcon(tp, Icon::checklist, QRectF(0, 0, 40, 28), QColor(0x11, 0x22, 0x33), 18.72);
    };
    // The first offset comes again at the end, after other fractions of a pixel have been painted
    // under the same name, so a reused copy is compared at a place already checked.
    for (QPointF at : {QPointF(3, 4), QPointF(3.25, 4.5), QPointF(7.75, 2.25), QPointF(3, 4)}) {
        // QImage shares its data on assignment and detaches when written to, so the two fills
        // below leave two separate images. They are needed, as a new QImage holds uninitialised
        // pixels.
        QImage direct(60, 40, QImage::Format_ARGB32_Premultiplied), copied = direct;
        direct.fill(QColor(0xF4, 0xF1, 0xEA));
        copied.fill(QColor(0xF4, 0xF1, 0xEA));
        {
            QPainter p(&direct);
            // Direct painting shifts the painter itself, while drawPainted takes the same offset
            // as an argument; the tile draws from its own origin either way.
            p.translate(at);
            tile(p);
        }
        {
            QPainter p(&copied);
            // False would mean that the caller still has to paint, and the comparison below would
            // then be against a bare background.
            ASSERT_TRUE(drawPainted(p, QStringLiteral("test-tile"), at, QSizeF(40, 28), tile));
        }
        // Composing the edges' coverage once or twice rounds apart by a step or two of 255.
        EXPECT_LE(largestDifference(direct, copied), 2) << at.x() << "," << at.y();
    }
    // A painter that scales is left to paint directly.
    QImage img(60, 40, QImage::Format_ARGB32_Premultiplied);
    // Nothing reads this image, so it is not filled; only the return value counts.
    QPainter p(&img);
    p.scale(2, 2);
    EXPECT_FALSE(drawPainted(p, QStringLiteral("test-tile"), QPointF(), QSizeF(40, 28), tile));
}

// Writes samples for a person to look at: run with --gtest_also_run_disabled_tests.
TEST(RenderSamples, DISABLED_ToPng)
{
    uitest::loadFonts();
    const QString dir = QDir::tempPath();

    QWidget text;
    text.setAutoFillBackground(true);
    text.setPalette(QPalette(Qt::black, Qt::white));
    auto* col = new QVBoxLayout(&text);
    col->addWidget(
        new VText(QStringLiteral("Section title 18/24 w600"), {.size = 18, .lineHeight = 24, .weight = 600}));
    col->addWidget(new VText(
        QStringLiteral("Body 15/22: the slab on level 3 was poured on Monday; ₹1,20,000 paid. <b>not bold</b>"), {}));
    col->addWidget(new VText(VTextFields{
        .text = QStringLiteral(
            "Two lines at most, cut with an ellipsis when the note from the site runs on and on and on about the weather"),
        .style = {.size = 14, .lineHeight = 20},
        .maxLines = 2}));
    col->addWidget(new VText(VTextFields{.text = QStringLiteral("₹12,34,56,789"),
                                         .style = {.size = 26, .lineHeight = 32, .weight = 600, .tabular = true},
                                         .scaleDown = true}));
    col->addWidget(
        new VText(QStringLiteral("CLIENT"),
                  {.size = 11, .lineHeight = 16, .weight = 700, .colour = QColor("#1D4ED8"), .letterSpacing = 0.3}));
    // The height is that of the wrapped text at 300 wide. heightForWidth() is negative when no
    // layout item depends on the width, and 260 is used then.
    text.resize(300, text.heightForWidth(300) > 0 ? text.heightForWidth(300) : 260);
    // grab() renders the widget although it was never shown.
    ASSERT_TRUE(text.grab().save(dir + "/uifound-text.png"));

    // Two rows of 16 cells, each 40 by 48, hold exactly the 32 icons listed below; a longer list
    // needs a taller image.
    QImage icons(16 * 40, 2 * 48, QImage::Format_ARGB32_Premultiplied);
    icons.fill(Qt::white);
    {
        QPainter p(&icons);
        const Icon all[] = {Icon::search,        Icon::close,
                            Icon::home,          Icon::folder,
                            Icon::shopping_cart, Icon::chat_bubble_outline,
                            Icon::more_horiz,    Icon::chevron_right,
                            Icon::check,         Icon::add,
                            Icon::menu,          Icon::arrow_back,
                            Icon::wifi_off,      Icon::error_outline,
                            Icon::lock,          Icon::bolt,
                            Icon::play_arrow,    Icon::hourglass_empty,
                            Icon::pause,         Icon::priority_high,
                            Icon::remove,        Icon::radio_button_unchecked,
                            Icon::approval,      Icon::work_outline,
                            Icon::folder_open,   Icon::apartment,
                            Icon::person,        Icon::download,
                            Icon::checklist,     Icon::description,
                            Icon::event_note,    Icon::calendar_today};
        int i = 0;
        for (Icon icon : all) {
            // Integer division gives the row and the remainder the column: icon 17 lands in column
            // 1 of row 1, at 40, 48.
            const QRectF cell((i % 16) * 40, (i / 16) * 48, 40, 48);
            drawIcon(p, icon, cell, i % 2 ? QColor("#1E3A5F") : QColor("#9F1239"), i < 16 ? 24 : 18.72);
            ++i;
        }
    }
    ASSERT_TRUE(icons.save(dir + "/uifound-icons.png"));

    QWidget window;
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(Qt::black, QColor("#F4F5F7")));
    window.resize(1000, 700);
    auto* page = new QVBoxLayout(&window);
    page->addWidget(
        new VText(QStringLiteral("The page below the layers"), {.size = 22, .lineHeight = 28, .weight = 600}));
    page->addStretch();
    window.show();
    OverlayHost* host = OverlayHost::of(&window);
    auto* panel = new QWidget;
    auto* panelCol = new QVBoxLayout(panel);
    panelCol->addWidget(new VText(QStringLiteral("Slide-over panel"), {.size = 20, .lineHeight = 26, .weight = 600}));
    panelCol->addStretch();
    OverlayOptions slide = OverlayOptions::slideOver();
    slide.fill = Qt::white;
    host->open(panel, slide);
    auto* dialog = new QWidget;
    auto* dialogCol = new QVBoxLayout(dialog);
    dialogCol->setContentsMargins(24, 24, 24, 24);
    dialogCol->addWidget(new VText(QStringLiteral("A dialog card"), {.size = 22, .lineHeight = 28, .weight = 600}));
    dialogCol->addWidget(new VText(
        QStringLiteral(
            "Centred, at most 440 wide, radius 16, elevation 24, over a barrier that a tap does not dismiss."),
        {.size = 15, .lineHeight = 22, .colour = QColor("#5B6472")}));
    OverlayOptions card = OverlayOptions::dialogPage(440);
    card.fill = Qt::white;
    host->open(dialog, card);
    // Lets pending layout and show events run, so that the picture has both layers in place.
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.grab().save(dir + "/uifound-overlay.png"));

    // A frame of a slide-over on its way in (wall-clock: this sample is for a person only).
    host->top()->dismiss();
    // The first call took the dialog off the top, so this one reaches the slide-over; the panel
    // opened next then has the window to itself.
    host->top()->dismiss();
    kit::foundation::setAnimationsEnabled(true);
    auto* moving = new QWidget;
    auto* movingCol = new QVBoxLayout(moving);
    movingCol->addWidget(new VText(QStringLiteral("Sliding in"), {.size = 20, .lineHeight = 26, .weight = 600}));
    movingCol->addStretch();
    Overlay* layer = host->open(moving, slide);
    // qWait() keeps the event loop turning, so the animation moves on for about 50 ms before the
    // picture is taken.
    QTest::qWait(50);
    ASSERT_TRUE(window.grab().save(dir + "/uifound-slide-mid.png"));
    // The slide is given up to two seconds to end before animations are switched off.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !layer->isAnimating(); }, 2000));
    kit::foundation::setAnimationsEnabled(false);
}

} // namespace
