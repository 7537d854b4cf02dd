#pragma once
// The More tab and the profile.
#include "screens/more/more.h"
#include "screens/more/profile.h"
