// Project, purchase and people pieces, and the shell's pieces: the steps line, kind tags, stops
// bars, project purchase rows, avatars (initials and a photo), history lists, count badges,
// the phone's tab bar and the connection strip.
#include "gallery.h"
#include "parts.h"

#include "core/api.h"
#include "core/session.h"
#include "kit/theme.h"
#include "platform/state/state.h"
#include "platform/time/timing.h"
#include "scaffold/avatar.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/text.h"
#include "pieces/history.h"
#include "kit/base.h"
#include "kit/cards.h"
#include "kit/status.h"
#include "kit/foundation/icons.h"
#include "api/models/common.h"
#include "api/models/buying.h"
#include "api/models/projects.h"
#include "pieces/project_widgets.h"
#include "pieces/purchase_widgets.h"
#include "scaffold/shell_bar.h"
#include "velmo_app.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace pieces;
using namespace scaffold;

namespace {

using gallery::caption;
using gallery::page;
using gallery::section;

// A photo to show: a soft face on a coloured ground.
QByteArray photoBytes()
{
    // The picture is painted in code, so the gallery needs no image file on disk.
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(QColor(0x7F, 0xB3, 0xD5));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF1, 0xC2, 0x9A));
    p.drawEllipse(QRectF(28, 18, 40, 44));
    p.setBrush(QColor(0x3B, 0x5B, 0x7A));
    // This ellipse runs from 66 down to 126 in an image 96 high, so its lower part is cut off and
    // what is left looks like shoulders.
    p.drawEllipse(QRectF(12, 66, 72, 60));
    // The painter has to finish before the image is saved, as it may still hold the image while
    // active.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The gallery's container: avatars fetch the photo from its server as they would from ours.
platform::state::Container& container()
{
    // One container serves both pages here in every brightness and size. It is made at the first
    // call and stays for the rest of the run.
    static platform::state::Container* box = gallery::loopbackContainer(
        [] {
            // The photo is painted at the first request and the same bytes answer all later ones.
            static const QByteArray photo = photoBytes();
            return photo;
        },
        "image/png", {isOwnerProvider.overrideWithValue(true)});
    return *box;
}

// Runs the event loop until `done` or a second has passed.
void spin(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    // Each pass handles events for about 10 ms at most, so the condition and the clock are looked
    // at often. Running out of time is not reported: the caller goes on with whatever the widgets
    // show by then. A condition that already holds returns without touching the event loop.
    while (!done() && t.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Side by side at their natural widths, wrapping.
QWidget* flow(const QList<QWidget*>& items, int across = 12, int between = 12)
{
    auto* w = new QWidget;
    auto* f = new FlowLayout(across, between, w);
    // The section around it sets the spacing, so the layout's default margins are taken away.
    f->setContentsMargins(0, 0, 0, 0);
    for (QWidget* i : items)
        f->addWidget(i);
    return w;
}

QWidget* labelled(const QString& label, QWidget* w)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* text = caption(label);
    // The fixed label width makes the widgets of several rows start at the same x. The stretch at
    // the end takes the spare width, so neither the label nor the widget is pulled wide.
    text->setFixedWidth(90);
    row->addWidget(text, 0, Qt::AlignVCenter);
    row->addWidget(w, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return box;
}

// Without a photo argument avatarUrl stays empty.
api::models::UserBrief person(const QString& id, const QString& name, std::optional<QString> photo = {})
{
    api::models::UserBrief u;
    u.id = id;
    u.fullName = name;
    u.avatarUrl = photo;
    return u;
}

api::models::Project project(const QString& kind)
{
    api::models::Project p;
    p.kind = kind;
    return p;
}

// The one cost goes into both the real and the estimated field, so the two never differ in these
// samples. Without the last argument the purchase has no expected date.
api::models::PurchaseCard purchase(const QString& id, const QString& title, const QString& status, const QString& cost,
                                   const api::models::UserBrief& by, QDateTime created,
                                   std::optional<QDate> expected = {})
{
    api::models::PurchaseCard p;
    p.id = id;
    p.title = title;
    p.status = status;
    p.cost = cost;
    p.estimatedCost = cost;
    p.requestedBy = by;
    p.createdAt = created;
    p.expectedOn = expected;
    return p;
}

} // namespace

GALLERY_PAGE(pieces)
{
    // Pieces take the container when they are made.
    platform::state::ContainerScope scope(container());
    // All ages on this page are counted from this one moment, so they agree with each other
    // however long the building takes.
    const QDateTime now = platform::time::now();
    const auto asha = person("u1", "Asha Rao");
    // The path is relative to the server address held by the container. The loopback server does
    // not look at the path, so any path would bring the photo.
    const auto ravi = person("u2", "Ravi Kumar", QStringLiteral("/api/media/ravi.png"));
    const auto meera = person("u3", "Meera Nair");

    QList<QWidget*> steps{
        new StepsLine({.done = 3, .total = 8, .working = 1}), new StepsLine({.done = 3, .total = 8, .waiting = 2}),
        new StepsLine({.done = 5, .total = 12, .working = 2, .waiting = 1}), new StepsLine({.done = 0, .total = 4})};

    QList<QWidget*> stops;
    for (const char* s : {"requested", "returned", "approved", "ordered", "received", "rejected", "cancelled"}) {
        auto* bar = new StopsBar({.status = s});
        // All bars get the same width, so their stops can be compared from row to row.
        bar->setFixedWidth(240);
        stops.append(labelled(s, bar));
    }

    // The rows differ in more than status: only the first has an expected date, the costs include
    // a fraction and a zero, and the third title is long enough to test a narrow page.
    auto* rows = new ListCard(
        {.children = {
             new ProjectPurchaseRow({.purchase = purchase("p1", "Cement, 40 bags", "ordered", "18400", ravi,
                                                          now.addDays(-3), now.date().addDays(4))}),
             new ProjectPurchaseRow(
                 {.purchase = purchase("p2", "Scaffolding clamps", "requested", "2350.5", asha, now.addSecs(-3600))}),
             new ProjectPurchaseRow(
                 {.purchase = purchase("p3", "Tiles for the lobby and the two upper landings, matt finish", "rejected",
                                       "125000", meera, now.addDays(-1))}),
             new ProjectPurchaseRow({.purchase = purchase("p4", "Paint", "received", "0", ravi, now.addDays(-20))}),
         }});

    // The order matters, as the two photo avatars are picked out by position below. The fifth face
    // has an empty name and no owner, the case with no letters to take initials from.
    QList<QWidget*> faces{
        new Avatar({.name = "Asha Rao", .ownerId = "u1", .size = 20}),
        new Avatar({.name = "Asha Rao", .ownerId = "u1", .size = 32}),
        new Avatar({.name = "Meera", .ownerId = "u3", .size = 40}),
        new Avatar({.name = "Ravi Kumar", .ownerId = "u2", .size = 56}),
        new Avatar({.name = "", .size = 32}),
        new Avatar({.name = "Fixed Colour", .size = 40, .colour = QColor(0x44, 0x44, 0x44)}),
        Avatar::of(ravi, 40),
        Avatar::of(ravi, 56),
    };
    // Positions 6 and 7 are the two made by Avatar::of for ravi. The cast is unchecked, so a face
    // put in before them means these numbers must change too.
    const QList<Avatar*> photos{static_cast<Avatar*>(faces[6]), static_cast<Avatar*>(faces[7])};

    HistoryItem quoted{
        .who = meera, .text = "Sent it back for changes", .at = now.addSecs(-7200), .quote = "Two quotations, please"};
    // Three people, an entry with a quote and one with nobody behind it share this list. The
    // entries run from oldest to newest: two days, two hours, one hour and one minute ago.
    auto* history = new HistoryList({.items = {
                                         {.who = asha, .text = "Asked to buy it", .at = now.addDays(-2)},
                                         quoted,
                                         {.text = "Reminded the approver", .at = now.addSecs(-3600)},
                                         {.who = ravi, .text = "Approved it", .at = now.addSecs(-60)},
                                     }});
    auto* alone = new HistoryList({.items = {{.who = asha, .text = "Made the plan", .at = now.addDays(-1)},
                                             {.who = asha, .text = "Added three steps", .at = now}}});
    auto* empty = new HistoryList({.items = {}});

    QWidget* w = page({
        section("Steps line", steps, 6),
        section("Project kind",
                {flow({new ProjectKindTag({.project = project("internal")}),
                       new ProjectKindTag({.project = project("client")})})}),
        section("Stops bar", stops, 8),
        section("Project purchase rows", {rows}),
        section("Avatars (initials, a fixed colour, a photo)", {flow(faces, 16)}),
        section("History with a legend", {history}),
        section("History of one person (no legend)", {alone}),
        section("Empty history", {empty}),
    });
    // The photos arrive over HTTP, which needs the event loop to turn. Without this wait the
    // picture could be taken while the avatars still show no photo. The lambda may hold photos by
    // reference because spin returns before the function does.
    spin([&] { return photos[0]->showsPhoto() && photos[1]->showsPhoto(); });
    return w;
}

GALLERY_PAGE(shell)
{
    QList<QWidget*> badges;
    // The values lie on both sides of the steps from one to two digits and from 99 to 100, where
    // the badge's width or wording is most likely to change.
    for (qint64 n : {1, 9, 42, 99, 100, 2500})
        badges.append(new CountBadge({.count = n}));

    // Bars made outside the container show the counts given here, not the badges they would
    // fetch.
    auto* bar = new ShellBar({.textScale = 1.0});
    // The counts go by tab position: the third is Buying, the fourth Chat and the fifth More.
    // setCurrent counts from 0 in the same order, so 0 is Home, 3 is Chat and 4 is More.
    bar->setCounts({0, 0, 3, 100, 0});
    bar->setCurrent(0);
    auto* other = new ShellBar({.textScale = 1.0});
    other->setCounts({0, 0, 0, 3, 12});
    other->setCurrent(3);
    auto* large = new ShellBar({.textScale = 2.0});
    large->setCounts({0, 0, 3, 0, 100});
    large->setCurrent(4);

    // The live connection of this container never comes up: the strip shows after its wait,
    // shortened here.
    const double scale = platform::time::scale();
    // The scale is shared by the whole program, so the old value is kept above and put back once
    // the strip has been waited for.
    platform::time::setScale(0.001);
    LiveStrip* strip = nullptr;
    {
        // Only the strip is made inside the scope. A bar made in here would take the container as
        // well and no longer rest on the counts set by hand.
        platform::state::ContainerScope scope(container());
        strip = new LiveStrip;
    }
    spin([&] { return strip->shown(); });
    // This has to come after spin, since the strip's wait runs during it. Left at 0.001, the scale
    // would also speed up the pages built later in the run.
    platform::time::setScale(scale);

    return page({
        section("Count badges", {flow(badges)}),
        section("Tab bar: Buying 3, Chat 100, Home chosen", {bar}),
        section("Tab bar: Chat 3, More 12, Chat chosen", {other}),
        section("Tab bar at text scale 2.0 (84 high): Buying 3, More 100", {large}),
        section("Connection strip", {strip}),
    });
}
