// Money amounts read from any text: never undefined behaviour, never a wrapped sign, what an
// amount writes reads back as the same amount, and a text shows as what it counts as.
#include "fuzz.h"

#include "core/format.h"
#include "core/money.h"

using namespace core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString t = fuzz::text(data, size);
    const money::Amount a = money::Amount::of(t);
    const QString written = a.text();
    if (written.isEmpty() || !(money::Amount::of(written) == a))
        fuzz::fail();
    // A text with no minus sign never reads as a negative amount.
    if (!t.contains(u'-') && written.startsWith(u'-'))
        fuzz::fail();
    if (format::money(t) != format::money(a) || format::isZero(t) != a.isZero())
        fuzz::fail();
    money::Amount sum = a;
    sum += money::Amount::of(t); // exact, never wraps
    if (!a.isZero() && (sum.text().startsWith(u'-') != written.startsWith(u'-')))
        fuzz::fail();
    if (!(sum - a == a))
        fuzz::fail();
    return 0;
}
