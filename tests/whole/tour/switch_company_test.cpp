// Switching companies in the real client against the demo, as a person of both does it: the
// side bar's company line, "Which company?", the other company. Everything shown then is the
// chosen company's, and nothing of the other stays on any screen, the pages opened before it
// included.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

#include "kit/foundation/text.h"
#include "kit/kit_cards.h"
#include "whole/tour/signed_in.h"

namespace switching {
namespace {

class SwitchCompany : public ::testing::Test {
protected:
    tour::DemoApp _app;

    void SetUp() override
    {
        kit::registerFonts();
        kit::foundation::setAnimationsEnabled(false);
        platform::time::setScale(0.02);
        QString why;
        ASSERT_TRUE(_app.start({1280, 720}, &why)) << why.toStdString();
        ASSERT_TRUE(_app.signIn(QStringLiteral("priya@brightline.example")));
    }
    void TearDown() override { platform::time::setScale(1.0); }

    // Every text a person can see now.
    QStringList shownTexts() const
    {
        QStringList out;
        for (QWidget* w : _app.window()->findChildren<QWidget*>()) {
            if (!w->isVisible())
                continue;
            if (auto* t = qobject_cast<kit::foundation::VText*>(w))
                out << t->text();
            else if (auto* l = qobject_cast<QLabel*>(w))
                out << l->text();
            else if (auto* row = qobject_cast<kit::VeRow*>(w))
                out << row->title();
            else if (auto* b = qobject_cast<QAbstractButton*>(w))
                out << b->text();
        }
        return out;
    }
    bool shows(const QString& text) const
    {
        const QStringList all = shownTexts();
        return std::any_of(all.begin(), all.end(), [&](const QString& t) { return t.contains(text); });
    }
    bool press(const QString& text)
    {
        QAbstractButton* found = nullptr;
        test::waitUntil([&] {
            for (auto* b : _app.window()->findChildren<QAbstractButton*>()) {
                auto* row = qobject_cast<kit::VeRow*>(b);
                if (b->isVisible()
                    && (b->text() == text || b->accessibleName() == text || (row && row->title() == text)))
                    found = b;
            }
            return found != nullptr;
        });
        if (!found)
            return false;
        found->click();
        return true;
    }
    void visit(const QString& path)
    {
        _app.router()->go(path);
        ASSERT_TRUE(test::waitUntil([&] { return _app.router()->location() == path; }));
        ASSERT_TRUE(_app.settle());
    }
};

TEST_F(SwitchCompany, EverythingShownFollowsTheChosenCompany)
{
    // What is Brightline's, and would betray it on a screen of Harbour.
    const QStringList brightline = {"Brightline Interiors", "Mehta café fit-out", "Kapoor villa interiors",
                                    "Anita Desai",          "Rahul Verma",        "Order kitchen carcasses"};
    const QStringList harbour = {"Harbour Design Studio", "Marina apartment 7B", "Check the wardrobe shutter samples"};

    visit("/projects");
    EXPECT_TRUE(shows("Kapoor villa interiors"));
    // A page of the first company left open on its branch.
    visit("/project/proj-kapoor-villa");
    EXPECT_TRUE(shows("Kapoor villa interiors"));

    QWidget* line = _app.shown(QStringLiteral("sideBar.head"));
    ASSERT_TRUE(line) << "the side bar's company line";
    QTest::mouseClick(line, Qt::LeftButton);
    ASSERT_TRUE(press("Harbour Design Studio")) << "the company in \"Which company?\"";
    ASSERT_TRUE(test::waitUntil([&] { return shows("Harbour Design Studio") && !shows("Brightline Interiors"); }));
    ASSERT_TRUE(_app.settle());

    for (const QString& path :
         {_app.router()->location(), QStringLiteral("/home"), QStringLiteral("/projects"), QStringLiteral("/tasks"),
          QStringLiteral("/buying"), QStringLiteral("/chat"), QStringLiteral("/more")}) {
        SCOPED_TRACE(path.toStdString());
        visit(path);
        for (const QString& text : brightline)
            EXPECT_FALSE(shows(text)) << text.toStdString() << " is still shown";
    }
    visit("/projects");
    EXPECT_TRUE(shows("Marina apartment 7B"));
    visit("/home");
    for (const QString& text : harbour.mid(0, 1))
        EXPECT_TRUE(shows(text)) << text.toStdString();
}

} // namespace
} // namespace switching
