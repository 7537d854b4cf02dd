// The Projects tab's wide table: the steps cell of an internal project, the status chip and the
// money columns once the money list has a row, matched by project.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "app.h"
#include "core/session.h"
#include "screens/projects.h"
#include "support/qt_print.h"
#include "support/screen_fixture.h"
#include "support/records.h"
#include "kit/status.h"
#include "kit/table.h"
#include "kit/foundation/text.h"
#include "velmo_app.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;

namespace {

// Has no checker and a fixed 2 open and 3 done tasks, so the steps and status cells differ only by
// the kind and the counts passed in.
QJsonObject projectRecord(const QString& id, const char* kind, int steps, int waiting, int overdue)
{
    return test::projectJson(id,
                             {{"kind", kind},
                              {"manager", test::brief("u2", "Bina Shah")},
                              {"checker", QJsonValue::Null},
                              {"steps_total", steps},
                              {"steps_waiting", waiting},
                              {"task_open", 2},
                              {"task_done", 3},
                              {"task_overdue", overdue}});
}

// The outstanding amount stays 4000 whatever the order's value is. That lets a row with a zero
// order value show that the amount is held back on purpose.
QJsonObject money(const QString& id, const char* poState, const char* poValue)
{
    return {{"project", QJsonObject{{"id", id}, {"name", "Project " + id}, {"color", "#336699"}, {"status", "active"}}},
            {"po_state", poState},
            {"po_value", poValue},
            {"received", "1000"},
            {"outstanding", "4000"},
            {"spent", "0"},
            {"expenses", "0"}};
}

// What a cell reads: its texts and the labels of its status chips.
QStringList texts(QWidget* cell)
{
    // A search for children leaves out the widget it starts from, so a cell that is itself a text
    // is put in front.
    QList<VText*> all = cell->findChildren<VText*>();
    if (auto* self = qobject_cast<VText*>(cell))
        all.prepend(self);
    QStringList out;
    for (VText* t : all)
        if (!t->text().isEmpty())
            out << t->text();
    // A chip's label is read from its fields and comes after the plain texts, whatever its place
    // in the cell.
    for (StatusChip* chip : cell->findChildren<StatusChip*>())
        out << chip->fields().lamp.label;
    return out;
}

using ProjectsTable = test::ScreenFixture;

} // namespace

TEST_F(ProjectsTable, StepsStatusAndMoneyCellsFollowTheirRules)
{
    // Project a is internal with a single step, b has 2 of 4 steps waiting, and c has no steps but
    // one overdue task.
    const QJsonArray active{projectRecord("a", "internal", 1, 0, 0), projectRecord("b", "project", 4, 2, 0),
                            projectRecord("c", "project", 0, 0, 1)};
    // Answers by status, so the three projects come back for the active list alone and the table
    // is not filled twice. The handler copies the list because it stays with the server after this
    // body's locals are gone.
    _server.on("GET", "/api/v1/orgs/o1/projects/", [active](const test::Request& r) {
        return test::Reply::json(
            QJsonObject{{"results", r.query("status") == QString("active") ? active : QJsonArray{}}});
    });
    _server.on("GET", "/api/v1/orgs/o1/general-project/", test::Reply::error(404, "None."));
    // Project a is left out on purpose: its money cells must stay empty, and b and c must still
    // get their own amounts, which matching by position would mix up.
    _server.on("GET", "/api/v1/orgs/o1/finance/",
               test::Reply::json(
                   QJsonObject{{"results", QJsonArray{money("b", "waiting", "0"), money("c", "received", "5000")}}}));
    signIn({myIdProvider.overrideWithValue(QString("u1")), isOwnerProvider.overrideWithValue(true),
            app::sessionStatusProvider.overrideWithValue(SessionStatus::ready)});
    show(app::makeRouter([] { return SessionStatus::ready; }, "/projects"), {1280, 720});

    VeTable* table = nullptr;
    // Projects and money load separately. Six columns mean that the money list has arrived and
    // added its three, so waiting for the rows alone could read the table too early.
    ASSERT_TRUE(test::waitUntil([&] {
        table = _window->findChild<VeTable*>("projects.table");
        return table && table->rows().size() == 3 && table->columns().size() == 6;
    }));
    QStringList labels;
    for (const TCol& c : table->columns())
        labels << c.label;
    EXPECT_EQ(labels, (QStringList{"Project", "Steps", "Status", "Client\u2019s order", "Received", "Still to come"}));

    struct Row {
        QStringList steps, status, order, received, toCome;
    };
    // The expected steps texts are used for the first row only; the loop checks the other two for
    // a bar. For b the outstanding 4000 is not shown, since without an order value nobody can say
    // what is still to come.
    const Row rows[] = {
        // Internal with one step: its task counts; no money row: empty money cells.
        {{"2 open \u00B7 3 done"}, {"Not started"}, {}, {}, {}},
        // Steps waiting, no checker, the owner looks: "Your check"; no PO and a zero PO value.
        {{}, {"Your check"}, {"No PO yet"}, {"\u20B91,000"}, {"Not known"}},
        // A client project without steps keeps the bar; one late task wins.
        {{}, {"1 task late"}, {"\u20B95,000"}, {"\u20B91,000"}, {"\u20B94,000"}},
    };
    for (int i = 0; i < 3; ++i) {
        const QList<QWidget*> cells = table->rows().at(i)->cells();
        const Row& r = rows[i];
        // The internal project shows plain task counts, while the others show a lamp bar. Project
        // c has no steps at all and still gets one.
        if (i == 0) {
            EXPECT_EQ(texts(cells.at(1)), r.steps);
        } else {
            EXPECT_TRUE(cells.at(1)->objectName() == "projects.steps") << i;
            EXPECT_TRUE(cells.at(1)->findChild<LampBar*>()) << i;
        }
        EXPECT_EQ(texts(cells.at(2)), r.status) << i;
        EXPECT_EQ(texts(cells.at(3)), r.order) << i;
        EXPECT_EQ(texts(cells.at(4)), r.received) << i;
        EXPECT_EQ(texts(cells.at(5)), r.toCome) << i;
    }
}
