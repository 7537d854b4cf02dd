// The standard steps against the scripted server: listed by track and numbered across the whole
// list, added, changed with the fields of their kind, and removed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>

#include "app.h"
#include "core/session.h"
#include "screens/plan.h"
#include "support/qt_print.h"
#include "support/screen_fixture.h"
#include "support/records.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/inputs.h"
#include "kit/foundation/icons.h"
#include "velmo_app.h"

using namespace core;
using namespace kit;

namespace {

// Builds one step as the server would list it; kStandardTemplates puts six of these in the order
// the tests rely on.
QJsonObject tpl(const char* id, const char* name, const char* track, const char* kind, bool needsCheck, bool on)
{
    return test::stepTemplate(
        id, {{"name", name}, {"track", track}, {"kind", kind}, {"needs_check", needsCheck}, {"default_on", on}});
}

// The server's order: the third is the first of the software column.
const QJsonArray kStandardTemplates{tpl("t1", "Drawings", "hardware", "work", false, true),
                                    tpl("t2", "Wiring check", "hardware", "check", true, true),
                                    tpl("t3", "Firmware", "software", "work", false, false),
                                    tpl("t4", "Site visit", "elsewhere", "work", false, true),
                                    tpl("t5", "Client sign-off", "common", "client", false, true),
                                    tpl("t6", "Close", "common", "close", false, true)};

// Tests register any further replies first, then call open(), and act through row(), pick() and
// submit(). The scripted GET keeps answering with the same six steps, so a change or removal shows
// up as a request and a new fetch, not as a different list.
class StandardStepsTest : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        _server.on("GET", "/api/v1/orgs/o1/step-template/", test::Reply::json(kStandardTemplates));
        signIn({myIdProvider.overrideWithValue(QString("u1")), isOwnerProvider.overrideWithValue(true),
                app::sessionStatusProvider.overrideWithValue(SessionStatus::ready)});
    }
    // Waits for t6, the last step of the list, so a test starts only once the fetched rows are in
    // place.
    void open(QSize size)
    {
        show(app::makeRouter([] { return SessionStatus::ready; }, "/standard-steps"), size);
        ASSERT_TRUE(test::waitUntil([&] { return row("t6") != nullptr; }));
    }
    // The phone's list and the wide columns are both built; the one shown counts.
    VeRow* row(const QString& id) const
    {
        // Visibility is judged relative to the window, which rules out the copy of the row in the
        // hidden layout. The result is null when no copy is built or shown.
        for (VeRow* r : _window->findChildren<VeRow*>("standardSteps.row:" + id))
            if (r->isVisibleTo(_window.get()))
                return r;
        return nullptr;
    }
    // Gives the titles in the order the rows are found, and an empty list while no choices are
    // open, which lets callers poll it.
    QStringList pickLabels() const
    {
        QStringList out;
        for (VeRow* r : _window->findChildren<VeRow*>("pickOne.row"))
            out << r->titleText().text();
        return out;
    }
    // The choices appear some time after the row is clicked, so the label is awaited first.
    void pick(const QString& label)
    {
        ASSERT_TRUE(test::waitUntil([&] { return pickLabels().contains(label); }));
        for (VeRow* r : _window->findChildren<VeRow*>("pickOne.row"))
            if (r->titleText().text() == label) {
                // The loop ends with this click because choosing may close the sheet that owns the
                // remaining rows.
                r->click();
                return;
            }
    }
    // Presses the sheet's main button and runs the events already queued. The server's reply can
    // come later, so callers still wait for its effect.
    void submit()
    {
        find<VeButton>("question.main")->click();
        QApplication::processEvents();
    }
    // A running total that includes the first load, so tests take a baseline and compare against
    // it.
    int fetches() const { return _server.count("GET", "/api/v1/orgs/o1/step-template/"); }
};

} // namespace

TEST_F(StandardStepsTest, ListedByTrackAndNumberedAcrossTheWholeList)
{
    struct Case {
        const char* id;
        QString title;
        QString phone; // the second line in the one list
        QString wide;  // the second line inside the track's column
        const char* column;
        bool chip;
    };
    // Numbers follow the position in the whole list: t3 is first in its column yet reads "3.
    // Firmware". The tracks "elsewhere" and "common" share the title "Together", and the chip is
    // expected only on t3, the one step with default_on false.
    const Case cases[] = {
        {"t1", "1. Drawings", "Hardware", "", "Hardware", false},
        {"t2", "2. Wiring check", "Hardware · check", "Check step", "Hardware", false},
        {"t3", "3. Firmware", "Software", "", "Software", true},
        {"t4", "4. Site visit", "Together", "", "Together", false},
        {"t5", "5. Client sign-off", "Together · client signs", "The client signs", "Together", false},
        {"t6", "6. Close", "Together · always last", "Always the last step", "Together", false},
    };
    open({420, 860});
    for (const Case& c : cases) {
        VeRow* r = row(c.id);
        EXPECT_EQ(r->titleText().text(), c.title) << c.id;
        EXPECT_EQ(r->subtitle(), c.phone) << c.id;
        EXPECT_EQ(r->findChild<VeChip*>() != nullptr, c.chip) << c.id;
    }
    EXPECT_TRUE(find<VeButton>("standardSteps.add")->isVisible()) << "the phone adds from its foot bar";

    // The narrow screen is dropped before the second open(), so the wide layout is built from
    // scratch and lookups can't find the old rows.
    _router.reset();
    _window.reset();
    open({1280, 720});
    EXPECT_FALSE(find<VeButton>("standardSteps.add")->isVisibleTo(_window.get()))
        << "wide windows add from the top bar";
    for (const Case& c : cases) {
        VeRow* r = row(c.id);
        EXPECT_EQ(r->titleText().text(), c.title) << c.id;
        // A hidden second line counts as empty, which is what t1, t3 and t4 expect inside their
        // columns.
        EXPECT_EQ(r->showsSubtitle() ? r->subtitle() : QString(), c.wide) << c.id;
        EXPECT_EQ(r->findChild<VeChip*>() != nullptr, c.chip) << c.id;
        // The column's title stands above the card that holds the row.
        QWidget* column = r->parentWidget();
        // Climbs to the nearest ancestor that has a section title as a direct child. If there is
        // none, column ends up null and the assertion below reports the step.
        while (column && !column->findChild<SectionTitle*>(QString(), Qt::FindDirectChildrenOnly))
            column = column->parentWidget();
        ASSERT_TRUE(column) << c.id;
        EXPECT_EQ(column->findChild<SectionTitle*>(QString(), Qt::FindDirectChildrenOnly)->titleText()->text(),
                  c.column)
            << c.id;
    }
}

TEST_F(StandardStepsTest, AddingSendsTheTrimmedAnswersAndFetchesAgain)
{
    // The handler holds this list by reference and appends before it checks the size, so the first
    // POST sees 1 and is refused, and the next one is accepted.
    QList<QJsonObject> bodies;
    _server.on("POST", "/api/v1/orgs/o1/step-template/", [&bodies](const test::Request& r) {
        bodies << r.json().toObject();
        return bodies.size() == 1 ? test::Reply::error(400, "Check the name.", {{"name", QJsonArray{"Already there."}}})
                                  : test::Reply::json(QJsonObject{{"id", "t9"}}, 201);
    });
    open({420, 860});
    const int before = fetches();
    find<VeButton>("standardSteps.add")->click();
    ASSERT_TRUE(test::waitUntil([&] { return find<VeField>("askForm.field.name") != nullptr; }));
    // Spaces on both sides make the trimming visible: "  Painting " has to arrive as "Painting".
    find<VeField>("askForm.field.name")->setText("  Painting ");
    submit();
    // Refused: the sheet stays with the message under the name.
    ASSERT_TRUE(test::waitUntil(
        [&] { return bodies.size() == 1 && !find<VeField>("askForm.field.name")->errorText()->isHidden(); }));
    EXPECT_EQ(find<VeField>("askForm.field.name")->errorText()->text(), "Already there.");
    // Nothing is typed again, so the second body also proves that the refused sheet kept its name.
    submit();
    ASSERT_TRUE(test::waitUntil([&] { return bodies.size() == 2 && find<QWidget>("askForm") == nullptr; }));
    // Untouched, the sheet answers "Together", no check and ticked at the start.
    EXPECT_EQ(bodies.at(1),
              (QJsonObject{{"name", "Painting"}, {"track", "common"}, {"needs_check", false}, {"default_on", true}}));
    EXPECT_TRUE(test::waitUntil([&] { return fetches() > before; }));
    // The refusal belongs under the field and a successful add is silent, so no toast is expected
    // from either submit.
    EXPECT_EQ(_toasts.texts(), QStringList());
}

TEST_F(StandardStepsTest, TheChoicesAndTheChangeFormFollowTheKind)
{
    struct Case {
        const char* id;
        QStringList choices;
        QStringList fields; // keys shown in the change form
        QJsonObject sent;   // after renaming to "New"
    };
    const QString edit = "Rename, or change how it starts", remove = "Remove from the standard steps";
    // Each kind allows a different amount: the closing step only a new name, the client step also
    // its default, and the check step every field plus removal. The body holds just the fields on
    // the form, so t6 sends no default_on although its template has one.
    const QList<Case> cases = {
        {"t6", {edit}, {"name"}, {{"name", "New"}}},
        {"t5", {edit}, {"name", "default_on"}, {{"name", "New"}, {"default_on", true}}},
        {"t2",
         {edit, remove},
         {"name", "needs_check", "default_on"},
         {{"name", "New"}, {"needs_check", true}, {"default_on", true}}},
    };
    open({420, 860});
    for (const Case& c : cases) {
        const QString path = QString("/api/v1/orgs/o1/step-template/%1/").arg(c.id);
        _server.on("PATCH", path, test::Reply::json(QJsonObject{{"id", c.id}}));
        const int before = fetches();
        row(c.id)->click();
        // Waiting on the count alone lets the comparison below print the actual labels when they
        // differ.
        ASSERT_TRUE(test::waitUntil([&] { return pickLabels().size() == c.choices.size(); })) << c.id;
        EXPECT_EQ(pickLabels(), c.choices) << c.id;
        pick(edit);
        ASSERT_TRUE(test::waitUntil([&] { return find<VeField>("askForm.field.name") != nullptr; })) << c.id;
        QStringList shown;
        // The keys are probed in this fixed order, so the fields in each case must be listed in
        // the same order.
        for (const char* key : {"name", "needs_check", "default_on"})
            if (find<QWidget>(QString("askForm.field.") + key))
                shown << key;
        EXPECT_EQ(shown, c.fields) << c.id;
        find<VeField>("askForm.field.name")->setText("New");
        submit();
        ASSERT_TRUE(_server.waitForRequests("PATCH", path, 1)) << c.id;
        EXPECT_EQ(_server.requests("PATCH", path).last().json().toObject(), c.sent) << c.id;
        // Both conditions must hold before the next pass; otherwise it could find the old form or
        // count this step's fetch as its own.
        ASSERT_TRUE(test::waitUntil([&] { return find<QWidget>("askForm") == nullptr && fetches() > before; })) << c.id;
    }
}

TEST_F(StandardStepsTest, RemovingAsksNothingAndARefusalLeavesTheList)
{
    _server.on("DELETE", "/api/v1/orgs/o1/step-template/t3/", test::Reply::withStatus(204));
    _server.on("DELETE", "/api/v1/orgs/o1/step-template/t4/", test::Reply::error(409, "It is in use."));
    open({1280, 720});
    int before = fetches();
    row("t3")->click();
    pick("Remove from the standard steps");
    ASSERT_TRUE(_server.waitForRequests("DELETE", "/api/v1/orgs/o1/step-template/t3/", 1));
    ASSERT_TRUE(waitForToast("Removed"));
    // Checked after the toast, when the removal has already gone through without a confirmation
    // sheet.
    EXPECT_FALSE(find<QWidget>("question")) << "no question before removing";
    EXPECT_TRUE(test::waitUntil([&] { return fetches() > before; }));

    // The baseline is taken again after the fetch that followed removing t3, so that one isn't
    // counted against t4.
    before = fetches();
    row("t4")->click();
    pick("Remove from the standard steps");
    ASSERT_TRUE(waitForToast("It is in use."));
    // A refused removal must not load the list again, so the count is compared for equality once
    // the error toast is up.
    EXPECT_EQ(fetches(), before);
    EXPECT_TRUE(row("t4"));
}
