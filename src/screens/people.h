#pragma once
// The organisation's people.
#include "screens/people/people.h"
