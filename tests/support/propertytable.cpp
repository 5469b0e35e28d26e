// Prints the panel's sliders as a screen reader meets them, one line each in the table's
// order: the accessible name, the property number, and the numbers the value label shows at
// the left end, at the right end and at start, separated by tabs. The screen-reader test
// takes its table from here rather than keeping a copy.
#include "accessiblenames.h"
#include "receiverproperties.h"

#include <cstdio>

int main()
{
    for (const ReceiverProperty &property : ReceiverProperties::All) {
        std::printf("%s\t%d\t%d\t%d\t%d\n", qPrintable(AccessibleNames::slider(property.number)),
                    int(property.number), property.shownNumber(property.min),
                    property.shownNumber(property.max), property.shownNumber(property.start));
    }
    return 0;
}
