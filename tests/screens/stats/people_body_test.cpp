// The phone body of everyone's numbers, built from a value as the server sends it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "api/models/search.h"
#include "kit/theme.h"
#include "screens/stats/people_body.h"
#include "kit/base.h"
#include "kit/cards.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"
#include "support/qt_print.h"

using namespace kit;
using namespace kit::foundation;

namespace {

// Builds one project entry for each word in jobs. The entries all share the id "p", so a line such
// as "Helper on 3 projects" comes from counting entries, not distinct ids.
QJsonObject person(const char* id, const char* name, int finished, int onTime, int late, int overdue,
                   const char* claimed, QJsonArray jobs = {})
{
    QJsonArray projects;
    for (const QJsonValue& j : jobs)
        projects.append(QJsonObject{{"id", "p"}, {"name", "P"}, {"color", "#336699"}, {"job", j}});
    return {{"user", QJsonObject{{"id", id}, {"email", QString(id) + "@x.example"}, {"full_name", name}}},
            {"tasks_finished", finished},
            {"on_time", onTime},
            {"late", late},
            {"overdue_now", overdue},
            {"expenses_claimed", claimed},
            {"projects", projects}};
}

// Goes through fromJson, so the tests also cover how the server's field names are read.
api::models::PeopleStats everyone(QJsonArray people)
{
    return api::models::PeopleStats::fromJson(
        {{"date_from", "2026-11-01"}, {"date_to", "2026-11-30"}, {"people", people}});
}

// The named text must exist inside the given widget, as the result is used without a check.
QString text(QWidget* in, const QString& name) { return in->findChild<VText*>(name)->text(); }

} // namespace

TEST(PeopleBody, MostFinishedFirstWithoutMeAndTheirSharesJobsAndExpenses)
{
    QWidget host;
    // The signed-in person has the most finished tasks, so leaving them in would put them first.
    // Bina's and Dev's claims are not amounts, and Chetan's name has spaces around it to show that
    // the first name is taken after trimming.
    const QJsonArray people{
        person("me", "Asha Rao", 30, 30, 0, 0, "900"), person("u1", "Bina Shah", 3, 1, 7, 0, "abc", {"checker"}),
        person("u2", " Chetan Iyer ", 9, 2, 1, 2, "1250.50", {"manager", "helper", "helper", "helper"}),
        person("u3", "Dev Nair", 0, 0, 0, 1, "", {"helper"})};
    QWidget* body = screens::stats::peopleBody(everyone(people), "me");
    // The parent on the stack takes ownership of the body and deletes it when the test ends.
    body->setParent(&host);
    const VeColors& c = VeContext::c(body);

    struct Row {
        const char* id;
        QString name, jobs, done, onTime, late;
        QColor lateColour;
    };
    // The share is on time out of on time plus late: 2 of 3 gives 67%, 1 of 8 is 12.5 and gives
    // 13%, and 0 of 0 gives a dash. The late column shows the tasks overdue now, not those
    // finished late: Bina has 7 late but 0 overdue, so she reads 0 in the muted colour. Her
    // checker job does not count as a job on a project.
    const Row rows[] = {
        {"u2", "Chetan", "Manager of 1 project · Helper on 3 projects", "9", "67%", "2", c.danger},
        {"u1", "Bina", "No job on a project", "3", "13%", "0", c.muted},
        {"u3", "Dev", "Helper on 1 project", "0", "\u2014", "1", c.danger},
    };
    auto* list = body->findChild<ListCard*>("peopleStats.list");
    ASSERT_TRUE(list);
    // The rows' own names carry the ids, so their order can be compared without reading what they
    // show.
    QStringList order;
    for (QWidget* w : list->findChildren<QWidget*>(QRegularExpression("^peopleStats\\.row:")))
        order << w->objectName().mid(QString("peopleStats.row:").size());
    EXPECT_EQ(order, (QStringList{"u2", "u1", "u3"}));
    for (const Row& r : rows) {
        QWidget* w = body->findChild<QWidget*>(QString("peopleStats.row:") + r.id);
        ASSERT_TRUE(w) << r.id;
        EXPECT_EQ(text(w, "peopleStats.name"), r.name) << r.id;
        EXPECT_EQ(text(w, "peopleStats.jobs"), r.jobs) << r.id;
        EXPECT_EQ(text(w, "peopleStats.done"), r.done) << r.id;
        EXPECT_EQ(text(w, "peopleStats.onTime"), r.onTime) << r.id;
        EXPECT_EQ(text(w, "peopleStats.late"), r.late) << r.id;
        EXPECT_EQ(w->findChild<VText*>("peopleStats.late")->style().colour, r.lateColour) << r.id;
    }

    // The expenses, in the same order; what is not an amount reads as zero.
    QStringList expenses;
    for (Kv* kv : body->findChild<QWidget*>("peopleStats.expenses")->findChildren<Kv*>())
        expenses << kv->labelText()->text() + " " + kv->valueText()->text();
    EXPECT_EQ(expenses, (QStringList{"Chetan \u20B91,250.50", "Bina \u20B90", "Dev \u20B90"}));
}

TEST(PeopleBody, OnlyMeGivesTheEmptyNote)
{
    QWidget host;
    QWidget* body = screens::stats::peopleBody(everyone({person("me", "Asha Rao", 3, 3, 0, 0, "0")}), "me");
    body->setParent(&host);
    // The note is the returned widget itself, not a child of it, hence the check on the body's own
    // name.
    EXPECT_EQ(body->objectName(), "peopleStats.empty");
    EXPECT_TRUE(body->findChildren<QWidget*>(QRegularExpression("^peopleStats\\.row:")).isEmpty());
}

TEST(PeopleBody, ALongJobsLineWrapsOnThePhone)
{
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(16, 0, 16, 0);
    // Five manager and two helper entries make a line too long for the width left: 420 less two
    // margins of 16 is 388.
    const QJsonArray people{person("u2", "Chetan Iyer", 9, 2, 1, 2, "0",
                                   {"manager", "manager", "manager", "manager", "manager", "helper", "helper"})};
    QWidget* body = screens::stats::peopleBody(everyone(people), "me");
    column->addWidget(body);
    // The stretch takes the spare height, so the body is not pulled taller than it needs.
    column->addStretch(1);
    host.resize(420, 860);
    host.show();
    // Lets the layout run, as widths and heights mean nothing before it.
    QApplication::processEvents();
    auto* jobs = body->findChild<VText*>("peopleStats.jobs");
    ASSERT_TRUE(jobs);
    EXPECT_EQ(jobs->text(), "Manager of 5 projects · Helper on 2 projects");
    EXPECT_FALSE(jobs->isTruncated()) << jobs->width();
    // Two lines of 18 each: the text has wrapped once, and the label has grown to show it.
    EXPECT_EQ(jobs->height(), 2 * 18);
}
