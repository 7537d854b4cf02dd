#pragma once
// The screens before the shell: starting, offline, signing in, joining, a new password, waiting
// for an organisation. None of them routes after an action: the session's status moves the
// router.
#include "screens/auth/join.h"
#include "screens/auth/offline.h"
#include "screens/auth/reset.h"
#include "screens/auth/sign_in.h"
#include "screens/auth/starting.h"
#include "screens/auth/waiting.h"
