#pragma once
// The form that makes a new task or edits one.
#include "screens/task_form/task_form.h"
