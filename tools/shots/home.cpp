// Home, signed in as the owner.
#include "shots.h"

SHOTS(home)
{
    shots::add({.name = "home", .user = "anita@brightline.example", .expect = "/home"});
}
