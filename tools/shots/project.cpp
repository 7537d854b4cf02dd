// A project's overview and its tasks tab.
#include "shots.h"

SHOTS(project)
{
    shots::add({.name = "project-overview", .user = "anita@brightline.example", .go = "/project/proj-kapoor-villa"});
    shots::add(
        {.name = "project-tasks", .user = "anita@brightline.example", .go = "/project/proj-kapoor-villa?tab=tasks"});
    // Tasks the form made, with people beside the one who does it.
    shots::add(
        {.name = "project-tasks-seaview", .user = "anita@brightline.example", .go = "/project/p-seaview?tab=tasks"});
    shots::add({.name = "project-closed", .user = "rahul@brightline.example", .go = "/project/proj-mehta-cafe"});
}
