#pragma once
// Failed expectations name a session status, not its number.
#include "core/session.h"

#include <ostream>

inline void PrintTo(core::SessionStatus s, std::ostream* os) { *os << toString(s).toStdString(); }
