// A project's meetings, and one meeting and its comments.
#include "data/reads/meetings.h"

#include "data/reads/fetch.h"

namespace data::reads {

using namespace api::models;

// Fetches a project's meetings, one meeting, and that meeting's comments, with a separate request
// for each identifier. The list refreshes on its project's topic and watches the same name as a
// live topic. The two keyed by a meeting have no project identifier to follow, so they refresh on
// "meeting:<id>" and on the wider "projects".
const FetchedFamily<QList<Meeting>> meetingsProvider = platform::state::asyncFamily<QList<Meeting>, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id}, "project:" + id);
        // One page is requested, with a page size of 100; nothing here asks for a next one.
        return getPaged<Meeting>(api, under("/projects/", id, "meetings/"), pageOf100);
    });

const FetchedFamily<Meeting> meetingProvider = platform::state::asyncFamily<Meeting, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"meeting:" + id, "projects"});
        return getOne<Meeting>(api, under("/meetings/", id));
    });

const FetchedFamily<QList<MeetingComment>> meetingCommentsProvider =
    platform::state::asyncFamily<QList<MeetingComment>, QString>(
        platform::state::autoDispose, [](platform::state::Ref& ref, const QString& id) {
            auto api = prepare(ref, {"meeting:" + id, "projects"});
            return getMany<MeetingComment>(api, under("/meetings/", id, "comments/"));
        });

} // namespace data::reads
