// Money amounts read from any text: never undefined behaviour, never a wrapped sign, and what
// an amount writes reads back as the same amount.
#include "fuzz.h"

#include "core/money.h"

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
    money::Amount sum = a;
    sum += money::Amount::of(t); // saturates, never wraps
    if (!a.isZero() && (sum.text().startsWith(u'-') != written.startsWith(u'-')))
        fuzz::fail();
    return 0;
}
