/*
 * Checks the shapes of four shared record types, each against the field names listed for it.
 * StoredFile alone passes file(); the others pass empty braces.
 */
#include "api/models/common.h"
#include "api/models/replies.h"
#include "table.h"

using namespace models;
using namespace recordtest;

TEST(RecordShapes, Common)
{
    expectShape(shape<UserBrief>("UserBrief", {}, {"id", "email", "full_name", "avatar_url"}));
    expectShape(shape<StoredFile>("StoredFile", file(),
        {"id", "name", "size", "content_type", "is_image", "url", "uploaded_by", "created_at"}));
    expectShape(shape<ProjectRef>("ProjectRef", {}, {"id", "name", "color"}));
    expectShape(shape<StepRef>("StepRef", {}, {"id", "position", "name", "track", "kind", "state"}));
}
