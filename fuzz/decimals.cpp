// The number and money readers of format on any text: they never fail, always give a text,
// and agree with each other on what counts as zero.
#include "fuzz.h"

#include "core/format.h"

using namespace core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString t = fuzz::text(data, size);
    const QString m = format::money(t);
    const QString q = format::quantity(t);
    const bool zero = format::isZero(t);
    if (m.isEmpty() || q.isEmpty())
        fuzz::fail();
    if (zero != format::isZero(q))
        fuzz::fail();
    (void)format::timeOfDay(t);
    return 0;
}
