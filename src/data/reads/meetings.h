#pragma once
// A project's meetings by the project's identifier, and one meeting and its comments by its own.
#include "data/reads/common.h"
#include "api/models/conversation.h"

namespace data::reads {

extern const FetchedFamily<QList<api::models::Meeting>> meetingsProvider;
extern const FetchedFamily<api::models::Meeting> meetingProvider;
extern const FetchedFamily<QList<api::models::MeetingComment>> meetingCommentsProvider;

} // namespace data::reads
