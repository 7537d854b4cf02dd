// The frame at the smallest window it allows, signed in and signed out.
#include "shots.h"

SHOTS(keyboard)
{
    const QList<QSize> smallest = {QSize(360, 400)};
    shots::add({.name = "smallest-home", .user = "anita@brightline.example", .expect = "/home", .sizes = smallest});
    shots::add({.name = "smallest-sign-in", .sizes = smallest});
}
