#pragma once

#include <QStringList>

// The options that Qt's window system and widgets read from the command line (-platform,
// -style, -reverse, ...), as Qt's documentation of QGuiApplication and QApplication lists
// them. The window's application takes them out of the arguments itself; before it exists,
// they have to be told from a mistyped option of ours, without touching the window system.
namespace ToolkitOptions {

// The arguments without the toolkit's options and the values that follow them.
QStringList withoutToolkitOptions(const QStringList &arguments);

} // namespace ToolkitOptions
