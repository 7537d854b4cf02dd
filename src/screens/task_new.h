#pragma once
// The form that makes a new task or edits one.
#include "screens/task/form.h"
