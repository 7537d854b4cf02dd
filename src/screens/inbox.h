#pragma once
// The inbox: the page at "/inbox" and the pop-over of the wide frame's bell.
#include "screens/inbox/inbox.h"
