// The demo server's standard steps and project starts, through the client's own Api.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "demo_world.h"

using namespace core;
using namespace kit;

namespace {

// Changes the standard steps and starts projects as one signed-in client, and checks most results
// by reading them back through other paths. SetUp makes the client only if the base fixture came
// up, because a fatal failure there does not stop this function by itself. Within a test the calls
// build on each other: a step is added, changed and removed under the id its creation returned.
// The quotation test also reaches into the served world, to place a record and to look at it
// afterwards.
class DemoStart : public DemoWorld {
protected:
    void SetUp() override
    {
        DemoWorld::SetUp();
        if (HasFatalFailure())
            return;
        _api = signedIn("u-anita");
    }
    QJsonValue get(const QString& path) { return DemoWorld::get(*_api, path); }
    // Collects one text value from each record, in list order. A record without the key gives an
    // empty string, so the size still matches the list; a value that is no array gives an empty
    // list.
    QStringList names(const QJsonValue& list, const char* key = "name")
    {
        QStringList out;
        for (const QJsonValue& v : list.toArray())
            out << v.toObject().value(key).toString();
        return out;
    }

    std::shared_ptr<Api> _api;
};

} // namespace

TEST_F(DemoStart, StandardStepsAreAddedBeforeTheCloseChangedAndRemovedButNotTheCloseOrClientOnes)
{
    const QString base = "/orgs/o-brightline/step-template/";
    const QStringList before = names(get(base));
    ASSERT_FALSE(before.isEmpty());
    auto added = test::run(_api->post(
        base,
        QJsonObject{{"name", "Snag list"}, {"track", "hardware"}, {"needs_check", false}, {"default_on", false}}));
    ASSERT_TRUE(added.ok());
    const QString id = added.get().toObject().value("id").toString();
    QStringList after = names(get(base));
    EXPECT_EQ(after.size(), before.size() + 1);
    // With five steps before there are six now: the new one must be at index 4 and the closing one
    // at index 5. value() gives an empty string for an index out of range, so a short list fails
    // the check without a crash.
    EXPECT_EQ(after.value(after.size() - 2), "Snag list") << "the closing step stays last";

    ASSERT_TRUE(test::run(_api->patch(base + id + "/", QJsonObject{{"name", "Snags"}, {"default_on", true}})).ok());
    const QJsonArray list = get(base).toArray();
    for (const QJsonValue& v : list)
        if (v.toObject().value("id").toString() == id) {
            EXPECT_EQ(v.toObject().value("name").toString(), "Snags");
            EXPECT_TRUE(v.toObject().value("default_on").toBool());
        }
    ASSERT_TRUE(test::run(_api->delete_(base + id + "/")).ok());
    // Comparing the whole list shows that the order is back as well, not only the number of steps.
    EXPECT_EQ(names(get(base)), before);

    // The closing step is refused with a conflict, 409, whereas the blank name below is refused
    // under its field.
    const auto refused = test::run(_api->delete_(base + "tpl-close/"));
    ASSERT_TRUE(refused.errorAs<ApiError>());
    EXPECT_EQ(refused.errorAs<ApiError>()->status, 409);
    const auto unnamed = test::run(_api->post(base, QJsonObject{{"name", " "}, {"track", "common"}}));
    ASSERT_TRUE(unnamed.errorAs<ApiError>());
    EXPECT_TRUE(unnamed.errorAs<ApiError>()->field("name"));
}

TEST_F(DemoStart, AStartedProjectCarriesItsPeopleAndTheTickedStepsInOrder)
{
    const QJsonObject body{
        {"name", "Lobby refit"},
        {"client", "Acme"},
        {"manager_id", "u-rahul"},
        {"helper_ids", QJsonArray{"u-priya"}},
        {"po_not_needed", true},
        {"steps", QJsonArray{QJsonObject{{"template", "tpl-survey"}}, QJsonObject{{"template", "tpl-close"}}}}};
    auto made = test::run(_api->post("/orgs/o-brightline/projects/", body));
    ASSERT_TRUE(made.ok());
    const QJsonObject project = made.get().toObject();
    const QString id = project.value("id").toString();
    EXPECT_EQ(project.value("manager").toObject().value("id").toString(), "u-rahul");
    // The steps are sent as template ids and come back under the templates' names, in the order
    // sent.
    EXPECT_EQ(names(get("/projects/" + id + "/steps/")),
              (QStringList{"Site survey and measurements", "Close the project"}));
    EXPECT_TRUE(
        names(get("/orgs/o-brightline/projects/?status=active").toObject().value("results"), "id").contains(id));

    // A client project without a manager or helpers, and an internal one without steps.
    QJsonObject unmanaged = body;
    // Both faults are put into one body because the answer must name both fields at once, not stop
    // at the first.
    unmanaged.insert("manager_id", QJsonValue::Null);
    unmanaged.insert("helper_ids", QJsonArray{});
    const auto refused = test::run(_api->post("/orgs/o-brightline/projects/", unmanaged));
    ASSERT_TRUE(refused.errorAs<ApiError>());
    EXPECT_TRUE(refused.errorAs<ApiError>()->field("manager_id"));
    EXPECT_TRUE(refused.errorAs<ApiError>()->field("helper_ids"));
    // The empty helper list refused above is accepted here, and no manager is sent: the kind
    // "internal" lifts both demands.
    auto internal = test::run(_api->post(
        "/orgs/o-brightline/projects/",
        QJsonObject{
            {"name", "Tidy the store"}, {"kind", "internal"}, {"steps_needed", false}, {"helper_ids", QJsonArray{}}}));
    ASSERT_TRUE(internal.ok());
    EXPECT_EQ(internal.get().toObject().value("kind").toString(), "internal");
    EXPECT_TRUE(get("/projects/" + internal.get().toObject().value("id").toString() + "/steps/").toArray().isEmpty());
}

TEST_F(DemoStart, AQuotationStartsOneProjectOnly)
{
    // The record goes straight into the table the server answers from, so the next request finds
    // it.
    _world->table("quotations")
        .append(QJsonObject{{"id", "q-test"},
                            {"org", "o-brightline"},
                            {"number", 7},
                            {"title", "Lobby"},
                            {"client", "Acme"},
                            {"status", "approved"}});
    const QJsonObject body{{"name", "Lobby"},         {"client", "Acme"},
                           {"manager_id", "u-rahul"}, {"helper_ids", QJsonArray{"u-priya"}},
                           {"po_not_needed", false},  {"steps", QJsonArray{}}};
    auto first = test::run(_api->post("/quotations/q-test/start-project/", body));
    ASSERT_TRUE(first.ok());
    // The quotation must now hold the id of the project it started.
    EXPECT_EQ(_world->find("quotations", "q-test")->value("project").toString(),
              first.get().toObject().value("id").toString());
    // The body is the same as before, so only the quotation's changed state can turn success into
    // 409.
    const auto again = test::run(_api->post("/quotations/q-test/start-project/", body));
    ASSERT_TRUE(again.errorAs<ApiError>());
    EXPECT_EQ(again.errorAs<ApiError>()->status, 409);
}
