// The type scale, colour texts, toasts and the action runner.
#include "helpers.h"

#include "core/api.h"
#include "platform/time/timing.h"
#include "support/memory_token_store.h"
#include "support/test_server.h"
#include "support/wait.h"
#include "kit/foundation/overlay.h"
#include "kit/base.h"
#include "kit/toast.h"
#include "kit/foundation/text.h"

#include <QTcpServer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

using namespace core;
using namespace kit;
using namespace kit::foundation;

namespace {

// Gives failure messages a readable form: a 100 by 40 rectangle at 5,6 reads "5,6 100x40".
std::string rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

using kittest::Gate;
using kittest::toastText;

TEST(TypeScaleTest, DefaultsAndLineHeight)
{
    // No test window is made here, so the fonts and the theme that its constructor would set up
    // are loaded by hand.
    kittest::loadFonts();
    theme::apply(veTheme(Brightness::light));
    const TextStyle body = ts();
    EXPECT_EQ(body.size, 15);
    // With no height given, the line height goes with the size: 22 at 15 and 20 at 13. The title
    // below gives its own 24, which is taken as it is.
    EXPECT_EQ(body.lineHeightPx(), 22);
    EXPECT_EQ(body.weight, 400);
    EXPECT_EQ(body.colour, VeColors::light().ink);

    const TextStyle small = ts({.size = 13});
    EXPECT_EQ(small.size, 13);
    EXPECT_EQ(small.lineHeightPx(), 20);

    const TextStyle title = ts({.size = 18, .height = 24, .weight = 600, .color = QColor(Qt::red)});
    EXPECT_EQ(title.lineHeightPx(), 24);
    EXPECT_EQ(title.weight, 600);
    EXPECT_EQ(title.colour, QColor(Qt::red));
    EXPECT_EQ(title.font().pixelSize(), 18);

    theme::apply(veTheme(Brightness::dark));
    // A style takes its ink from the theme in force when ts() is called, so this needs a new call;
    // body, made earlier, is no use here.
    EXPECT_EQ(ts().colour, VeColors::dark().ink);
    theme::apply(veTheme(Brightness::light));
}

TEST(HexColorTest, OnlySixHexDigits)
{
    // An unlikely colour, so that a fallback cannot be mistaken for a parsed value.
    const QColor fallback(1, 2, 3);
    struct Case {
        const char* text;
        QColor want;
    } cases[] = {
        {"#1A5AA6", QColor(0x1A, 0x5A, 0xA6)},
        {"1A5AA6", QColor(0x1A, 0x5A, 0xA6)},
        {"##1a5aa6", QColor(0x1A, 0x5A, 0xA6)},
        {"abc", fallback},
        {"#abc", fallback},
        {"1A5AA6FF", fallback},
        {"", fallback},
        {"12345G", fallback},
        {"0x1234", fallback},
        {"+12345", fallback},
        {" 12345", fallback},
        {"-12345", fallback},
    };
    // Leading # signs are dropped, even two of them, and then exactly six hex digits must remain.
    // The texts with 0x, a sign or a space are six characters long too, and a lenient number
    // parser would take them, so length and parsing alone are not enough.
    for (const Case& c : cases) {
        const QColor got = kit::hexColor(QString::fromLatin1(c.text), fallback);
        EXPECT_EQ(got, c.want) << c.text;
        EXPECT_EQ(got.alpha(), 255) << c.text;
    }
    EXPECT_TRUE(kit::onDesktop());
}

// An action that waits for the gate, then ends as `how` says.
enum class End { ok, apiError, other };

// The lambda is itself a coroutine, so after the wait it still reads its captures from the
// closure. The returned Action and the gate must both live until the run has ended.
kit::Action gated(Gate* gate, End how, int* runs = nullptr)
{
    return [gate, how, runs]() -> QCoro::Task<> {
        if (runs)
            ++*runs;
        // The gate keeps no memory of having been opened: an open() before this line is reached is
        // lost and the action waits on. Tests therefore start the attempt first and open the gate
        // after.
        co_await qCoro(gate, &Gate::opened);
        if (how == End::apiError)
            throw ApiError(422, QStringLiteral("Name is taken."));
        if (how == End::other)
            throw std::runtime_error("bad shape");
    };
}

TEST(AttemptTest, ToastsByOutcome)
{
    struct Case {
        End how;
        QString done;
        bool result;
        QString toast; // null: none
    } cases[] = {
        {End::ok, "Saved.", true, "Saved."},
        {End::ok, {}, true, {}},
        {End::apiError, "Saved.", false, "Name is taken."},
        {End::other, "Saved.", false, "Something went wrong."},
    };
    // A window for each case, so that a toast of the case before cannot be taken for this one's.
    for (const Case& c : cases) {
        kittest::Window win;
        auto* screen = new QWidget(&win.w);
        Gate gate;
        auto out = test::start(kit::attempt(screen, gated(&gate, c.how), c.done));
        // The attempt must still be waiting here, which shows that it does not report success
        // before the action has ended.
        EXPECT_FALSE(out->done);
        gate.open();
        ASSERT_TRUE(test::waitUntil([&] { return out->done; }, 2000));
        ASSERT_TRUE(out->ok()) << "attempt threw";
        // Errors do not leave attempt(): they come back as false. An ApiError shows its own
        // message, while for other exceptions a general text stands in and "bad shape" is not
        // shown.
        EXPECT_EQ(*out->value, c.result) << int(c.how);
        EXPECT_EQ(toastText(&win.w), c.toast) << int(c.how);
    }
}

TEST(AttemptTest, ClosedScreenGetsNoToastButTheResult)
{
    for (End how : {End::ok, End::apiError, End::other}) {
        kittest::Window win;
        auto* screen = new QWidget(&win.w);
        Gate gate;
        auto out = test::start(kit::attempt(screen, gated(&gate, how), "Saved."));
        // The screen goes while the attempt is suspended, so after the wait attempt() must notice
        // this and not use the pointer it was given.
        delete screen;
        gate.open();
        ASSERT_TRUE(test::waitUntil([&] { return out->done; }, 2000));
        EXPECT_EQ(*out->value, how == End::ok);
        // Counted on the window, which is still alive, so a toast that went there instead of to
        // the closed screen would be found.
        EXPECT_EQ(kittest::visibleToasts(&win.w), 0);
    }
}

// Through the real server client: a refusal with the server's message, and no answer at all.
QCoro::Task<> postTo(std::shared_ptr<Api> api, QString path) { co_await api->post(path); }

TEST(AttemptTest, RealApiErrorsIncludingNoAnswer)
{
    test::TestServer server;
    server.on("POST", "/api/v1/things/", test::Reply::error(400, "That name is taken."));
    auto store = std::make_shared<test::MemoryTokenStore>();
    auto api = std::make_shared<Api>(server.base(), store);

    kittest::Window win;
    // The lambda only passes the pointer on. postTo() takes it by value, so its own frame keeps
    // the Api alive through the wait.
    kit::Action refused = [api]() { return postTo(api, QStringLiteral("/things/")); };
    auto out = test::run(kit::attempt(&win.w, refused, "Saved."));
    ASSERT_TRUE(out.ok());
    EXPECT_FALSE(*out.value);
    EXPECT_EQ(toastText(&win.w), "That name is taken.");

    // A port nobody listens on: status 0, shown like any other ApiError.
    QTcpServer probe;
    // With no port named, the system picks a free one. Closing the probe leaves a port number at
    // which a connection should be refused.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    auto offline = std::make_shared<Api>(QStringLiteral("http://127.0.0.1:%1").arg(port), store);
    std::optional<ApiError> seen;
    try {
        // Calls the Api directly first, to learn the message for a failed connection. The toast is
        // then compared with that message instead of a text written down here.
        test::run(postTo(offline, QStringLiteral("/things/"))).get();
    } catch (const ApiError& e) {
        seen = e;
    }
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->status, 0);
    kit::Action unanswered = [offline]() { return postTo(offline, QStringLiteral("/things/")); };
    out = test::run(kit::attempt(&win.w, unanswered));
    ASSERT_TRUE(out.ok());
    EXPECT_FALSE(*out.value);
    EXPECT_EQ(toastText(&win.w), seen->message);
}

TEST(ToastTest, ReplacesAtOnceStaysOnTopAndCloses)
{
    kittest::Window win;
    kit::toast(&win.w, "First");
    // No events run between the two calls, so the first toast must be out of sight as soon as the
    // second is made.
    kit::toast(&win.w, "Second");
    EXPECT_EQ(kittest::visibleToasts(&win.w), 1);
    EXPECT_EQ(toastText(&win.w), "Second");

    // At the bottom, 15 from the sides and 10 from the bottom.
    Toast* t = ToastHost::of(&win.w)->current();
    // bar() is in the toast's own coordinates; adding the toast's position gives those of the
    // window.
    const QRect bar = t->bar().translated(t->pos());
    EXPECT_EQ(bar.left(), 15);
    EXPECT_EQ(win.w.width() - bar.right() - 1, 15);
    EXPECT_EQ(win.w.height() - bar.bottom() - 1, 10);

    // A layer opened after the toast stays below it; a toast from inside the layer shows too.
    auto* sheetContent = new QWidget;
    OverlayHost::of(&win.w)->open(sheetContent, OverlayOptions::dialogPage(400));
    QCoreApplication::processEvents();
    QWidget* topmost = nullptr;
    // Qt keeps child widgets in stacking order with the top one last, so the last visible one the
    // loop meets is the topmost.
    for (QObject* o : win.w.children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible())
            topmost = w;
    EXPECT_EQ(topmost, ToastHost::of(&win.w)->current());
    kit::toast(sheetContent, "From the sheet");
    EXPECT_EQ(toastText(&win.w), "From the sheet");

    // It closes itself after its time (shortened here).
    platform::time::setScale(0.01);
    kit::toast(&win.w, "Bye");
    EXPECT_TRUE(test::waitUntil([&] { return toastText(&win.w).isNull(); }, 2000));
    // The scale holds for the whole program, so it is put back at once. The wait above uses
    // EXPECT, which goes on after a failure, so this line is reached either way.
    platform::time::setScale(1.0);

    kit::toast(nullptr, "Nowhere"); // dropped
}

// On a wide window a toast is as wide as its text (at most 560) and stands centred at the bottom
// of the screen in front: the top layer's card, else the area a frame marked, else the window.
TEST(ToastTest, OnAWideWindowAsWideAsItsTextCentredOnTheScreenInFront)
{
    kittest::loadFonts();
    kittest::Window win({1280, 720});
    const QString longText = QString(QStringLiteral("A message much longer than one line would hold. ")).repeated(4);
    auto barOf = [&] {
        Toast* t = ToastHost::of(&win.w)->current();
        return t ? t->bar().translated(t->pos()) : QRect();
    };
    auto textWidth = [&] {
        auto* label = ToastHost::of(&win.w)->current()->findChild<VText*>("toast.text");
        // Rounded up, since a part pixel of text needs a whole one.
        return int(std::ceil(label->naturalWidth()));
    };
    auto* area = new QWidget(&win.w);
    // The area reaches the window's right and bottom edges but starts at 240, so its centre is
    // near 760 and the window's near 640. A toast centred on the wrong one is far outside the 1 px
    // allowed.
    area->setGeometry(240, 74, 1040, 646);
    area->show();
    const struct {
        const char* where;
        bool marked;
        bool layer;
    } cases[] = {{"the window", false, false}, {"the marked area", true, false}, {"the layer's card", true, true}};
    // The order matters: the mark set in the second case is still there in the third, which shows
    // that an open layer goes before a marked area.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        if (c.marked)
            kit::markToastArea(area);
        Overlay* layer = c.layer ? OverlayHost::of(&win.w)->open(new QWidget, OverlayOptions::slideOver()) : nullptr;
        QCoreApplication::processEvents();
        QRect screen = win.w.rect();
        if (c.marked)
            screen = area->geometry();
        // The card's rectangle is in the layer's coordinates and has to be mapped to the window's
        // before it is compared.
        if (layer)
            screen = QRect(layer->mapTo(&win.w, layer->cardRect().topLeft()), layer->cardRect().size());
        for (const QString& text : {QStringLiteral("Saved"), longText}) {
            kit::toast(&win.w, text);
            const QRect bar = barOf();
            // The smallest of three wins: the cap of 560, the text with 32 of padding, or the
            // screen less 15 on each side. In the marked area the last is 1040 - 30 = 1010, so
            // there a long text stops at 560.
            EXPECT_EQ(bar.width(), std::min({560, textWidth() + 32, screen.width() - 30})) << text.size();
            // One pixel of slack, since halving odd and even widths rounds differently.
            EXPECT_LE(std::abs(bar.center().x() - screen.center().x()), 1)
                << rectText(bar) << " in " << rectText(screen);
            EXPECT_EQ(screen.bottom() - bar.bottom(), 10) << rectText(bar) << " in " << rectText(screen);
        }
        if (layer) {
            layer->dismiss();
            QCoreApplication::processEvents();
        }
    }
}

} // namespace
