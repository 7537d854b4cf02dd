// People records: each key lands in its own field (the shape table cannot see a swap).
#include "api/models/people.h"
#include "table.h"

using namespace api::models;
using namespace recordtest;

// Texts within a record mostly differ from one another, so a field read from a neighbour's key
// fails its check. When adding a field, give it a value not used beside it.
TEST(PeopleRecords, FieldsLandWhereTheyBelong)
{
    // "zz" belongs to no field here, and its presence must not stop the record from being read.
    const Me me = Me::fromJson(json(R"({
        "id": "u1", "email": "asha@example.com", "first_name": "Asha", "last_name": "Rani",
        "full_name": "Asha Rani", "phone": "+91 98", "job_title": "Engineer", "timezone": "Asia/Kolkata",
        "avatar_url": "/media/a.png", "created_at": "2024-03-05T10:00:00Z", "zz": [1]})"));
    EXPECT_EQ(me.id, "u1");
    EXPECT_EQ(me.email, "asha@example.com");
    EXPECT_EQ(me.firstName, "Asha");
    EXPECT_EQ(me.lastName, "Rani");
    EXPECT_EQ(me.fullName, "Asha Rani");
    EXPECT_EQ(me.phone, "+91 98");
    EXPECT_EQ(me.jobTitle, "Engineer");
    EXPECT_EQ(me.timezone, "Asia/Kolkata");
    EXPECT_EQ(me.avatarUrl, "/media/a.png");
    // Compared in UTC, so the result does not depend on the zone of the machine running the test.
    EXPECT_EQ(me.createdAt.toUTC(), QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC));

    const Organisation org = Organisation::fromJson(json(R"({
        "id": "o1", "name": "Works", "timezone": "UTC", "my_role": "owner", "member_count": 12,
        "join_code": "J-7", "created_at": "2024-03-05"})"));
    EXPECT_EQ(org.id, "o1");
    EXPECT_EQ(org.name, "Works");
    EXPECT_EQ(org.timezone, "UTC");
    EXPECT_EQ(org.myRole, "owner");
    EXPECT_EQ(org.memberCount, 12);
    EXPECT_EQ(org.joinCode, "J-7");

    // The member's own id and the nested user's id differ, m1 and u2, so reading one for the other
    // would show.
    const Membership m = Membership::fromJson(json(R"({
        "id": "m1", "user": {"id": "u2", "full_name": "Ravi"}, "role": "owner", "created_at": "2024-03-05"})"));
    EXPECT_EQ(m.id, "m1");
    EXPECT_EQ(m.user.id, "u2");
    EXPECT_EQ(m.user.fullName, "Ravi");
    EXPECT_EQ(m.role, "owner");

    // The two people also differ: u3 asked to join and u2 reviewed it.
    const JoinRequest j = JoinRequest::fromJson(json(R"({
        "id": "j1", "org": "o1", "org_name": "Works", "user": {"id": "u3"}, "status": "rejected",
        "reviewed_by": {"id": "u2"}, "reviewed_at": "2024-03-06T09:00:00Z", "note": "Not now",
        "created_at": "2024-03-05"})"));
    EXPECT_EQ(j.id, "j1");
    EXPECT_EQ(j.org, "o1");
    EXPECT_EQ(j.orgName, "Works");
    EXPECT_EQ(j.user.id, "u3");
    EXPECT_EQ(j.status, "rejected");
    // Stops the test here if there is no reviewer, because the next line dereferences it.
    ASSERT_TRUE(j.reviewedBy);
    EXPECT_EQ(j.reviewedBy->id, "u2");
    EXPECT_EQ(j.reviewedAt->toUTC(), QDateTime(QDate(2024, 3, 6), QTime(9, 0), Qt::UTC));
    EXPECT_EQ(j.note, "Not now");
    // A date without a time reads as midnight local time: this QDateTime constructor uses the
    // local zone, unlike the UTC comparison above.
    EXPECT_EQ(j.createdAt, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));

    // The size is deliberately fractional: 2048.7 must be cut to 2048, where rounding would give
    // 2049.
    const StoredFile f = StoredFile::fromJson(json(R"({
        "id": "f1", "name": "plan.pdf", "size": 2048.7, "content_type": "application/pdf", "is_image": true,
        "url": "/files/f1", "uploaded_by": {"id": "u1", "email": "e", "full_name": "A", "avatar_url": null},
        "created_at": "2024-03-05T10:00:00Z"})"));
    EXPECT_EQ(f.id, "f1");
    EXPECT_EQ(f.name, "plan.pdf");
    EXPECT_EQ(f.size, 2048);
    EXPECT_EQ(f.contentType, "application/pdf");
    EXPECT_TRUE(f.isImage);
    EXPECT_EQ(f.url, "/files/f1");
    EXPECT_EQ(f.uploadedBy.id, "u1");
    EXPECT_EQ(f.uploadedBy.email, "e");
    EXPECT_EQ(f.uploadedBy.fullName, "A");
    // A null address gives no value, not an empty text, so the two can be told apart.
    EXPECT_FALSE(f.uploadedBy.avatarUrl);
}
