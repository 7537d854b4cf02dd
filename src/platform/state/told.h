#pragma once
// A failure that carries a text ready for the person who acted. The layers that show failures
// (a toast, an error box) read it here without knowing which layer threw it; the server
// client's ApiError is one.
//
//   } catch (const platform::state::told::Failure& f) {
//       toast(context, f.toldMessage());
//   }
#include <QString>

namespace platform::state::told {

class Failure {
public:
    virtual ~Failure() = default;
    // The text to show as it is; empty when the failure brought none.
    virtual QString toldMessage() const = 0;
    // No answer came at all (the connection, not the other side).
    virtual bool unanswered() const = 0;

protected:
    Failure() = default;
    Failure(const Failure&) = default;
    Failure& operator=(const Failure&) = default;
};

} // namespace platform::state::told
