// Ask to buy refused before anything is sent: the focus goes to the field the message is about,
// never to the close button.
#include "support/brief.h"
#include "support/screen_fixture.h"
#include "support/wait.h"
#include "support/records.h"

#include "app.h"
#include "core/session.h"
#include "screens/buying.h"
#include "kit/foundation/keys.h"
#include "kit/inputs.h"
#include "kit/buttons.h"
#include "kit/foundation/icons.h"

#include <QApplication>
#include <QJsonArray>
#include <QTest>
#include <gtest/gtest.h>

using namespace core;
using namespace kit;

namespace {

// Opens the ask-to-buy screen over a stub server and presses its send button with input that the
// form must refuse. The fixture registers the server's replies, signs in, and pushes the screen on
// top of the home route, so open() has to run before any field is looked up. Both cases then work
// on that one open screen, each overwriting the text left by the one before. The proof of a
// refusal is threefold: no purchase request, the focus in the right editor, and the screen still
// there.
const QString T = QStringLiteral("2026-12-01T09:00:00Z");

using test::brief;

QJsonObject project(const QString& id)
{
    return test::projectJson(id, {{"manager", brief("u9", "Manu Rao")}, {"created_at", T}, {"updated_at", T}});
}

class AskToBuyKeys : public test::ScreenFixture {
protected:
    // Returns void because gtest's ASSERT macros leave the function they stand in with a plain
    // return.
    void open()
    {
        _server.on("GET", "/api/v1/orgs/o1/members/",
                   test::Reply::json(QJsonArray{QJsonObject{
                       {"id", "m1"}, {"user", brief("u1", "Asha Rao")}, {"role", "owner"}, {"created_at", T}}}));
        _server.on("GET", "/api/v1/orgs/o1/projects/",
                   test::Reply::json(QJsonObject{{"count", 1}, {"results", QJsonArray{project("p1")}}}));
        _server.on("GET", "/api/v1/projects/p1/materials/", test::Reply::json(QJsonArray{}));
        signIn({myIdProvider.overrideWithValue(QString("me")), isOwnerProvider.overrideWithValue(false),
                app::sessionStatusProvider.overrideWithValue(SessionStatus::ready)});
        show(app::makeRouter([] { return SessionStatus::ready; }, "/home"), {420, 860});
        _router->push("/buy?project=p1");
        ASSERT_TRUE(test::waitUntil([&] { return _window->findChild<screens::buying::AskToBuyScreen*>() != nullptr; }));
        ASSERT_TRUE(waitFor<VeField>("ask.itemName"));
    }
    // Several fields may carry the same object name, so this takes the first visible one; it gives
    // null when none is showing.
    VeField* shown(const QString& name) const
    {
        for (VeField* f : _window->findChildren<VeField*>(name))
            if (f->isVisible())
                return f;
        return nullptr;
    }
};

TEST_F(AskToBuyKeys, FocusAfterARefusedSend)
{
    struct Case {
        const char* what;
        QString item, amount;
        QString focused; // the field that takes the focus
    };
    // The second case fills in the name so that the amount is the thing left to refuse: "12abc" is
    // not a number.
    const Case cases[] = {
        {"nothing written", "", "", "ask.itemName"},
        {"an amount that is not one", "Cement", "12abc", "ask.itemAmount"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown("ask.itemName")->setText(c.item);
        shown("ask.itemAmount")->setText(c.amount);
        QApplication::processEvents();
        auto* send = waitFor<ActionButton>("ask.send");
        ASSERT_TRUE(send);
        // The focus starts on the button, so finding it in a field afterwards means that the
        // refusal moved it.
        send->setFocus(Qt::TabFocusReason);
        QTest::keyClick(send, Qt::Key_Space);
        ASSERT_TRUE(test::waitUntil([&] { return !send->isBusy() && shown(c.focused) != nullptr; }));
        // The focus may arrive later than the end of the busy state, so it is polled. It sits on
        // the editor inside the field, not on the field itself.
        EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == shown(c.focused)->editor(); }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        // The count covers the whole test, so it must still be zero after the second case as well.
        EXPECT_EQ(_server.count("POST", "/api/v1/orgs/o1/purchases/"), 0);
        // Space now types into the field; nothing closes.
        EXPECT_TRUE(_window->findChild<screens::buying::AskToBuyScreen*>());
    }
}

} // namespace
