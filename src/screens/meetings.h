#pragma once
// A project's meeting notes, one meeting, and the editor they share.
#include "screens/meetings/editor.h"
#include "screens/meetings/list.h"
#include "screens/meetings/meeting.h"
