#pragma once
// Every route of the route table, with ids the demo's seed holds: the walk of the tour, the
// resize across the breakpoints and its benchmark.

namespace tour {

// `pending`: the screen or the demo routes it reads are still being built elsewhere; the walk
// opens it (it must settle, and not crash) but lets whatever it shows pass. Once they are built,
// `pending` -> `ready`.
enum Expect { ready, pending };
// `owners`: a member who opens it by its location is told "You cannot do that." in place.
enum Who { everyone, owners };

struct Stop {
    const char* path;
    Expect expect;
    Who who = everyone;
};

inline const Stop stops[] = {
    {"/home", ready},
    {"/projects", ready},
    {"/buying", ready},
    {"/chat", ready},
    {"/more", ready},
    {"/inbox", ready},
    {"/profile", ready},
    {"/tasks", ready},
    {"/task/new", ready},
    {"/task/new?project=proj-kapoor-villa", ready},
    {"/task/t-101/edit", ready},
    {"/task/t-101", ready},
    {"/project/start", ready},
    {"/project/proj-kapoor-villa", ready},
    {"/project/proj-kapoor-villa?tab=plan", ready},
    {"/project/proj-kapoor-villa?tab=tasks", ready},
    {"/project/proj-kapoor-villa?tab=purchase", ready},
    {"/project/proj-kapoor-villa/meetings", ready},
    {"/meeting/mtg-kapoor-1", ready},
    {"/project/proj-kapoor-villa/lists", ready},
    {"/project/proj-kapoor-villa/money", ready}, // the member manages this project: its money is theirs to see
    {"/project/proj-kapoor-villa/history", ready},
    {"/step/st-kapoor-villa-1", ready},
    {"/quotations", ready, owners},
    {"/quotation/q-101", ready, owners},
    {"/purchase/pr-201", ready},
    {"/buy?project=proj-kapoor-villa", ready},
    {"/expenses", ready},
    {"/expenses/add", ready},
    {"/expenses/pay", ready},
    {"/stats/me", ready},
    {"/stats/people", ready, owners},
    {"/stats/person/u-rahul", ready},
    {"/money", ready, owners},
    {"/people", ready},
    {"/standard-steps", ready},
    {"/chat/org?title=Brightline", ready},
};

} // namespace tour
