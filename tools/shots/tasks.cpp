// The task screens as a slide-over and as a dialog.
#include "shots.h"

SHOTS(tasks)
{
    shots::add({.name = "task-slide", .user = "anita@brightline.example", .go = "/task/t-101"});
    shots::add({.name = "task-late", .user = "anita@brightline.example", .go = "/task/tk-kapoor-villa-2"});
    shots::add({.name = "task-dialog", .user = "anita@brightline.example", .go = "/task/new"});
}
