#pragma once
// The Home tab.
#include "screens/home/home.h"
