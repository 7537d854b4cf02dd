// The task list: mine, with the first task in the pane at full width; and a list from home.
#include "shots.h"

SHOTS(task_list)
{
    const QList<QSize> sizes = {{420, 860}, {1000, 700}, {1280, 720}, {1600, 900}};
    shots::add({.name = "task-list", .user = "rahul@brightline.example", .go = "/tasks", .sizes = sizes});
    shots::add({.name = "task-list-path",
                .user = "anita@brightline.example",
                .go = "/tasks?title=Waiting+for+your+check&path=%2Fme%2Ftasks%2F%3Fbucket%3Dto_approve",
                .sizes = sizes});
}
