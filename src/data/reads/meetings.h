#pragma once
// A project's meetings by the project's identifier, and one meeting and its comments by its own.
#include "data/reads/common.h"
#include "api/models/conversation.h"

namespace data::reads {

extern const FetchedFamily<QList<models::Meeting>> meetingsProvider;
extern const FetchedFamily<models::Meeting> meetingProvider;
extern const FetchedFamily<QList<models::MeetingComment>> meetingCommentsProvider;

} // namespace data::reads
