#pragma once

#include "band.h"

#include <QString>

struct ReceiverProperty;

// The hints the window's controls show under the mouse. They are made from the tables the
// controls are built from (the receiver properties, the bands' thresholds), so a range or a
// unit is written in one place only.
namespace ToolTips {

// The property a slider sets, its range from end to end and its unit.
QString slider(const ReceiverProperty &property, int number);
QString tuneButton(Band band);
// The unit the band's frequencies are typed in, with an example, and the memory threshold.
QString frequencyBox(Band band);
QString nameBox(Band band);
// Which slots the band's "Memory" button writes, and into which memories.
QString memoryButton(Band band);
// The whole name typed, which the narrow box cannot show, and why the port needs attention
// when it does (empty when it does not). These two hold what the user typed, and come as
// rich text that shows it as it stands; the ...Text forms are the same in plain text, for
// screen readers.
QString portBox(const QString &typedName, const QString &portProblem);
QString openButton(const QString &typedName);
QString portBoxText(const QString &typedName, const QString &portProblem);
QString openButtonText(const QString &typedName);

// Rich text that shows the plain hint as it stands, line breaks kept, and that the toolkit
// wraps (it shows plain text on one line, however long).
QString asTyped(const QString &hint);

} // namespace ToolTips
