// Home, signed in as the owner and as a member, on the phone and on wide windows.
#include "shots.h"

SHOTS(home)
{
    const QList<QSize> sizes = {{420, 860}, {1000, 700}, {1280, 720}};
    shots::add({.name = "home", .user = "anita@brightline.example", .expect = "/home", .sizes = sizes});
    shots::add({.name = "home-member", .user = "rahul@brightline.example", .expect = "/home", .sizes = sizes});
}
